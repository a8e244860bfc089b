import QtQuick
import Pantrelo.Components

// The side panel between the rail and the content area, showing the section's own
// navigation: 200 to 360 wide with content, 0 without; width and colour change over 300 ms.
// Its top-right corner is rounded, the others are square.
Item {
    id: panel

    property Component content
    readonly property alias contentItem: loader.item

    readonly property real targetWidth: content
        ? Math.max(200, Math.min(360, (loader.item ? loader.item.implicitWidth : 0) + 24)) : 0
    implicitWidth: targetWidth
    clip: true

    Behavior on implicitWidth { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

    Rectangle {
        objectName: "subNavigationBackground"
        anchors.fill: parent
        // Only the top-right corner is rounded: the rectangle runs on beyond the clip at the
        // left and the bottom.
        anchors.leftMargin: -radius
        anchors.bottomMargin: -radius
        radius: 28
        color: AppColors.subNavigation()
        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutCubic } }
    }
    Loader {
        id: loader
        x: 12
        width: Math.max(0, panel.targetWidth - 24)
        height: panel.height
        sourceComponent: panel.content
    }
}
