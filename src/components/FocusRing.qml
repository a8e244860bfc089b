import QtQuick
import QtQuick.Controls.Material

// The ring drawn around a control that has the keyboard focus. The foreground colour of the
// theme stands out on every surface of both brightnesses.
Rectangle {
    property bool shown: parent ? parent.visualFocus === true : false

    anchors.fill: parent
    color: "transparent"
    border.width: 2
    border.color: Material.foreground
    radius: parent ? Math.min(parent.width, parent.height) / 2 : 0
    visible: shown
}
