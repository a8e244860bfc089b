import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material

// A round, flat icon button: 48 by 48 with a 24-pixel icon, a tint on hover and press, and
// its name as tooltip. Plain enough to need none of the style's ripple machinery.
AbstractButton {
    id: button

    property url iconSource
    property color iconColor: Material.foreground
    property string toolTip

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTip
    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.text: toolTip
    ToolTip.delay: 600

    background: Rectangle {
        radius: width / 2
        color: button.iconColor
        opacity: button.pressed ? 0.16 : (button.hovered || button.visualFocus ? 0.08 : 0)
    }
    contentItem: Item {
        IconImage {
            anchors.centerIn: parent
            width: 24
            height: 24
            sourceSize: Qt.size(24, 24)
            source: button.iconSource
            color: button.iconColor
        }
    }
}
