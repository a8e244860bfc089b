import QtQuick
import QtQuick.Controls.Material

// The keyboard focus ring of a row or a control: a 2-pixel outline in the accent colour
// (dark green on light, light green on dark), inside the target so that a clipping list
// does not cut it, shown while the target has the focus from the keyboard.
Rectangle {
    // The control whose focus it shows; by default the one it lies in.
    property Item target: parent
    readonly property bool shown: !!target && target.visualFocus === true

    objectName: "focusFrame"
    anchors.fill: target
    anchors.margins: 2
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Material.accent
    visible: shown
    z: 10
}
