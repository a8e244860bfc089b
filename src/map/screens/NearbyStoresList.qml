import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo

// The stores around the device (or the favourites) as rows: the name, a heart that toggles
// the favourite and a pin that shows the store on the map; the row opens the details.
Item {
    id: list

    property bool favoritesOnly: false
    property QtObject storesModel
    property QtObject favoritesModel
    // Grows at each favourites notification, so that the hearts render again.
    property int favoritesRevision: 0
    property var showStoreOnMap: function (id) {}
    property var showStoreDetails: function (id) {}

    readonly property bool loading: !favoritesOnly && (!storesModel || storesModel.loading)
    readonly property var stores: favoritesOnly ? (favoritesModel ? favoritesModel.favorites : [])
                                                : (storesModel && !storesModel.loading
                                                   ? storesModel.results : [])

    BusyIndicator {
        anchors.centerIn: parent
        running: list.loading
        visible: list.loading
    }

    Empty {
        objectName: "storesEmpty"
        anchors.fill: parent
        visible: !list.loading && list.stores.length === 0
        image: "assets/shops.png"
        text: list.favoritesOnly ? "Brak polubionych sklepów" : "Brak danych do wyświetlenia"
    }

    ListView {
        id: view
        objectName: list.favoritesOnly ? "favoriteStoresView" : "storesView"
        anchors.fill: parent
        visible: !list.loading && list.stores.length > 0
        model: visible ? list.stores : []
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}
        delegate: ItemDelegate {
            id: row
            required property var modelData
            readonly property bool favorite: list.favoritesRevision >= 0 && list.favoritesModel
                                             ? list.favoritesModel.isFavorite(modelData.id) : false
            objectName: "storeRow_" + modelData.id
            width: ListView.view.width
            height: 56
            text: modelData.name
            rightPadding: 112
            onClicked: list.showStoreDetails(modelData.id)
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
                    onClicked: list.favoritesModel.toggleFavorite(row.modelData)
                }
                IconButton {
                    objectName: "showOnMap"
                    iconSource: "src/map/icons/location_pin.svg"
                    toolTip: "Pokaż na mapie"
                    onClicked: list.showStoreOnMap(row.modelData.id)
                }
            }
        }
    }
}
