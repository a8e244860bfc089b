import QtQuick

// Paints `color` over everything outside a rectangle with rounded corners that fills the
// parent, so that what the parent draws below looks clipped to that shape. It is a wide,
// antialiased border around the shape; the parent must clip, which cuts its outer edge off.
// With `roundBottom` false only the top corners are rounded.
Rectangle {
    property real cornerRadius: 28
    property bool roundBottom: true
    // Wide enough to cover a square corner outside an arc of cornerRadius.
    readonly property real band: Math.ceil(cornerRadius * 0.5) + 2

    anchors.fill: parent
    anchors.margins: -band
    anchors.bottomMargin: roundBottom ? -band : -(band + cornerRadius + 2)
    radius: cornerRadius + band
    color: "transparent"
    border.width: band
    antialiasing: true
}
