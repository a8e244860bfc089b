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
    readonly property var markerList: ready ? storesModel.results.map(s => ({
        id: s.id, lat: s.lat, lng: s.lng, width: 30, height: 30,
        picture: "assets/pinGreen.png" })) : []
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

        // The device's location: a dot with the accuracy circle.
        Item {
            id: here
            visible: !!tab.positionModel && tab.positionModel.hasPosition
            readonly property point at: visible ? mapView.toScreen(tab.positionModel.latitude,
                                                                   tab.positionModel.longitude)
                                                : Qt.point(0, 0)
            x: at.x
            y: at.y
            Rectangle {
                readonly property real metresPerPixel: 156543.03 * Math.cos(
                    (tab.positionModel ? tab.positionModel.latitude : 0) * Math.PI / 180)
                    / Math.pow(2, mapView.zoom)
                width: Math.max(24, 2 * 30 / metresPerPixel)
                height: width
                radius: width / 2
                x: -width / 2
                y: -height / 2
                color: "#332196f3"
                border.color: "#662196f3"
            }
            Rectangle {
                width: 16
                height: 16
                radius: 8
                x: -8
                y: -8
                color: "#2196f3"
                border.color: "white"
                border.width: 2
            }
        }

        Repeater {
            model: tab.markerList
            delegate: Image {
                id: pin
                required property var modelData
                readonly property point at: mapView.toScreen(modelData.lat, modelData.lng)
                objectName: "pin_" + modelData.id
                // The middle of the lower edge marks the store.
                x: at.x - width / 2
                y: at.y - height
                width: modelData.width
                height: modelData.height
                source: modelData.picture
                sourceSize: Qt.size(60, 60)
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        mapView.moveTo(pin.modelData.lat, pin.modelData.lng)
                        tab.openCardId = tab.openCardId === pin.modelData.id ? ""
                                                                             : pin.modelData.id
                    }
                }
            }
        }

        Repeater {
            model: tab.markerList
            delegate: MarkerPopup {
                id: card
                required property var modelData
                readonly property point at: mapView.toScreen(modelData.lat, modelData.lng)
                objectName: "card_" + modelData.id
                visible: tab.openCardId === modelData.id
                store: visible ? tab.storesModel.getStoreById(modelData.id) : ({})
                favorite: tab.favoritesRevision >= 0 && !!tab.favoritesModel
                          && tab.favoritesModel.isFavorite(modelData.id)
                x: at.x - width / 2
                y: at.y - modelData.height - height - 4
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

    Label {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 4
        visible: tab.ready
        text: "© OpenStreetMap"
        font.pixelSize: 10
        color: "#555"
    }
}
