import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material

// A round, flat icon button: 48 by 48 with a 24-pixel icon, a tint on hover and press, and
// its name as tooltip (with its shortcut, when it has one) and as accessible name. Tab
// reaches it, a ring shows the focus, and Enter or Space press it.
AbstractButton {
    id: button

    property url iconSource
    property color iconColor: Material.foreground
    property string toolTip
    // The key sequence of the same action, shown in the tooltip: "Ctrl+Shift+N".
    property string shortcut
    property int iconSize: 24

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTip
    ToolTip.visible: toolTip.length > 0 && (hovered || visualFocus)
    ToolTip.text: shortcut.length > 0 ? toolTip + " (" + shortcut + ")" : toolTip
    ToolTip.delay: 600

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: width / 2
        color: button.iconColor
        opacity: button.pressed ? 0.16 : (button.hovered || button.visualFocus ? 0.08 : 0)
    }
    contentItem: Item {
        IconImage {
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            sourceSize: Qt.size(button.iconSize, button.iconSize)
            source: button.iconSource
            color: button.iconColor
        }
    }
    // Small buttons get the ring outside, clear of the icon.
    FocusRing {
        anchors.margins: button.width < 32 ? -3 : 0
        border.color: button.Material.foreground
    }
}
