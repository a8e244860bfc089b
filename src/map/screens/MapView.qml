import QtQuick
import Pantrelo.Map
import Pantrelo.Components

// A slippy map of 256-pixel tiles from the configured tile server ({z}/{x}/{y}.png, zoom 0
// to 18): drag to pan, wheel or pinch to zoom, never rotated; a right-click or a long press
// asks for the place's menu (contextRequested). Children are laid over the tiles and place
// themselves with toScreen(); worldLayer lies above them.
Item {
    id: map

    property real centerLat: 0
    property real centerLng: 0
    property real zoom: 13
    property string tileServer: MapMath.tileServer
    default property alias overlays: overlay.data

    readonly property point centerPixel: MapMath.project(centerLat, centerLng, zoom)
    readonly property real originX: centerPixel.x - width / 2
    readonly property real originY: centerPixel.y - height / 2
    readonly property real worldSize: MapMath.tileSize * Math.pow(2, zoom)
    // Many overlays (pins) sit in a layer that panning moves as one: a WorldLayer in it puts
    // them at (normalized point - anchor) * worldSize, again only when the zoom changes. The
    // anchor should lie near them, which keeps those numbers small enough for the scene
    // graph's single precision at every zoom.
    property real anchorLat: 0
    property real anchorLng: 0
    readonly property point anchor: MapMath.normalized(anchorLat, anchorLng)
    readonly property alias worldLayer: worldLayer

    clip: true

    // A right-click or a long press (without a drag) at (x, y) of the view.
    signal contextRequested(real x, real y)

    // Screen position of a point; re-evaluated by bindings on the centre and the zoom.
    function toScreen(lat, lng) {
        const p = MapMath.project(lat, lng, zoom)
        return Qt.point(p.x - originX, p.y - originY)
    }
    // The place under (x, y) of the view: {x: longitude, y: latitude}.
    function toPlace(x, y) {
        return MapMath.unproject(originX + x, originY + y, zoom)
    }
    function moveTo(lat, lng, newZoom) {
        centerLat = lat
        centerLng = lng
        if (newZoom !== undefined) zoom = newZoom
    }
    function panBy(dx, dy) {
        const c = MapMath.unproject(centerPixel.x - dx, centerPixel.y - dy, zoom)
        centerLng = ((c.x + 540) % 360) - 180
        centerLat = Math.max(-85, Math.min(85, c.y))
    }
    function zoomBy(delta) {
        zoom = Math.max(MapMath.minZoom, Math.min(MapMath.maxZoom, zoom + delta))
    }
    // Zooms keeping the place under (x, y) of the view where it is: under the cursor or
    // between the fingers.
    function zoomAround(newZoom, x, y) {
        newZoom = Math.max(MapMath.minZoom, Math.min(MapMath.maxZoom, newZoom))
        const place = MapMath.unproject(originX + x, originY + y, zoom)
        const p = MapMath.project(place.y, place.x, newZoom)
        const c = MapMath.unproject(p.x - x + width / 2, p.y - y + height / 2, newZoom)
        zoom = newZoom
        centerLng = ((c.x + 540) % 360) - 180
        centerLat = Math.max(-85, Math.min(85, c.y))
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.mapBackground
    }

    TileLayer {
        id: tiles
        objectName: "tiles"
        anchors.fill: parent
        server: map.tileServer
        zoom: map.zoom
        originX: map.originX
        originY: map.originY
    }

    MouseArea {
        id: dragArea
        property point last
        property point start
        property bool dragged: false
        property bool held: false
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            last = Qt.point(mouse.x, mouse.y)
            start = last
            dragged = false
            held = false
        }
        // The menu opens when the button is let go, so that the release does not close it.
        onReleased: mouse => {
            if (mouse.button === Qt.RightButton || (held && !dragged))
                map.contextRequested(mouse.x, mouse.y)
            held = false
        }
        onPositionChanged: mouse => {
            if (!(mouse.buttons & Qt.LeftButton)) return
            map.panBy(mouse.x - last.x, mouse.y - last.y)
            last = Qt.point(mouse.x, mouse.y)
            if (Math.abs(mouse.x - start.x) + Math.abs(mouse.y - start.y) > 8) dragged = true
        }
        onPressAndHold: mouse => {
            if (mouse.button === Qt.LeftButton && !dragged) held = true
        }
        onWheel: wheel => map.zoomAround(map.zoom + wheel.angleDelta.y / 240, wheel.x, wheel.y)
    }

    PinchHandler {
        id: pinch
        target: null
        property real startZoom: 13
        onActiveChanged: if (active) startZoom = map.zoom
        onActiveScaleChanged: if (active) map.zoomAround(
            startZoom + Math.log(activeScale) / Math.LN2, centroid.position.x,
            centroid.position.y)
    }

    Item {
        id: overlay
        anchors.fill: parent
    }

    Item {
        id: worldLayer
        x: map.anchor.x * map.worldSize - map.originX
        y: map.anchor.y * map.worldSize - map.originY
    }
}
