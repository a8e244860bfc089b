import QtQuick
import QtTest
import Pantrelo

// The settings controls: the theme and recipe-order drop-downs and their widths, and the
// About section with its version.
TestCase {
    id: testCase
    name: "Settings"
    width: 900
    height: 900
    when: windowShown
    visible: true

    property var settings: Models.obtain("SettingsModel")

    Component {
        id: contentComponent
        SettingsContent { width: 600 }
    }
    Component {
        id: tileComponent
        ListTileWithDropdown {
            label: "Etykieta"
            choices: [ { text: "A", value: 0 }, { text: "Bardzo długa nazwa wyboru", value: 1 } ]
            currentValue: 0
        }
    }

    function init() {
        platformBrightness.dark = false
        settings.setTheme("light")
        settings.setRecipesSortIndex(0)
    }

    function choose(tile, text) {
        const box = tile.dropdown
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        const index = box.find(text)
        verify(index >= 0, text)
        box.popup.contentItem.positionViewAtIndex(index, ListView.Center)
        const item = box.popup.contentItem.itemAtIndex(index)
        verify(item, text)
        mouseClick(item)
        tryCompare(box.popup, "visible", false)
    }

    function test_themeTile() {
        settings.setTheme("dark")
        const content = createTemporaryObject(contentComponent, testCase)
        const tile = findChild(content, "themeTile")
        compare(tile.label, "Motyw")
        compare(tile.dropdown.displayText, "Ciemny")
        compare(tile.dropdown.count, 3)
        compare([tile.dropdown.textAt(0), tile.dropdown.textAt(1), tile.dropdown.textAt(2)],
                ["Automatyczny", "Jasny", "Ciemny"])

        platformBrightness.dark = false
        choose(tile, "Automatyczny")
        compare(settings.theme, "auto")
        verify(!settings.dark, "follows the light platform at once")
        platformBrightness.dark = true
        verify(settings.dark)
        choose(tile, "Jasny")
        compare(settings.theme, "light")
        compare(tile.dropdown.displayText, "Jasny")
    }

    function test_recipesSortTile() {
        const content = createTemporaryObject(contentComponent, testCase)
        const tile = findChild(content, "recipesSortTile")
        compare(tile.label, "Sortowanie przepisów")
        compare(tile.dropdown.displayText, "Alfabetycznie")
        choose(tile, "Bez sortowania")
        compare(settings.recipesSort, 2)
        choose(tile, "Wg kategorii")
        compare(settings.recipesSort, 1)
        compare(tile.dropdown.displayText, "Wg kategorii")
        // As wide as its widest choice, below the allowed width.
        verify(tile.dropdown.width < tile.dropdownMaxWidth)
        compare(tile.dropdown.width, tile.dropdown.widestChoice)
    }

    function test_dropdownWidth_data() {
        return [
            { tag: "300 at the end", end: 300, expected: 180 },
            { tag: "800 at the end", end: 800, expected: 330 },
            { tag: "500 at the end", end: 500, expected: 300 },
        ]
    }
    function test_dropdownWidth(data) {
        const tile = createTemporaryObject(tileComponent, testCase)
        tile.width = data.end + tile.leftPadding + tile.rightPadding
        compare(tile.endWidth, data.end)
        compare(tile.dropdownMaxWidth, data.expected)
        compare(tile.dropdown.width, data.expected)
        tile.fillDropdown = false
        verify(tile.dropdown.width <= data.expected)
    }

    function test_aboutApp() {
        const content = createTemporaryObject(contentComponent, testCase)
        const about = findChild(content, "aboutApp")
        compare(about.title, "O aplikacji")
        verify(about.expanded)
        const version = findChild(about, "versionText")
        compare(version.text, "Ładowanie...")
        tryCompare(version, "text", "v1.2.3")
        const authors = findChild(about, "authors")
        const sources = findChild(about, "sources")
        compare(authors.title, "Autorzy")
        compare(sources.title, "Źródła")
        verify(authors.expanded && sources.expanded)
        compare(about.sources.length, 2)
        compare(authors.mapToItem(about, 0, 0).x, 59)
        compare(sources.mapToItem(about, 0, 0).x, 59)
    }
}
