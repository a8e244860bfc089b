import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo

// The nearby-stores section: a map, a list and the favourites in three tabs. While the stores
// model loads, only a progress indicator is shown.
Item {
    id: section
    objectName: "nearbyStores"

    // Where the details page is pushed; without one it opens over the section.
    property var pageStack: null
    // The models; screen tests hand in their own and turn the registry off.
    property bool useRegistry: true
    property QtObject storesModel: storesDependency.model
    property QtObject favoritesModel: favoritesDependency.model
    property QtObject positionModel: positionDependency.model
    property int favoritesRevision: 0
    readonly property bool loading: !storesModel || storesModel.loading
    readonly property alias currentTab: tabs.currentIndex

    ModelDependency {
        id: positionDependency
        type: section.useRegistry ? "PositionModel" : ""
    }
    ModelDependency {
        id: favoritesDependency
        type: section.useRegistry ? "FavoriteStoresModel" : ""
    }
    ModelDependency {
        id: storesDependency
        type: section.useRegistry ? "StoresModel" : ""
    }
    Connections {
        target: section.favoritesModel
        function onChanged() { section.favoritesRevision++ }
    }

    function showStoreOnMap(id) {
        const results = storesModel && !storesModel.loading ? storesModel.results : []
        if (!results.some(s => s.id === id)) {
            MessageHostKey.show(
                "Jesteś zbyt daleko od wybranego sklepu by zobaczyć jego lokalizację na mapie.",
                4000)
            return false
        }
        pendingStore = id
        if (tabs.currentIndex === 0) finishShowOnMap()
        else tabs.currentIndex = 0
        return true
    }
    function showStoreDetails(id) {
        const page = detailsComponent.createObject(null, { storeId: id })
        if (pageStack) {
            page.close = function () { pageStack.pop() }
            pageStack.push(page)
        } else {
            page.parent = section
            page.anchors.fill = section
            page.close = function () { page.destroy() }
        }
        return page
    }

    // The store to show once the switch to the map has finished; once per call.
    property string pendingStore: ""
    function finishShowOnMap() {
        if (pendingStore.length === 0) return
        mapTab.showStore(pendingStore, 15)
        pendingStore = ""
    }

    Component {
        id: detailsComponent
        StoreDetails {
            storesModel: section.storesModel
            favoritesModel: section.favoritesModel
            showStoreOnMap: section.showStoreOnMap
        }
    }

    BusyIndicator {
        objectName: "storesLoading"
        anchors.centerIn: parent
        running: section.loading
        visible: section.loading
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !section.loading

        TabBar {
            id: tabs
            objectName: "storesTabs"
            Layout.fillWidth: true
            Material.background: "transparent"
            TabButton {
                objectName: "tabMap"
                text: "Mapa"
                icon.source: "src/map/icons/map.svg"
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
            }
            TabButton {
                objectName: "tabList"
                text: "Lista"
                icon.source: "src/map/icons/list.svg"
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
            }
            TabButton {
                objectName: "tabFavorites"
                text: "Ulubione"
                icon.source: "src/map/icons/heart.svg"
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
            }
        }

        SwipeView {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            interactive: false
            clip: true
            // The switch to the map has finished when the pages stop moving.
            Connections {
                target: pages.contentItem
                function onMovingChanged() {
                    if (!pages.contentItem.moving && pages.currentIndex === 0)
                        section.finishShowOnMap()
                }
            }
            onCurrentIndexChanged: if (currentIndex === 0) settleTimer.restart()

            NearbyStoresMap {
                id: mapTab
                storesModel: section.storesModel
                favoritesModel: section.favoritesModel
                positionModel: section.positionModel
                favoritesRevision: section.favoritesRevision
                showStoreDetails: section.showStoreDetails
            }
            NearbyStoresList {
                favoritesOnly: false
                storesModel: section.storesModel
                favoritesModel: section.favoritesModel
                favoritesRevision: section.favoritesRevision
                showStoreOnMap: section.showStoreOnMap
                showStoreDetails: section.showStoreDetails
            }
            NearbyStoresList {
                favoritesOnly: true
                storesModel: section.storesModel
                favoritesModel: section.favoritesModel
                favoritesRevision: section.favoritesRevision
                showStoreOnMap: section.showStoreOnMap
                showStoreDetails: section.showStoreDetails
            }
        }
    }

    // A fallback for the end of the tab animation when the view reports no movement.
    Timer {
        id: settleTimer
        interval: 400
        onTriggered: section.finishShowOnMap()
    }
}
