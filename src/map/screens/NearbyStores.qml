import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.Map
import Pantrelo.Components
import Pantrelo.Core

// The nearby-stores section: a map, a list and the favourites in three tabs, under a header
// that says where the stores are searched around. The favourites are local, so their tab is
// always there; the map and the list show the search's state until its stores are known:
// a progress indicator while it runs, "Ponów" after it failed, and the choice of a place
// when no position comes.
Item {
    id: section
    objectName: "nearbyStores"

    // Where the details page is pushed; without one it opens over the section.
    property var pageStack: null
    // The models; screen tests hand in their own and turn the registry off.
    property bool useRegistry: true
    property QtObject storesModel: useRegistry ? StoresModel : null
    property QtObject favoritesModel: useRegistry ? FavoriteStoresModel : null
    property QtObject positionModel: useRegistry ? PositionModel : null
    property QtObject placeModel: useRegistry ? ChosenPlaceModel : null
    readonly property bool loading: !storesModel || storesModel.loading
    readonly property alias currentTab: tabs.currentIndex
    readonly property alias placeDialog: placeDialog
    readonly property alias mapTab: mapTab
    // "ready", "loading", "failed" or "noPosition" (no chosen place and no position coming).
    readonly property string searchState: {
        if (storesModel && storesModel.failed) return "failed"
        if (storesModel && !storesModel.loading) return "ready"
        const chosen = !!placeModel && placeModel.hasPlace
        if (!chosen && (!storesModel || !storesModel.hasCentre) && !!positionModel
                && positionModel.unavailable)
            return "noPosition"
        return "loading"
    }
    readonly property string placeName: placeModel && placeModel.hasPlace ? placeModel.name : ""

    // The stores found, as rows; null while there is no stores model.
    readonly property QtObject results: storesModel ? storesModel.stores : null

    function showStoreOnMap(id) {
        const row = results && !storesModel.loading ? results.rowOf(id) : -1
        if (row < 0) {
            MessageHostKey.show(
                "Jesteś zbyt daleko od wybranego sklepu by zobaczyć jego lokalizację na mapie.",
                MessageDurations.brief)
            return false
        }
        pendingStore = id
        if (tabs.currentIndex === 0) finishShowOnMap()
        else tabs.currentIndex = 0
        return true
    }
    function showStoreDetails(id) {
        const page = detailsComponent.createObject(null, { storeId: id })
        // The focus comes back to where it was when the page closes.
        const before = section.Window.activeFocusItem
        const reason = FocusReturn.reasonOf(before)
        if (pageStack) {
            page.close = function () { FocusReturn.closePage(page, before, reason) }
            pageStack.push(page)
        } else {
            page.parent = section
            page.anchors.fill = section
            page.close = function () {
                page.destroy()
                FocusReturn.giveBack(before, reason)
            }
        }
        page.forceActiveFocus()
        return page
    }
    function choosePlace() {
        placeDialog.open()
    }
    function chooseTown(name, latitude, longitude) {
        if (placeModel) placeModel.choose(name, latitude, longitude)
    }
    // "Szukaj sklepów tutaj" on the map: the nearest town names the point.
    function searchHere(latitude, longitude) {
        chooseTown(townSearch.nameOfPoint(latitude, longitude), latitude, longitude)
    }
    function useDevicePosition() {
        if (placeModel) placeModel.clear()
    }
    function retry() {
        if (storesModel) storesModel.retry()
    }

    // The store to show once the switch to the map has finished; once per call.
    property string pendingStore: ""
    function finishShowOnMap() {
        if (pendingStore.length === 0) return
        mapTab.showStore(pendingStore, 15)
        pendingStore = ""
    }

    TownSearchModel {
        id: townSearch
    }

    Component {
        id: detailsComponent
        StoreDetails {
            storesModel: section.storesModel
            favoritesModel: section.favoritesModel
            showStoreOnMap: section.showStoreOnMap
        }
    }

    ChoosePlaceDialog {
        id: placeDialog
        towns: townSearch
        canUseDevice: section.placeName.length > 0
        onTownChosen: (name, latitude, longitude) => section.chooseTown(name, latitude, longitude)
        onDeviceChosen: section.useDevicePosition()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Where the stores are searched around, and how to change it.
        RowLayout {
            objectName: "placeHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 4
            Label {
                objectName: "placeTitle"
                Layout.fillWidth: true
                text: section.placeName.length > 0 ? "Sklepy w pobliżu: " + section.placeName
                                                   : "Sklepy w pobliżu"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            Button {
                objectName: "useDeviceButton"
                visible: section.placeName.length > 0
                text: "Użyj mojej lokalizacji"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: section.useDevicePosition()
                FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            }
            Button {
                objectName: "changePlaceButton"
                text: section.placeName.length > 0 ? "Zmień" : "Wybierz miejscowość"
                flat: true
                font.capitalization: Font.MixedCase
                onClicked: section.choosePlace()
                FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            }
        }

        TabBar {
            id: tabs
            objectName: "storesTabs"
            Layout.fillWidth: true
            Material.background: "transparent"
            TabButton {
                objectName: "tabMap"
                text: "Mapa"
                icon.source: "qrc:/Pantrelo/icons/map.svg"
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
                FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            }
            TabButton {
                objectName: "tabList"
                text: "Lista"
                icon.source: "qrc:/Pantrelo/icons/list.svg"
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
                FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            }
            TabButton {
                objectName: "tabFavorites"
                text: "Ulubione"
                icon.source: "qrc:/Pantrelo/icons/heart.svg"
                display: AbstractButton.TextBesideIcon
                font.capitalization: Font.MixedCase
                FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            }
        }

        SwipeView {
            id: pages
            objectName: "storesPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            interactive: false
            // The tabs switch the pages; the pages themselves are no tab stop.
            activeFocusOnTab: false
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
                positionModel: section.positionModel
                searchState: section.searchState
                showStoreDetails: section.showStoreDetails
                searchHere: section.searchHere
                StoresStatePanel {
                    anchors.fill: parent
                    kind: section.searchState
                    failureText: section.storesModel && section.storesModel.failureText
                                 ? section.storesModel.failureText : ""
                    overMap: section.searchState === "noPosition"
                    problem: section.positionModel ? section.positionModel.problem : ""
                    retry: section.retry
                    choosePlace: section.choosePlace
                }
            }
            NearbyStoresList {
                favoritesOnly: false
                stores: section.searchState === "ready" ? section.results : null
                showStoreOnMap: section.showStoreOnMap
                showStoreDetails: section.showStoreDetails
                StoresStatePanel {
                    anchors.fill: parent
                    kind: section.searchState
                    failureText: section.storesModel && section.storesModel.failureText
                                 ? section.storesModel.failureText : ""
                    problem: section.positionModel ? section.positionModel.problem : ""
                    retry: section.retry
                    choosePlace: section.choosePlace
                }
            }
            NearbyStoresList {
                favoritesOnly: true
                stores: section.favoritesModel ? section.favoritesModel.stores : null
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
