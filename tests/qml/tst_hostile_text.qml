import QtQuick
import QtQuick.Controls
import QtTest
import Pantrelo

// Names come from backups, imported pages and services that anyone can edit. Shown on any
// screen, markup stays text: no picture is fetched, no font or link is rendered.
TestCase {
    id: testCase
    name: "HostileText"
    width: 1000
    height: 800
    when: windowShown
    visible: true

    readonly property string hostile:
        "<img src=\"http://127.0.0.1:9/track.png\"><font color=\"red\">Żabka</font> & <a href=\"x\">tu</a>"

    Component {
        id: shellComponent
        AppShell {}
    }

    function rootItem() {
        let item = testCase
        while (item.parent)
            item = item.parent
        return item
    }

    // Every item whose text holds the markup, and whether it draws it as plain text. Controls
    // are passed by: what they draw is a child of theirs, which the walk reaches too.
    function shownWithMarkup(item, found) {
        if (item.visible && typeof item.text === "string" && item.text.indexOf("<img") >= 0
                && item.textFormat !== undefined)
            found.push({ item: item, plain: item.textFormat === Text.PlainText })
        for (let i = 0; i < item.children.length; ++i)
            shownWithMarkup(item.children[i], found)
        return found
    }

    function checkScreen(what, atLeast) {
        waitForRendering(rootItem())
        const found = shownWithMarkup(rootItem(), [])
        verify(found.length >= atLeast, what + ": the names are on screen (" + found.length + ")")
        for (const f of found)
            verify(f.plain, what + ": " + f.item + " reads the name as markup")
        // A picture in rich text would be asked for as soon as it is laid out.
        wait(100)
        compare(networkProbe.requests, 0, what + ": nothing is fetched")
    }

    function init() {
        networkProbe.reset()
    }

    function test_lists() {
        const lists = GroceryListModel
        while (lists.count > 0)
            lists.deleteList(0)
        lists.newList(hostile)
        verify(lists.addItemFromText(hostile, "2", 0))

        for (const width of [1000, 600]) {
            const shell = createTemporaryObject(shellComponent, testCase, { width: width, height: 800 })
            shell.changeTab(1)
            tryVerify(function () { return shell.sectionScreen && shell.sectionScreen.objectName !== "recipesScreen" })
            // The item's row, and the list's name in the sidebar or the top bar's picker.
            checkScreen("lists at " + width, 2)
            verify(MessageHostKey.show("Usunięto „" + hostile + "”", 60000, "Cofnij", null))
            tryCompare(shell.messageHost, "opacity", 1)
            checkScreen("message at " + width, 3)
            MessageHostKey.hide()
            shell.destroy()
        }
        while (lists.count > 0)
            lists.deleteList(0)
    }

    function test_recipes() {
        const book = RecipesModel
        tryVerify(function () { return !book.isLoading }, 10000)
        const id = book.nextCustomId()
        book.saveCustomRecipe(-1, hostile, [hostile], [hostile], [hostile])
        const position = book.positionOf(id)
        verify(position >= 0)

        const shell = createTemporaryObject(shellComponent, testCase, { width: 1000, height: 800 })
        shell.changeTab(0)
        tryVerify(function () { return shell.sectionScreen && shell.sectionScreen.objectName === "recipesScreen" })
        const tabs = findChild(shell.sectionScreen, "recipesTabs")
        if (tabs)
            tabs.currentIndex = 1
        tryVerify(function () { return shell.sectionScreen.list !== null })
        // The row's title and the category chip.
        checkScreen("own recipes", 2)

        shell.sectionScreen.list.showDetails(position)
        tryVerify(function () { return shell.pageStack.depth > 1 })
        tryVerify(function () { return !shell.pageStack.busy })
        // Title, ingredient, step and categories on the details page.
        checkScreen("recipe details", 4)

        book.removeCustomRecipe(id)
    }
}
