import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Pantrelo.Components
import Pantrelo.Settings

// The panel of the settings side sheet: 400 wide, as tall as the window, at its right edge,
// sliding in from beyond it in 300 ms; a click on the barrier beside it, the × button and
// Esc close it.
Popup {
    id: sheet

    // What the sheet was closed with; "" unless closeWith() gave a value.
    property var result: ""
    signal finished(var value)
    readonly property color surfaceColor: AppColors.contentFrame()

    function closeWith(value) {
        result = value
        close()
    }

    objectName: "sideSheet"
    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: 400
    height: parent ? parent.height : 0
    x: parent ? parent.width - width : 0
    y: 0
    padding: 24
    topPadding: 16

    Overlay.modal: Rectangle {
        color: AppColors.barrier()
        Accessible.role: Accessible.Button
        Accessible.name: "Zamknij ustawienia"
    }

    enter: Transition {
        NumberAnimation {
            property: "x"
            from: sheet.parent ? sheet.parent.width : 0
            to: sheet.parent ? sheet.parent.width - sheet.width : 0
            duration: 300
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "x"
            to: sheet.parent ? sheet.parent.width : 0
            duration: 300
            easing.type: Easing.InCubic
        }
    }

    background: Item {
        // Left corners rounded with radius 28, right corners square: the rectangle runs on
        // beyond the clip at the right.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                objectName: "sideSheetSurface"
                anchors.fill: parent
                anchors.rightMargin: -radius
                radius: 28
                color: sheet.surfaceColor
            }
        }
        layer.enabled: true
        layer.effect: ElevationEffect { elevation: 16; fullHeight: true }
    }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Ustawienia"
                font.pixelSize: 22
            }
            IconButton {
                objectName: "sideSheetClose"
                iconSource: "qrc:/Pantrelo/icons/close.svg"
                iconColor: sheet.Material.foreground
                toolTip: "Zamknij"
                shortcut: "Esc"
                onClicked: sheet.close()
            }
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            SettingsContent {
                width: scroll.availableWidth
            }
        }
    }

    onClosed: finished(result)
}
