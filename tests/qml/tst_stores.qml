import QtQuick
import QtTest
import QtQuick.Controls.Material
import Pantrelo

// The nearby-stores screens driven by fake models: the tabs and the loading rules, the list
// and favourites rows with their hearts, the pins' cards, showing a store on the map (or the
// message that it is too far), and the details page. No tile server runs here, so the map's
// tiles fail to load; nothing below depends on them.
TestCase {
    id: testCase
    name: "NearbyStores"
    width: 800
    height: 700
    when: windowShown
    visible: true

    readonly property string tooFar:
        "Jesteś zbyt daleko od wybranego sklepu by zobaczyć jego lokalizację na mapie."

    // Around the device in Kraków, far enough apart at zoom 13 that pins and cards never
    // cover each other.
    readonly property var storeA: ({
        id: "a", name: "Żabka Długa", address: "ul. Długa 5, 31-147 Kraków",
        lat: 50.066, lng: 19.940, phoneNumber: "+48601234567",
        website: "https://zabka.example.pl/sklepy/krakow?miasto=krak%C3%B3w&id=7" })
    readonly property var storeB: ({
        id: "b", name: "Lewiatan Karmelicka", address: "ul. Karmelicka 10, Kraków",
        lat: 50.060, lng: 19.925, phoneNumber: "12 abc", website: "ftp://files.example.pl/l" })
    readonly property var storeC: ({ id: "c", name: "Biedronka Łagiewniki", lat: 50.054,
                                     lng: 19.955 })
    // A favourite in Warsaw, which the search around Kraków does not find.
    readonly property var storeFar: ({ id: "far", name: "Spar Warszawa",
                                       address: "ul. Marszałkowska 1", lat: 52.23,
                                       lng: 21.01 })

    Component {
        id: storesComponent
        QtObject {
            property bool loading: false
            property var results: []
            function getStoreById(id) {
                return results.find(s => s.id === id) || ({})
            }
        }
    }
    Component {
        id: favoritesComponent
        QtObject {
            signal changed()
            property var favorites: []
            property int toggles: 0
            function isFavorite(id) {
                return favorites.some(s => s.id === id)
            }
            function toggleFavorite(store) {
                toggles++
                favorites = isFavorite(store.id) ? favorites.filter(s => s.id !== store.id)
                                                 : favorites.concat([store])
                changed()
            }
        }
    }
    Component {
        id: positionComponent
        QtObject {
            property bool hasPosition: true
            property real latitude: 50.060
            property real longitude: 19.940
        }
    }
    Component {
        id: sectionComponent
        NearbyStores {
            useRegistry: false
        }
    }
    Component {
        id: detailsComponent
        StoreDetails {}
    }
    Component {
        id: pasteComponent
        TextEdit {}
    }

    MessageHost {
        id: messageHost
        anchors.bottom: parent.bottom
        width: 500
        z: 1000
    }

    function fakeStores(results, loading) {
        return createTemporaryObject(storesComponent, testCase,
                                     { results: results, loading: !!loading })
    }
    function fakeFavorites(favorites) {
        return createTemporaryObject(favoritesComponent, testCase, { favorites: favorites })
    }
    function fakePosition(has) {
        return createTemporaryObject(positionComponent, testCase,
                                     { hasPosition: has === undefined ? true : has })
    }
    function makeSection(stores, favorites, position) {
        messageHost.hide()
        const section = createTemporaryObject(sectionComponent, testCase, {
            width: testCase.width, height: testCase.height, storesModel: stores,
            favoritesModel: favorites || fakeFavorites([]),
            positionModel: position || fakePosition() })
        verify(section)
        // No tile server here: the map shows its background only.
        findChild(section, "mapView").tileServer = ""
        waitForRendering(section)
        return section
    }
    // The map shows one card at a time, named after its store.
    function cardShown(section, id) {
        const card = findChild(section, "card_" + id)
        return !!card && card.visible
    }
    function selectTab(section, name, index) {
        mouseClick(findChild(section, name))
        tryCompare(section, "currentTab", index)
        settle(section)
    }
    // Waits for the pages to finish sliding, so that clicks land where the items are shown.
    function settle(section) {
        const pages = findChild(section, "storesTabs").parent.children[1]
        tryVerify(function () {
            return !pages.contentItem.moving
                && Math.abs(pages.contentItem.contentX - pages.currentIndex * pages.width) < 0.5
        }, 3000)
        waitForRendering(section)
    }
    function view(section, favoritesOnly) {
        const v = findChild(section, favoritesOnly ? "favoriteStoresView" : "storesView")
        verify(v)
        waitForItemPolished(v)
        return v
    }
    function storeRow(section, favoritesOnly, id) {
        const r = findChild(view(section, favoritesOnly), "storeRow_" + id)
        verify(r, "row " + id)
        return r
    }
    function rowNames(listView) {
        const out = []
        for (let i = 0; i < listView.count; ++i) {
            listView.currentIndex = i
            out.push(listView.currentItem.text)
        }
        return out
    }
    function isRedHeart(button) {
        return String(button.iconSource).endsWith("/heart.svg")
    }
    function isOutlineHeart(button) {
        return String(button.iconSource).endsWith("/heart_outline.svg")
    }
    function emptyText(section, favoritesOnly) {
        // The list's placeholder is the sibling of its view.
        const placeholder = findChild(view(section, favoritesOnly).parent, "storesEmpty")
        return placeholder.visible ? findChild(placeholder, "emptyText").text : null
    }

    // --- tabs and loading ------------------------------------------------------------------

    function test_loadingShowsOnlyTheIndicator_data() {
        return [
            { tag: "no stores model", stores: false, loading: false, busy: true },
            { tag: "stores loading", stores: true, loading: true, busy: true },
            { tag: "stores loaded", stores: true, loading: false, busy: false },
        ]
    }
    function test_loadingShowsOnlyTheIndicator(data) {
        const section = makeSection(data.stores ? fakeStores([storeA], data.loading) : null)
        const busy = findChild(section, "storesLoading")
        compare(section.loading, data.busy)
        compare(busy.visible, data.busy)
        compare(busy.running, data.busy)
        compare(findChild(section, "storesTabs").visible, !data.busy)
        compare(findChild(section, "tabFavorites").visible, !data.busy)
    }

    function test_tabsInOrderWithIcons() {
        const section = makeSection(fakeStores([storeA]))
        const tabs = findChild(section, "storesTabs")
        compare(tabs.count, 3)
        const expected = [["tabMap", "Mapa", "/map.svg"], ["tabList", "Lista", "/list.svg"],
                          ["tabFavorites", "Ulubione", "/heart.svg"]]
        for (let i = 0; i < expected.length; ++i) {
            const tab = tabs.itemAt(i)
            compare(tab.objectName, expected[i][0])
            compare(tab.text, expected[i][1])
            // Shown as written, not in the style's capitals.
            compare(tab.font.capitalization, Font.MixedCase)
            verify(String(tab.icon.source).endsWith(expected[i][2]), String(tab.icon.source))
        }
        compare(section.currentTab, 0, "starts on the map")
        selectTab(section, "tabList", 1)
        selectTab(section, "tabFavorites", 2)
        selectTab(section, "tabMap", 0)
    }

    function test_replacedModelLoadsAgainAndKeepsTheTab() {
        const section = makeSection(fakeStores([storeA]))
        selectTab(section, "tabList", 1)
        const next = fakeStores([storeB, storeC], true)
        section.storesModel = next
        verify(findChild(section, "storesLoading").visible)
        verify(!findChild(section, "storesTabs").visible)
        next.loading = false
        tryCompare(findChild(section, "storesTabs"), "visible", true)
        compare(section.currentTab, 1)
        compare(rowNames(view(section, false)), [storeB.name, storeC.name])
    }

    function test_mapWaitsForThePosition() {
        const position = fakePosition(false)
        const section = makeSection(fakeStores([storeA]), null, position)
        const map = findChild(section, "mapView")
        verify(!map.visible)
        verify(!findChild(section, "recentre").visible)
        // The lists do not need the position.
        verify(findChild(section, "storesTabs").visible)
        position.hasPosition = true
        tryCompare(map, "visible", true)
        compare(map.zoom, 13)
        fuzzyCompare(map.centerLat, position.latitude, 1e-9)
        fuzzyCompare(map.centerLng, position.longitude, 1e-9)
    }

    // --- lists -----------------------------------------------------------------------------

    function test_listRowsAndEmptyStates() {
        const section = makeSection(fakeStores([storeA, storeB, storeC]))
        selectTab(section, "tabList", 1)
        const list = view(section, false)
        compare(list.count, 3)
        compare(rowNames(list), [storeA.name, storeB.name, storeC.name])
        compare(emptyText(section, false), null)
        for (const id of ["a", "b", "c"]) {
            const r = storeRow(section, false, id)
            verify(isOutlineHeart(findChild(r, "heart")), id)
            verify(findChild(r, "showOnMap").visible)
        }
        // Without favourites the favourites tab shows its placeholder.
        selectTab(section, "tabFavorites", 2)
        compare(emptyText(section, true), "Brak polubionych sklepów")
        const placeholder = findChild(view(section, true).parent, "storesEmpty")
        verify(String(findChild(placeholder, "emptyImage").source).endsWith("assets/shops.png"))
    }

    function test_searchWithoutStores() {
        const section = makeSection(fakeStores([]))
        compare(findChild(section, "mapView").visible, true, "the map shows without pins")
        compare(findChild(section, "pin_a"), null)
        selectTab(section, "tabList", 1)
        compare(emptyText(section, false), "Brak danych do wyświetlenia")
    }

    function test_listHeartTogglesTheFavouriteEverywhere() {
        const favorites = fakeFavorites([])
        const section = makeSection(fakeStores([storeA, storeB]), favorites)
        selectTab(section, "tabList", 1)
        const heart = findChild(storeRow(section, false, "b"), "heart")
        mouseClick(heart)
        compare(favorites.toggles, 1)
        compare(favorites.favorites.map(s => s.id), ["b"])
        verify(isRedHeart(heart))
        compare(heart.iconColor, "#e53935")
        verify(isOutlineHeart(findChild(storeRow(section, false, "a"), "heart")))

        selectTab(section, "tabFavorites", 2)
        compare(rowNames(view(section, true)), [storeB.name])
        compare(emptyText(section, true), null)
        const favHeart = findChild(storeRow(section, true, "b"), "heart")
        verify(isRedHeart(favHeart))
        // Toggling it off on the favourites tab empties that tab and clears the list's heart.
        mouseClick(favHeart)
        compare(favorites.favorites.length, 0)
        tryCompare(findChild(view(section, true).parent, "storesEmpty"), "visible", true)
        verify(isOutlineHeart(heart))
    }

    function test_favouritesTabShowsFavouritesInTheirOrder() {
        const favorites = fakeFavorites([storeFar, storeC])
        const section = makeSection(fakeStores([storeA, storeC]), favorites)
        selectTab(section, "tabFavorites", 2)
        compare(rowNames(view(section, true)), [storeFar.name, storeC.name])
        verify(isRedHeart(findChild(storeRow(section, true, "far"), "heart")))
    }

    // --- the map and its cards -------------------------------------------------------------

    function test_pinsAndCards() {
        const favorites = fakeFavorites([])
        const section = makeSection(fakeStores([storeA, storeB, storeC]), favorites)
        const map = findChild(section, "mapView")
        tryCompare(map, "visible", true)
        for (const s of [storeA, storeB, storeC]) {
            const pin = findChild(section, "pin_" + s.id)
            verify(pin, s.id)
            compare(pin.width, 30)
            compare(pin.height, 30)
            verify(String(pin.source).endsWith("assets/pinGreen.png"))
            // The middle of the lower edge marks the store.
            const at = map.toScreen(s.lat, s.lng)
            const tip = pin.mapToItem(map, pin.width / 2, pin.height)
            fuzzyCompare(tip.x, at.x, 0.01)
            fuzzyCompare(tip.y, at.y, 0.01)
            verify(!cardShown(section, s.id))
        }

        // A pin's tap centres its store at the current zoom and opens its card.
        mouseClick(findChild(section, "pin_a"))
        const cardA = findChild(section, "card_a")
        verify(cardA.visible)
        compare(map.zoom, 13)
        fuzzyCompare(map.centerLat, storeA.lat, 1e-9)
        fuzzyCompare(map.centerLng, storeA.lng, 1e-9)
        waitForRendering(cardA)
        compare(findChild(cardA, "cardName").text, storeA.name)
        compare(findChild(cardA, "cardName").font.pixelSize, 14)
        compare(findChild(cardA, "cardAddress").text, "Adres: " + storeA.address)
        verify(findChild(cardA, "cardAddress").visible)
        compare(findChild(cardA, "cardAddress").font.pixelSize, 12)
        const description = findChild(cardA, "cardDescription")
        verify(description.width >= 100 && description.width <= 200, description.width)

        // The card's heart toggles the favourite and follows it.
        const cardHeart = findChild(cardA, "cardHeart")
        compare(cardHeart.width, 35)
        verify(isOutlineHeart(cardHeart))
        mouseClick(cardHeart)
        compare(favorites.favorites.map(s => s.id), ["a"])
        verify(isRedHeart(cardHeart))
        favorites.toggleFavorite(storeA)
        verify(isOutlineHeart(cardHeart))

        // A second pin closes the first card; a store without an address has no "Adres: ".
        mouseClick(findChild(section, "pin_c"))
        verify(!cardShown(section, "a"))
        verify(cardShown(section, "c"))
        const cardC = findChild(section, "card_c")
        // The card sits centred above its pin.
        const pinC = findChild(section, "pin_c")
        const cardMiddle = cardC.mapToItem(map, cardC.width / 2, cardC.height)
        const pinTop = pinC.mapToItem(map, pinC.width / 2, 0)
        fuzzyCompare(cardMiddle.x, pinTop.x, 0.5)
        verify(cardMiddle.y <= pinTop.y, cardMiddle.y + " above " + pinTop.y)
        compare(findChild(cardC, "cardName").text, storeC.name)
        verify(!findChild(cardC, "cardAddress").visible)
        // Tapping the open pin again closes its card.
        mouseClick(findChild(section, "pin_c"))
        verify(!cardShown(section, "c"))
    }

    function test_cardDescriptionOpensTheDetails() {
        const section = makeSection(fakeStores([storeA, storeB]))
        tryCompare(findChild(section, "mapView"), "visible", true)
        mouseClick(findChild(section, "pin_b"))
        const card = findChild(section, "card_b")
        verify(card.visible)
        waitForRendering(card)
        mouseClick(findChild(card, "cardDescription"))
        const title = findChild(section, "detailsTitle")
        verify(title, "the details page is open")
        tryCompare(title, "text", storeB.name)
    }

    function test_wheelZoomsAboutTheCursor() {
        const section = makeSection(fakeStores([storeA]))
        const map = findChild(section, "mapView")
        tryCompare(map, "visible", true)
        const x = map.width * 0.25, y = map.height * 0.7
        const before = MapMath.unproject(map.originX + x, map.originY + y, map.zoom)
        mouseWheel(map, x, y, 0, 120)
        fuzzyCompare(map.zoom, 13.5, 1e-9)
        const after = map.toScreen(before.y, before.x)
        fuzzyCompare(after.x, x, 0.5)
        fuzzyCompare(after.y, y, 0.5)
        mouseWheel(map, x, y, 0, -240)
        fuzzyCompare(map.zoom, 12.5, 1e-9)
        fuzzyCompare(map.toScreen(before.y, before.x).x, x, 0.5)
    }

    function test_recentreButtonReturnsToTheDevice() {
        const position = fakePosition()
        const section = makeSection(fakeStores([storeA]), null, position)
        const map = findChild(section, "mapView")
        tryCompare(map, "visible", true)
        map.moveTo(storeA.lat, storeA.lng, 16)
        mouseClick(findChild(section, "recentre"))
        compare(map.zoom, 13)
        fuzzyCompare(map.centerLat, position.latitude, 1e-9)
        fuzzyCompare(map.centerLng, position.longitude, 1e-9)
    }

    // The tile server's terms: the data's attribution lies on the map, whole, drawn over the
    // tiles in a corner clear of the recentre button, and leads to the copyright page.
    function test_mapShowsTheTileDataAttribution() {
        const position = fakePosition(false)
        const section = makeSection(fakeStores([storeA]), null, position)
        const map = findChild(section, "mapView")
        const label = findChild(section, "mapAttribution")
        verify(label)
        verify(!label.visible, "hidden while the map is")
        position.hasPosition = true
        tryCompare(map, "visible", true)
        verify(label.visible)
        compare(label.text, "© OpenStreetMap")
        compare(String(label.link), "https://www.openstreetmap.org/copyright")
        waitForRendering(section)

        const at = label.mapToItem(map, 0, 0)
        compare(at.x, 0)
        compare(at.y + label.height, map.height)
        verify(label.width >= label.contentWidth && label.height >= label.contentHeight)
        const button = findChild(section, "recentre")
        const b = button.mapToItem(map, 0, 0)
        verify(at.x + label.width <= b.x || at.y + label.height <= b.y, "clear of the button")
        // Its light backing is what shows there, not the map's background.
        const onScreen = label.mapToItem(section, 2, 2)
        const pixel = grabImage(section).pixel(Math.ceil(onScreen.x), Math.ceil(onScreen.y))
        verify(pixel.r > 0.95 && pixel.g > 0.95, String(pixel))
    }

    // --- showing a store on the map --------------------------------------------------------

    function test_listPinShowsTheStoreOnTheMap() {
        const section = makeSection(fakeStores([storeA, storeB, storeC]))
        const map = findChild(section, "mapView")
        selectTab(section, "tabList", 1)
        mouseClick(findChild(storeRow(section, false, "c"), "showOnMap"))
        tryCompare(section, "currentTab", 0)
        tryVerify(() => cardShown(section, "c"))
        compare(map.zoom, 15)
        fuzzyCompare(map.centerLat, storeC.lat, 1e-9)
        fuzzyCompare(map.centerLng, storeC.lng, 1e-9)
        verify(!cardShown(section, "a"))
        verify(!messageHost.shown)

        // Once per call: switching tabs by hand afterwards moves nothing.
        map.moveTo(storeA.lat, storeA.lng, 12)
        selectTab(section, "tabList", 1)
        selectTab(section, "tabMap", 0)
        wait(500)
        compare(map.zoom, 12)
        fuzzyCompare(map.centerLat, storeA.lat, 1e-9)
    }

    function test_favouriteBeyondReachShowsTheMessage() {
        const favorites = fakeFavorites([storeFar])
        const section = makeSection(fakeStores([storeA]), favorites)
        selectTab(section, "tabFavorites", 2)
        mouseClick(findChild(storeRow(section, true, "far"), "showOnMap"))
        tryCompare(messageHost, "shown", true)
        compare(messageHost.text, tooFar)
        compare(messageHost.actionLabel, "")
        compare(section.currentTab, 2, "stays on the favourites tab")
        // Nor while the stores load: no store can be shown then.
        messageHost.hide()
        section.storesModel.loading = true
        verify(!section.showStoreOnMap("a"))
        compare(messageHost.text, tooFar)
        verify(messageHost.shown)
    }

    // --- details page ----------------------------------------------------------------------

    function makeDetails(storeId, stores, favorites) {
        messageHost.hide()
        const page = createTemporaryObject(detailsComponent, testCase, {
            width: 600, height: 600, storeId: storeId, storesModel: stores,
            favoritesModel: favorites || fakeFavorites([]) })
        verify(page)
        waitForRendering(page)
        return page
    }
    function detailsRows(page) {
        const list = findChild(page, "detailsRows")
        waitForItemPolished(list)
        const out = []
        for (let i = 0; i < list.count; ++i) {
            list.currentIndex = i
            out.push(list.currentItem)
        }
        return out
    }
    function detailsRow(page, kind) {
        const r = detailsRows(page).find(r => r.modelData.kind === kind)
        verify(r, kind)
        return r
    }

    function test_detailsRows_data() {
        return [
            { tag: "every field", store: storeA,
              rows: [["Nazwa", "letters", storeA.name], ["Strona internetowa", "globe",
                      storeA.website], ["Telefon", "phone", "601 234 567"],
                     ["Adres", "signpost", storeA.address]],
              link: "https://zabka.example.pl" },
            { tag: "unparseable phone, non-web address", store: storeB,
              rows: [["Nazwa", "letters", storeB.name], ["Strona internetowa", "globe",
                      storeB.website], ["Telefon", "phone", "12 abc"],
                     ["Adres", "signpost", storeB.address]],
              link: null },
            { tag: "name only", store: storeC, rows: [["Nazwa", "letters", storeC.name]] },
        ]
    }
    function test_detailsRows(data) {
        const page = makeDetails(data.store.id, fakeStores([storeA, storeB, storeC]))
        compare(findChild(page, "detailsTitle").text, data.store.name)
        const rows = detailsRows(page)
        compare(rows.map(r => [r.modelData.title, r.modelData.icon, r.modelData.value]),
                data.rows)
        for (const r of rows) {
            const kind = r.modelData.kind
            compare(findChild(r, "copyButton").visible, kind === "phone" || kind === "address",
                    kind)
            if (kind === "website") {
                const link = findChild(r, "websiteLink")
                compare(link.visible, data.link !== null)
                compare(findChild(r, "rowValue").visible, data.link === null)
                if (data.link !== null)
                    compare(link.text, data.link)
                else
                    compare(findChild(r, "rowValue").text, data.store.website)
            } else {
                verify(!findChild(r, "websiteLink").visible, kind)
                compare(findChild(r, "rowValue").text, r.modelData.value)
            }
        }
    }

    function test_phoneWithCountryCodeIsFormattedForItsRegion() {
        compare(StoreFormat.formatPhoneNumber("+48601234567"), "601 234 567")
        compare(StoreFormat.formatPhoneNumber("+48 12 345 67 89"), "12 345 67 89")
        // Without a country code there is no region to format for: the text as given.
        compare(StoreFormat.formatPhoneNumber("601234567"), "601234567")
        compare(StoreFormat.formatPhoneNumber(""), "")
    }

    function test_copyShowsTheMessageAndPutsTheValueOnTheClipboard_data() {
        return [{ tag: "phone", kind: "phone", value: "601 234 567" },
                { tag: "address", kind: "address", value: storeA.address }]
    }
    function test_copyShowsTheMessageAndPutsTheValueOnTheClipboard(data) {
        const page = makeDetails("a", fakeStores([storeA]))
        mouseClick(findChild(detailsRow(page, data.kind), "copyButton"))
        tryCompare(messageHost, "shown", true)
        compare(messageHost.text, "Skopiowano do schowka")
        compare(messageHost.actionLabel, "Ok")
        const paste = createTemporaryObject(pasteComponent, testCase)
        paste.paste()
        compare(paste.text, data.value)
        // "Ok" closes the message.
        tryCompare(messageHost, "opacity", 1)
        const action = findChild(messageHost, "messageAction")
        verify(action.visible)
        mouseClick(action)
        verify(!messageHost.shown)
    }

    function test_detailsHeartAndLoading() {
        const stores = fakeStores([storeA])
        const favorites = fakeFavorites([])
        const page = makeDetails("a", stores, favorites)
        const heart = findChild(page, "detailsHeart")
        verify(isOutlineHeart(heart))
        mouseClick(heart)
        compare(favorites.favorites.map(s => s.id), ["a"])
        verify(isRedHeart(heart))
        compare(heart.iconColor, "#e53935")
        favorites.toggleFavorite(storeA)
        verify(isOutlineHeart(heart))
        // While the stores load only the indicator shows.
        stores.loading = true
        verify(!findChild(page, "detailsRows").visible)
        verify(!heart.visible)
        stores.loading = false
        verify(findChild(page, "detailsRows").visible)
    }

    function test_detailsOfAFavouriteOutsideTheResults() {
        const page = makeDetails("far", fakeStores([storeA]), fakeFavorites([storeFar]))
        compare(findChild(page, "detailsTitle").text, storeFar.name)
        compare(detailsRows(page).map(r => r.modelData.kind), ["name", "address"])
        verify(isRedHeart(findChild(page, "detailsHeart")))
    }

    function test_detailsMapButtonClosesThenShowsTheStore() {
        const calls = []
        const page = makeDetails("b", fakeStores([storeB]))
        page.close = function () { calls.push("close") }
        page.showStoreOnMap = function (id) { calls.push("show " + id) }
        mouseClick(findChild(page, "detailsShowOnMap"))
        compare(calls, ["close", "show b"])
    }
}
