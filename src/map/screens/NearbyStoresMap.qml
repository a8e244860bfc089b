import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo

// The map tab: tiles, the device's location, a pin per store with its card, and a button
// that brings the map back to the device.
Item {
    id: tab

    property QtObject storesModel
    property QtObject favoritesModel
    property QtObject positionModel
    property int favoritesRevision: 0
    property var showStoreDetails: function (id) {}
    // The id of the store whose card is open; one card at a time.
    property string openCardId: ""
    // The pins of the current stores, found by their store's id.
    readonly property var markerList: ready ? storesModel.results.map(s => {
        const at = MapMath.normalized(s.lat, s.lng)
        return { id: s.id, lat: s.lat, lng: s.lng, width: 30, height: 30,
                 picture: "assets/pinGreen.png", nx: at.x, ny: at.y }
    }) : []
    readonly property bool ready: !!positionModel && positionModel.hasPosition
                                  && !!storesModel && !storesModel.loading
    readonly property alias map: mapView
    // The map opens on the device once, when the position and the stores are there.
    property bool centred: false
    onReadyChanged: if (ready && !centred) {
        centred = true
        recentre()
    }

    function recentre() {
        if (positionModel && positionModel.hasPosition)
            mapView.moveTo(positionModel.latitude, positionModel.longitude, 13)
    }
    // Centres the store's pin at `zoom` (the current zoom without one) and opens its card,
    // closing the others.
    function showStore(id, zoom) {
        const pin = markerList.find(m => m.id === id)
        if (!pin) return false
        mapView.moveTo(pin.lat, pin.lng, zoom)
        openCardId = id
        return true
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !tab.ready
        visible: !tab.ready
    }

    MapView {
        id: mapView
        objectName: "mapView"
        anchors.fill: parent
        visible: tab.ready
        Component.onCompleted: if (tab.ready && !tab.centred) {
            tab.centred = true
            tab.recentre()
        }

        // The device's live location, followed only while this tab is the one shown. Until
        // the first fix it stands at the position model's point, without an accuracy circle.
        LiveLocation {
            id: live
            objectName: "liveLocation"
            active: tab.ready && tab.visible
                    && (!tab.SwipeView.view || tab.SwipeView.isCurrentItem)
        }
        LocationMarker {
            id: here
            objectName: "locationMarker"
            readonly property bool fromModel: !live.hasPosition
            readonly property bool modelHasPosition: !!tab.positionModel
                                                     && tab.positionModel.hasPosition
            readonly property real lat: fromModel ? (modelHasPosition ? tab.positionModel.latitude
                                                                      : 0) : live.latitude
            readonly property real lng: fromModel ? (modelHasPosition ? tab.positionModel.longitude
                                                                      : 0) : live.longitude
            readonly property point at: visible ? mapView.toScreen(lat, lng) : Qt.point(0, 0)
            visible: live.hasPosition || modelHasPosition
            x: at.x
            y: at.y
            accuracy: fromModel ? 0 : live.accuracy
            // Ground metres per pixel at this latitude: the equator's 2πR over 256-pixel tiles.
            metresPerPixel: 156543.03392 * Math.cos(lat * Math.PI / 180)
                            / Math.pow(2, mapView.zoom)
            hasHeading: live.hasHeading
            heading: live.heading
        }

        anchorLat: tab.positionModel && tab.positionModel.hasPosition
                   ? tab.positionModel.latitude : 0
        anchorLng: tab.positionModel && tab.positionModel.hasPosition
                   ? tab.positionModel.longitude : 0

        // The pins and their card move with the map as one layer; the layer places each
        // again only on zooming.
        WorldLayer {
            parent: mapView.worldLayer
            worldSize: mapView.worldSize
            anchor: mapView.anchor
            Repeater {
                model: tab.markerList
                delegate: Image {
                    id: pin
                    required property var modelData
                    // The middle of the lower edge marks the store.
                    readonly property real nx: modelData.nx
                    readonly property real ny: modelData.ny
                    objectName: "pin_" + modelData.id
                    width: modelData.width
                    height: modelData.height
                    source: modelData.picture
                    sourceSize: Qt.size(60, 60)
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            mapView.moveTo(pin.modelData.lat, pin.modelData.lng)
                            tab.openCardId = tab.openCardId === pin.modelData.id
                                ? "" : pin.modelData.id
                        }
                    }
                }
            }

            // One card at a time, centred above its pin.
            MarkerPopup {
                id: card
                readonly property var pin: tab.openCardId === "" ? null
                    : tab.markerList.find(m => m.id === tab.openCardId) || null
                readonly property real nx: pin ? pin.nx : 0
                readonly property real ny: pin ? pin.ny : 0
                readonly property real lift: pin ? pin.height + 4 : 0
                objectName: pin ? "card_" + pin.id : ""
                visible: !!pin
                store: pin ? tab.storesModel.getStoreById(pin.id) : ({})
                favorite: !!pin && tab.favoritesRevision >= 0 && !!tab.favoritesModel
                          && tab.favoritesModel.isFavorite(pin.id)
                toggleFavorite: function () { tab.favoritesModel.toggleFavorite(card.store) }
                showStoreDetails: tab.showStoreDetails
            }
        }
    }

    RoundButton {
        objectName: "recentre"
        visible: tab.ready
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        icon.source: "src/map/icons/my_location.svg"
        Material.background: Material.primary
        Material.foreground: "white"
        onClicked: tab.recentre()
    }

    // The tile server's terms ask for the data's attribution on the map itself, leading to
    // its copyright page. In the corner away from the recentre button; dark on light in
    // either theme, since the tiles are light.
    Label {
        id: attribution
        objectName: "mapAttribution"
        readonly property url link: "https://www.openstreetmap.org/copyright"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        visible: mapView.visible
        leftPadding: 6
        rightPadding: 6
        topPadding: 2
        bottomPadding: 2
        text: "© OpenStreetMap"
        font.pixelSize: 11
        color: "#333333"
        background: Rectangle {
            color: "#ccffffff"
            radius: 2
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(attribution.link)
        }
    }
}
