import QtQuick
import QtQuick.Controls
import Pantrelo.Core

// The root's transient-message host: one short message at a time at the bottom of the
// window, with an optional action, hidden after its duration. It attaches itself to the
// application-wide MessageHostKey, through which models and screens reach it. While a
// "Cofnij" message is up, Ctrl+Z does what its button does.
Item {
    id: host

    readonly property bool shown: state === "shown"
    property string text
    property string actionLabel

    signal actionTriggered()

    // Shows `text` for `duration` milliseconds, replacing the message shown.
    function show(text, duration, actionLabel) {
        host.text = text
        host.actionLabel = actionLabel ? actionLabel : ""
        strip.active = true
        timer.interval = Math.max(1, Number(duration) || MessageDurations.brief)
        state = "shown"
        timer.restart()
    }
    function hide() {
        timer.stop()
        state = ""
    }
    function triggerAction() {
        hide()
        actionTriggered()
    }
    readonly property string undoLabel: "Cofnij"

    Shortcut {
        sequences: KeyboardShortcuts.sequences("undo")
        enabled: host.shown && host.actionLabel === host.undoLabel && !Dialogs.shellCovered
        onActivated: host.triggerAction()
    }

    implicitHeight: 48
    visible: opacity > 0
    opacity: 0
    z: 100

    states: State {
        name: "shown"
        PropertyChanges { target: host; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 150 }
    }

    Timer {
        id: timer
        onTriggered: host.hide()
    }

    // The strip is built when the first message comes, not at start-up.
    Loader {
        id: strip
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                radius: 4
                // The inverse of the surface, so that the message stands out in both themes.
                color: AppColors.inverseSurface()
            }
            Label {
                id: label
                textFormat: Text.PlainText
                objectName: "messageText"
                text: host.text
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: action.visible ? action.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: AppColors.inverseForeground()
                font.pixelSize: 14
            }
            AbstractButton {
                id: action
                objectName: "messageAction"
                text: host.actionLabel
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                hoverEnabled: true
                padding: 8
                Accessible.role: Accessible.Button
                Accessible.name: text
                ToolTip.visible: text === host.undoLabel && (hovered || visualFocus)
                ToolTip.delay: 600
                ToolTip.text: KeyboardShortcuts.hint(text, "undo")
                onClicked: host.triggerAction()
                // The primary colour of the opposite brightness stands out on the strip.
                readonly property color ink: AppColors.dark() ? AppColors.primary(false)
                                                       : AppColors.primary(true)
                background: Rectangle {
                    radius: 4
                    color: action.ink
                    opacity: action.pressed ? 0.16 : (action.hovered ? 0.08 : 0)
                }
                FocusRing { radius: 4; border.color: action.ink }
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: action.text
                    color: action.ink
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Component.onCompleted: MessageHostKey.host = host
    Component.onDestruction: if (MessageHostKey.host === host) MessageHostKey.host = null
}
