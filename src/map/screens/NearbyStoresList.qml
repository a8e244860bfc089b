import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo

// The stores around the search centre (or the favourites) as rows: the name, the address
// under it and the distance from the centre, a heart that toggles the favourite and a pin
// that shows the store on the map; the row opens the details. The stores' list can be
// ordered by distance instead of the service's order.
Item {
    id: list

    property bool favoritesOnly: false
    // The rows (StoreListModel); null while there are none to show (the section then shows
    // the search's state over this tab).
    property QtObject stores: null
    property var showStoreOnMap: function (id) {}
    property var showStoreDetails: function (id) {}

    readonly property int count: stores ? stores.count : 0
    // The order chosen here; kept for the stores of the next search too.
    property bool orderByDistance: false
    function applyOrder() {
        if (stores && !favoritesOnly && stores.orderByDistance !== orderByDistance)
            stores.orderByDistance = orderByDistance
    }
    onStoresChanged: applyOrder()
    onOrderByDistanceChanged: applyOrder()

    // The order of the stores found; the favourites keep theirs.
    RowLayout {
        id: orderBar
        objectName: "orderBar"
        visible: !list.favoritesOnly && list.count > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        height: visible ? 48 : 0
        Label {
            text: "Kolejność:"
            color: Material.secondaryTextColor
        }
        ComboBox {
            id: orderChoice
            objectName: "orderChoice"
            Layout.preferredWidth: 220
            flat: true
            model: ["jak podaje serwis", "od najbliższego"]
            enabled: !!list.stores && list.stores.hasCentre
            currentIndex: list.orderByDistance ? 1 : 0
            onActivated: index => list.orderByDistance = index === 1
        }
        Item { Layout.fillWidth: true }
    }

    Empty {
        objectName: "storesEmpty"
        anchors.fill: parent
        visible: !!list.stores && list.count === 0
        image: "assets/shops.png"
        text: list.favoritesOnly ? "Brak polubionych sklepów" : "Brak danych do wyświetlenia"
    }

    ListView {
        id: view
        objectName: list.favoritesOnly ? "favoriteStoresView" : "storesView"
        anchors.top: orderBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: list.count > 0
        model: list.stores
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string storeId
            required property string name
            required property string address
            required property string distanceText
            required property bool favorite
            objectName: "storeRow_" + storeId
            width: ListView.view.width
            height: 64
            text: name
            rightPadding: 112
            onClicked: list.showStoreDetails(storeId)
            contentItem: RowLayout {
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "rowName"
                        Layout.fillWidth: true
                        text: row.name
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "rowAddress"
                        Layout.fillWidth: true
                        visible: row.address.length > 0
                        text: row.address
                        font.pixelSize: 13
                        color: Material.secondaryTextColor
                        elide: Text.ElideRight
                    }
                }
                Label {
                    objectName: "rowDistance"
                    visible: row.distanceText.length > 0
                    text: row.distanceText
                    font.pixelSize: 13
                    color: Material.secondaryTextColor
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                IconButton {
                    objectName: "heart"
                    iconSource: row.favorite ? "src/map/icons/heart.svg"
                                             : "src/map/icons/heart_outline.svg"
                    iconColor: row.favorite ? "#e53935" : Material.foreground
                    toolTip: row.favorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                    onClicked: list.stores.toggleFavorite(row.index)
                }
                IconButton {
                    objectName: "showOnMap"
                    iconSource: "src/map/icons/location_pin.svg"
                    toolTip: "Pokaż na mapie"
                    onClicked: list.showStoreOnMap(row.storeId)
                }
            }
        }
    }
}
