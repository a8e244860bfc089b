import QtQuick
import QtTest
import Pantrelo

// Switching sections from the bottom bar, the rail and the keyboard; the side panel's
// width per section; the settings page of the narrow layout.
TestCase {
    id: testCase
    name: "Navigation"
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

    function test_sectionsFromTheBottomBar_data() {
        return [
            { tag: "recipes", index: 0, title: "Przepisy", text: "Brak przepisów" },
            { tag: "lists", index: 1, title: "Listy zakupowe", text: "Brak produktów na liście" },
            { tag: "stores", index: 2, title: "Najbliższe sklepy", text: "Brak danych do wyświetlenia" },
        ]
    }
    function test_sectionsFromTheBottomBar(data) {
        const shell = makeShell(600)
        const before = shell.sectionScreen
        mouseClick(findChild(shell, "bottomNav" + data.index))
        compare(shell.currentTab, data.index)
        compare(findChild(shell, "title").text, data.title)
        compare(findChild(shell.sectionScreen, "emptyText").text, data.text)
        compare(shell.sectionScreen !== before, data.index !== 1)
    }

    function test_sectionsFromTheRail_data() {
        return [ { tag: "compact", width: 1000 }, { tag: "extended", width: 1300 } ]
    }
    function test_sectionsFromTheRail(data) {
        const shell = makeShell(data.width)
        mouseClick(findChild(shell, "sideNav0"))
        compare(shell.currentTab, 0)
        compare(findChild(shell.sectionScreen, "emptyText").text, "Brak przepisów")
        mouseClick(findChild(shell, "sideNav2"))
        compare(shell.currentTab, 2)
        compare(findChild(shell.sectionScreen, "emptyText").text, "Brak danych do wyświetlenia")
    }

    // Leaving the lists shrinks the side panel to nothing over 300 ms; coming back grows it.
    function test_sidePanelFollowsTheSection() {
        const shell = makeShell(1000)
        const panel = findChild(shell, "subNavigation")
        // As wide as the list names need, from 200 up.
        tryCompare(panel, "width", panel.targetWidth)
        verify(panel.width >= 200, panel.width)
        shell.changeTab(0)
        verify(panel.width > 0, "the width animates")
        tryCompare(panel, "width", 0, 2000)
        shell.changeTab(1)
        tryVerify(function () { return panel.width >= 200 }, 2000)
    }

    function test_keyboard() {
        const shell = makeShell(600)
        shell.forceActiveFocus()
        keyClick(Qt.Key_1, Qt.ControlModifier)
        compare(shell.currentTab, 0)
        keyClick(Qt.Key_3, Qt.ControlModifier)
        compare(shell.currentTab, 2)
        keyClick(Qt.Key_2, Qt.ControlModifier)
        compare(shell.currentTab, 1)
        keyClick(Qt.Key_Comma, Qt.ControlModifier)
        tryCompare(shell.pageStack, "depth", 2)
        tryCompare(shell.pageStack, "busy", false)
        keyClick(Qt.Key_Escape)
        tryCompare(shell.pageStack, "depth", 1)
    }

    // The narrow settings page goes over the shell and closes by going back.
    function test_settingsPage() {
        const shell = makeShell(600)
        mouseClick(findChild(shell, "settingsButton"))
        tryCompare(shell.pageStack, "depth", 2)
        tryCompare(shell.pageStack, "busy", false)
        const page = shell.pageStack.currentItem
        compare(page.objectName, "settingsPage")
        verify(findChild(page, "settingsContent") !== null)
        mouseClick(findChild(page, "backButton"))
        tryCompare(shell.pageStack, "depth", 1)
        compare(shell.currentTab, 1)
    }

    // Every page, and the side sheet, takes the keyboard focus when it opens and closes with
    // Esc, giving the focus back to the window.
    function test_escapeClosesEveryPage_data() {
        return [
            { tag: "settings page", width: 600, open: "settings" },
            { tag: "side sheet", width: 1000, open: "settings" },
            { tag: "recipe details", width: 1000, open: "recipe" },
            { tag: "recipe editor (asks first)", width: 1000, open: "editor" },
            { tag: "store details", width: 1000, open: "store" },
        ]
    }
    function test_escapeClosesEveryPage(data) {
        const shell = makeShell(data.width)
        shell.forceActiveFocus()
        let covering = null
        if (data.open === "settings") {
            keyClick(Qt.Key_Comma, Qt.ControlModifier)
            covering = data.width < 840 ? shell.pageStack.currentItem : shell.sideSheet
            verify(covering)
            tryVerify(function () { return covering.opened !== false && !shell.pageStack.busy })
        } else if (data.open === "store") {
            shell.changeTab(2)
            shell.sectionScreen.showStoreDetails("no-such-store")
        } else {
            shell.changeTab(0)
            tryCompare(shell.sectionScreen, "objectName", "recipesScreen")
            const list = shell.sectionScreen.list
            tryVerify(function () { return list.entries.count > 0 })
            if (data.open === "recipe")
                list.showDetails(0)
            else
                list.createCustomRecipe()
        }
        if (!covering) {
            tryCompare(shell.pageStack, "depth", 2)
            tryCompare(shell.pageStack, "busy", false)
            covering = shell.pageStack.currentItem
        }
        verify(covering.activeFocus, "the page has the focus")
        keyClick(Qt.Key_Escape)
        if (data.open === "editor") {
            tryVerify(function () { return Dialogs.lastOpened && Dialogs.lastOpened.opened })
            compare(Dialogs.lastOpened.title, "Czy chcesz wyjść?")
            mouseClick(findChild(Dialogs.lastOpened, "yesButton"))
        }
        if (covering === shell.sideSheet)
            tryCompare(shell, "sideSheet", null)
        tryCompare(shell.pageStack, "depth", 1)
        tryCompare(shell, "covered", false)
        // The focus stays in the window, so the section shortcuts work at once.
        keyClick(Qt.Key_1, Qt.ControlModifier)
        compare(shell.currentTab, 0)
    }
}
