import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Map
import Pantrelo.Components

// The map tab: tiles, the device's location, a pin per store with its card, and a button
// that brings the map back to the search centre. A right-click or a long press offers
// "Szukaj sklepów tutaj".
Item {
    id: tab

    property QtObject storesModel
    property QtObject positionModel
    // The section's state of the search (see NearbyStores.searchState).
    property string searchState: "loading"
    property var showStoreDetails: function (id) {}
    property var searchHere: function (latitude, longitude) {}
    // The row of the store whose card is open, -1 for none; one card at a time.
    property int openRow: -1
    readonly property QtObject stores: storesModel ? storesModel.stores : null
    readonly property bool ready: searchState === "ready" && !!storesModel
                                  && storesModel.hasCentre
    // With no position and no place yet, the map shows the country so that a point can be
    // picked on it.
    readonly property bool browsing: searchState === "noPosition"
    readonly property alias map: mapView
    readonly property alias searchMenu: searchMenu
    readonly property real centreLatitude: ready ? storesModel.centreLatitude : 52.0
    readonly property real centreLongitude: ready ? storesModel.centreLongitude : 19.4
    readonly property real centreZoom: ready ? 13 : 6
    // The map opens on the search centre once per centre.
    property string centredOn: ""
    readonly property string centreKey: ready || browsing
                                        ? centreLatitude + "," + centreLongitude : ""
    onCentreKeyChanged: if (centreKey !== "" && centreKey !== centredOn) {
        centredOn = centreKey
        recentre()
    }

    function recentre() {
        mapView.moveTo(centreLatitude, centreLongitude, centreZoom)
    }
    // Centres the store's pin at `zoom` (the current zoom without one) and opens its card,
    // closing the others.
    function showStore(id, zoom) {
        const row = stores ? stores.rowOf(id) : -1
        const pin = row >= 0 ? pins.itemAt(row) : null
        if (!pin) return false
        mapView.moveTo(pin.latitude, pin.longitude, zoom)
        openRow = row
        return true
    }

    // The cards' opening status is evaluated again whenever the tab is shown (and each
    // minute by the rows themselves).
    readonly property bool shown: visible && (!SwipeView.view || SwipeView.isCurrentItem)
    onShownChanged: if (shown && stores && typeof stores.refreshHours === "function")
                        stores.refreshHours()

    Connections {
        target: tab.stores
        // Rows move or go: the card would point at another store.
        function onModelReset() { tab.openRow = -1 }
        function onRowsRemoved() { tab.openRow = -1 }
    }
    onStoresChanged: openRow = -1

    MapView {
        id: mapView
        objectName: "mapView"
        anchors.fill: parent
        visible: tab.ready || tab.browsing
        Component.onCompleted: if (tab.centreKey !== "" && tab.centredOn !== tab.centreKey) {
            tab.centredOn = tab.centreKey
            tab.recentre()
        }
        onContextRequested: (x, y) => {
            const at = mapView.toPlace(x, y)
            searchMenu.place = at
            searchMenu.popup(mapView, x, y)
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

        anchorLat: tab.centreLatitude
        anchorLng: tab.centreLongitude

        // The pins and their card move with the map as one layer; the layer places each
        // again only on zooming. Each pin reads its store's row as it is.
        WorldLayer {
            parent: mapView.worldLayer
            worldSize: mapView.worldSize
            anchor: mapView.anchor
            Repeater {
                id: pins
                model: tab.ready ? tab.stores : null
                delegate: Image {
                    id: pin
                    required property int index
                    required property string storeId
                    required property string name
                    required property string address
                    required property string hoursText
                    required property string openState
                    required property real latitude
                    required property real longitude
                    required property bool favorite
                    required property real mapX
                    required property real mapY
                    // The middle of the lower edge marks the store.
                    readonly property real nx: mapX
                    readonly property real ny: mapY
                    objectName: "pin_" + storeId
                    width: 30
                    height: 30
                    source: "qrc:/Pantrelo/assets/pinGreen.png"
                    sourceSize: Qt.size(60, 60)
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            mapView.moveTo(pin.latitude, pin.longitude)
                            tab.openRow = tab.openRow === pin.index ? -1 : pin.index
                        }
                    }
                }
            }

            // One card at a time, centred above its pin, showing the pin's row.
            MarkerPopup {
                id: card
                readonly property Item pin: tab.openRow >= 0 && pins.count > tab.openRow
                                            ? pins.itemAt(tab.openRow) : null
                readonly property real nx: pin ? pin.nx : 0
                readonly property real ny: pin ? pin.ny : 0
                readonly property real lift: pin ? pin.height + 4 : 0
                objectName: pin ? "card_" + pin.storeId : ""
                visible: !!pin
                storeId: pin ? pin.storeId : ""
                name: pin ? pin.name : ""
                address: pin ? pin.address : ""
                hoursText: pin ? pin.hoursText : ""
                openState: pin ? pin.openState : ""
                favorite: !!pin && pin.favorite
                toggleFavorite: function () { tab.stores.toggleFavorite(tab.openRow) }
                showStoreDetails: tab.showStoreDetails
            }
        }
    }

    Menu {
        id: searchMenu
        objectName: "searchMenu"
        property point place
        MenuItem {
            objectName: "searchHere"
            text: "Szukaj sklepów tutaj"
            onTriggered: tab.searchHere(searchMenu.place.y, searchMenu.place.x)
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
        icon.source: "qrc:/Pantrelo/icons/my_location.svg"
        Material.background: Material.primary
        Material.foreground: AppColors.white
        Accessible.name: "Wróć do mojego położenia"
        ToolTip.visible: hovered
        ToolTip.text: "Wróć do mojego położenia"
        ToolTip.delay: 600
        onClicked: tab.recentre()
        FocusRing { objectName: "focusRing"; radius: width / 2; anchors.margins: -3 }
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
        color: AppColors.onMap
        background: Rectangle {
            color: AppColors.mapLabelBackground
            radius: 2
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(attribution.link)
        }
    }
}
