import QtQuick
import QtQuick.Shapes
import Pantrelo.Components

// The device's live location on the map, drawn around (0, 0) of this item: the accuracy
// circle, the compass heading as a fading sector, and the dot on top. The map moves this item
// on every frame while it pans, so nothing here repaints: the parts are scene-graph items and
// the sector only rotates.
Item {
    id: marker

    // Horizontal accuracy in metres; 0 when unknown (then only the dot is drawn).
    property real accuracy: 0
    // Ground metres per screen pixel at the device's latitude and the map's zoom.
    property real metresPerPixel: 1
    property bool hasHeading: false
    // Degrees clockwise from north.
    property real heading: 0

    // A very coarse fix at a close zoom would ask for a circle of millions of pixels; beyond
    // this it covers any window anyway.
    readonly property real maxAccuracyRadius: 8192
    readonly property real accuracyRadius: accuracy > 0 && metresPerPixel > 0
                                           ? Math.min(maxAccuracyRadius, accuracy / metresPerPixel)
                                           : 0
    readonly property real dotSize: 16
    readonly property real sectorLength: 40
    readonly property real sectorAngle: 60
    readonly property color tint: AppColors.location

    width: 0
    height: 0

    Rectangle {
        objectName: "accuracyCircle"
        // Hidden while the dot would cover it.
        visible: marker.accuracyRadius > marker.dotSize / 2
        width: 2 * marker.accuracyRadius
        height: width
        radius: width / 2
        x: -width / 2
        y: -height / 2
        color: AppColors.withAlpha(marker.tint, 0.15)
        border.color: AppColors.withAlpha(marker.tint, 0.45)
        border.width: 1
    }

    // Drawn pointing north; the rotation about (0, 0) turns it to the heading.
    Shape {
        objectName: "headingSector"
        visible: marker.hasHeading
        width: 0
        height: 0
        rotation: marker.heading

        ShapePath {
            id: sector
            readonly property real half: marker.sectorAngle / 2 * Math.PI / 180
            strokeColor: "transparent"
            strokeWidth: 0
            fillGradient: RadialGradient {
                centerX: 0
                centerY: 0
                centerRadius: marker.sectorLength
                focalX: 0
                focalY: 0
                GradientStop {
                    position: 0
                    color: AppColors.withAlpha(marker.tint, 0.6)
                }
                GradientStop {
                    position: 1
                    color: AppColors.withAlpha(marker.tint, 0)
                }
            }
            startX: 0
            startY: 0
            PathLine {
                x: -marker.sectorLength * Math.sin(sector.half)
                y: -marker.sectorLength * Math.cos(sector.half)
            }
            PathArc {
                x: marker.sectorLength * Math.sin(sector.half)
                y: -marker.sectorLength * Math.cos(sector.half)
                radiusX: marker.sectorLength
                radiusY: marker.sectorLength
            }
            PathLine {
                x: 0
                y: 0
            }
        }
    }

    Rectangle {
        objectName: "dot"
        width: marker.dotSize
        height: width
        radius: width / 2
        x: -width / 2
        y: -height / 2
        color: marker.tint
        border.color: AppColors.white
        border.width: 2
    }
}
