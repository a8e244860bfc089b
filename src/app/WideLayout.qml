import QtQuick
import Pantrelo.Components

// The framed content area of the wide layout: 24 from the side panel and from the window's
// right edge, top corners rounded with radius 28, the section screen clipped to that shape.
Item {
    id: frame

    // The section screen.
    property Component screen
    readonly property alias screenItem: loader.item
    // What lies around the frame, for the corners' masks.
    property color surroundColor

    Item {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        clip: true

        Rectangle {
            id: surface
            objectName: "contentFrame"
            anchors.fill: parent
            // Only the top corners are rounded: the rectangle runs on below the clip.
            anchors.bottomMargin: -radius
            radius: 28
            color: AppColors.contentFrame()
        }
        Loader {
            id: loader
            anchors.fill: parent
            sourceComponent: frame.screen
        }
        // The screen is drawn over the rounded corners too; this cuts them out again.
        CornerMask {
            cornerRadius: surface.radius
            roundBottom: false
            border.color: frame.surroundColor
        }
    }
}
