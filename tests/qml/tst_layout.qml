import QtQuick
import QtTest
import Pantrelo

// The layout chosen by the width: narrow below 840, wide from 840; the rail compact up to
// 1240 and extended above.
TestCase {
    id: testCase
    name: "Layout"
    width: 1400
    height: 900
    when: windowShown
    visible: true

    Component {
        id: shellComponent
        AppShell {}
    }

    function makeShell(width) {
        const shell = createTemporaryObject(shellComponent, testCase, { width: width, height: 800 })
        verify(shell)
        waitForRendering(shell)
        return shell
    }

    function test_thresholds_data() {
        return [
            { tag: "839.9", width: 839.9, wide: false, extended: false },
            { tag: "840", width: 840, wide: true, extended: false },
            { tag: "1240", width: 1240, wide: true, extended: false },
            { tag: "1241", width: 1241, wide: true, extended: true },
            { tag: "600", width: 600, wide: false, extended: false },
        ]
    }
    function test_thresholds(data) {
        const shell = makeShell(data.width)
        compare(shell.wide, data.wide)
        compare(findChild(shell, "bottomNav") !== null, !data.wide)
        compare(findChild(shell, "narrowTopBar") !== null, !data.wide)
        compare(findChild(shell, "settingsButton") !== null, !data.wide)
        compare(findChild(shell, "sideNav") !== null, data.wide)
        compare(findChild(shell, "logo") !== null, data.wide)
        compare(findChild(shell, "wideLayout") !== null, data.wide)
        if (data.wide) {
            const rail = findChild(shell, "sideNav")
            compare(rail.extended, data.extended)
            compare(rail.width, data.extended ? 256 : 80)
            compare(findChild(rail, "settingsLabel").visible, data.extended)
            compare(findChild(rail, "railLabel").visible, data.extended)
        } else {
            compare(findChild(shell, "title").text, "Listy zakupowe")
        }
    }

    function test_startsOnTheListsSection() {
        const shell = makeShell(1000)
        compare(shell.currentTab, 1)
        compare(shell.titles, ["Przepisy", "Listy zakupowe", "Najbliższe sklepy"])
        compare(findChild(shell.sectionScreen, "emptyText").text, "Brak produktów na liście")
    }

    // Crossing 840 swaps the navigation, keeps the section and rebuilds its screen.
    function test_crossingTheBoundaryKeepsTheSection() {
        const shell = makeShell(900)
        shell.changeTab(2)
        const wideScreen = shell.sectionScreen
        verify(wideScreen)
        shell.width = 800
        waitForRendering(shell)
        verify(findChild(shell, "bottomNav") !== null)
        verify(findChild(shell, "sideNav") === null)
        verify(findChild(shell, "subNavigation") === null)
        compare(findChild(shell, "title").text, "Najbliższe sklepy")
        verify(findChild(shell, "settingsButton") !== null)
        compare(shell.currentTab, 2)
        verify(shell.sectionScreen !== wideScreen)
        compare(findChild(shell.sectionScreen, "emptyText").text, "Brak danych do wyświetlenia")

        const narrowScreen = shell.sectionScreen
        shell.width = 840
        waitForRendering(shell)
        verify(findChild(shell, "sideNav") !== null)
        verify(shell.sectionScreen !== narrowScreen)
        compare(findChild(shell, "bottomBar").visible, false)
    }

    // The wide frame: 24 from the side panel and from the right edge, top corners rounded.
    function test_wideFrameGeometry() {
        const shell = makeShell(1000)
        const frame = findChild(shell, "contentFrame")
        const panel = findChild(shell, "subNavigation")
        // As wide as the list names need, from 200 up.
        tryCompare(panel, "width", panel.targetWidth)
        verify(panel.width >= 200 && panel.width <= 360, panel.width)
        const topLeft = frame.mapToItem(shell, 0, 0)
        compare(topLeft.x, 80 + panel.width + 24)
        compare(topLeft.x + frame.width, 1000 - 24)
        compare(frame.radius, 28)
    }
}
