import QtQuick
import Pantrelo

// A slippy map of 256-pixel tiles from the configured tile server ({z}/{x}/{y}.png, zoom 0
// to 18): drag to pan, wheel or pinch to zoom, never rotated. Children are laid over the
// tiles; they place themselves with toScreen().
Item {
    id: map

    property real centerLat: 0
    property real centerLng: 0
    property real zoom: 13
    property string tileServer: MapMath.tileServer
    // Tiles that failed once are not asked for again while the map lives.
    property var failedTiles: ({})
    default property alias overlays: overlay.data

    readonly property int tileZoom: Math.max(MapMath.minZoom, Math.min(MapMath.maxZoom,
                                                                      Math.round(zoom)))
    readonly property real tileScale: Math.pow(2, zoom - tileZoom)
    readonly property real shownTile: MapMath.tileSize * tileScale
    readonly property point centerPixel: MapMath.project(centerLat, centerLng, zoom)
    readonly property real originX: centerPixel.x - width / 2
    readonly property real originY: centerPixel.y - height / 2
    readonly property int firstColumn: Math.floor(originX / shownTile)
    readonly property int firstRow: Math.floor(originY / shownTile)
    readonly property int columns: Math.ceil(width / shownTile) + 1
    readonly property int rows: Math.ceil(height / shownTile) + 1

    clip: true

    // Screen position of a point; re-evaluated by bindings on the centre and the zoom.
    function toScreen(lat, lng) {
        const p = MapMath.project(lat, lng, zoom)
        return Qt.point(p.x - originX, p.y - originY)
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
    function markFailed(key) {
        failedTiles[key] = true
        failedTilesChanged()
    }

    Rectangle {
        anchors.fill: parent
        color: "#e8e4d8"
    }

    Repeater {
        model: map.columns * map.rows
        delegate: Image {
            id: tile
            required property int index
            readonly property int tx: map.firstColumn + index % map.columns
            readonly property int ty: map.firstRow + Math.floor(index / map.columns)
            readonly property int count: Math.pow(2, map.tileZoom)
            readonly property int wrappedX: ((tx % count) + count) % count
            readonly property string key: map.tileZoom + "/" + wrappedX + "/" + ty
            x: tx * map.shownTile - map.originX
            y: ty * map.shownTile - map.originY
            width: map.shownTile
            height: map.shownTile
            asynchronous: true
            cache: true
            smooth: true
            source: ty >= 0 && ty < count && map.tileServer.length > 0 && !map.failedTiles[key]
                    ? map.tileServer + "/" + key + ".png" : ""
            onStatusChanged: if (status === Image.Error) map.markFailed(key)
        }
    }

    MouseArea {
        id: dragArea
        property point last
        anchors.fill: parent
        onPressed: mouse => last = Qt.point(mouse.x, mouse.y)
        onPositionChanged: mouse => {
            map.panBy(mouse.x - last.x, mouse.y - last.y)
            last = Qt.point(mouse.x, mouse.y)
        }
        onWheel: wheel => map.zoomBy(wheel.angleDelta.y / 240)
    }

    PinchHandler {
        id: pinch
        target: null
        property real startZoom: 13
        onActiveChanged: if (active) startZoom = map.zoom
        onActiveScaleChanged: if (active) map.zoom = Math.max(MapMath.minZoom, Math.min(
            MapMath.maxZoom, startZoom + Math.log(activeScale) / Math.LN2))
    }

    Item {
        id: overlay
        anchors.fill: parent
    }
}
