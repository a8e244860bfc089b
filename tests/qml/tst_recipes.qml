import QtQuick
import QtQuick.Controls
import QtTest
import Pantrelo

// The recipe browser in the shell: orders and tags, the category bar per tab, search,
// favourites, deleting own recipes, making a list, the details page and the editor.
// One recipe book serves the whole file, so each test starts by removing own recipes and
// favourites.
TestCase {
    id: testCase
    name: "Recipes"
    width: 1000
    height: 800
    when: windowShown
    visible: true

    Component {
        id: shellComponent
        AppShell {}
    }

    property var book: null
    property var settings: null
    property var currentShell: null

    function initTestCase() {
        book = RecipesModel
        settings = SettingsModel
        tryVerify(function () { return !book.isLoading }, 10000)
    }

    // Favourites first: a removed recipe's id would stay among them.
    function reset() {
        for (let i = 0; i < book.count; ++i)
            if (book.recipeAt(i).isFavorite)
                book.toggleFavorites(i)
        while (book.numberOfCustomRecipes > 0)
            book.removeCustomRecipe(book.recipeAt(book.count - 1).id)
        book.unselectAllCategories()
        settings.setRecipesSortIndex(0)
    }

    function makeShell(width) {
        reset()
        const shell = createTemporaryObject(shellComponent, testCase, { width: width || 1000, height: 800 })
        verify(shell)
        currentShell = shell
        shell.changeTab(0)
        tryVerify(function () { return shell.sectionScreen && shell.sectionScreen.objectName === "recipesScreen" })
        waitForRendering(shell)
        return shell
    }
    function listOf(shell) {
        tryVerify(function () { return shell.sectionScreen.list !== null })
        return shell.sectionScreen.list
    }
    function entryTitles(list) {
        const out = []
        for (let i = 0; i < list.entries.count; ++i)
            out.push(list.entries.get(i).title)
        return out
    }
    function goToTab(shell, tab) {
        click(findChild(shell.sectionScreen, "recipesTab" + tab))
        tryCompare(shell.sectionScreen, "currentTab", tab)
        const list = listOf(shell)
        tryCompare(list, "tab", tab)
        waitForRendering(shell)
        return list
    }
    function addCustom(title, products, categories) {
        book.saveCustomRecipe(-1, title, products, [], categories)
        return book.count - 1
    }
    // The delegate row showing `title`, once it is laid out.
    function rowOf(list, title) {
        const at = entryTitles(list).indexOf(title)
        verify(at >= 0, title + " is not listed")
        list.view.positionViewAtIndex(at, ListView.Beginning)
        let found = null
        tryVerify(function () {
            const view = list.view
            for (let i = 0; i < view.contentItem.children.length; ++i) {
                const row = view.contentItem.children[i]
                if (row.title === title && row.visible) { found = row; return true }
            }
            return false
        })
        return found
    }
    // Clicks `item` once the layouts it sits in have been brought up to date.
    function click(item) {
        verify(item, "nothing to click")
        // Pages slide in and out; the stack takes no input meanwhile.
        tryVerify(function () { return !currentShell || !currentShell.pageStack.busy })
        wait(20)
        mouseClick(item)
    }
    // Answers the open yes/no dialog; gives its title and text.
    function answer(yes) {
        tryVerify(function () { return Dialogs.lastOpened && Dialogs.lastOpened.opened })
        const dialog = Dialogs.lastOpened
        const asked = { title: dialog.title, text: dialog.text }
        click(findChild(dialog, yes ? "yesButton" : "noButton"))
        tryVerify(function () { return Dialogs.lastOpened !== dialog || !dialog.visible })
        return asked
    }

    // ---- orders and tags ----

    function test_alphabeticalOrder() {
        const shell = makeShell()
        const list = listOf(shell)
        const n = list.entries.count
        compare(n, book.count)
        let seenOther = false
        let previous = ""
        for (let i = 0; i < n; ++i) {
            const e = list.entries.get(i)
            const alnum = /^[a-zA-Z0-9]/.test(e.title)
            compare(e.tag, alnum ? e.title[0].toUpperCase() : "#", e.title)
            if (!alnum) { seenOther = true; continue }
            verify(!seenOther, e.title + " stands after a '#' entry")
            verify(previous <= e.title.toLowerCase(), e.title)
            previous = e.title.toLowerCase()
            compare(e.showsHeader, i === 0 || list.entries.get(i - 1).tag !== e.tag)
        }
        // Digits first, no digit in the index bar; "Śledź w oleju" is a '#' entry.
        compare(list.entries.get(0).tag, "3")
        verify(list.entries.tags.indexOf("5") === 1)
        verify(list.indexLetters.indexOf("3") < 0)
        const sledz = entryTitles(list).indexOf("Śledź w oleju")
        compare(list.entries.get(sledz).tag, "#")
        verify(findChild(list, "indexBar").visible)
    }

    function test_categoryAndPlainOrders() {
        const shell = makeShell()
        const list = listOf(shell)
        addCustom("Moja zupa", ["woda"], ["Zupy", "Obiady"])
        settings.setRecipesSortIndex(1)
        tryCompare(list, "order", 1)
        let sawUncategorised = false
        for (let i = 0; i < list.entries.count; ++i) {
            const e = list.entries.get(i)
            const r = book.recipeAt(e.recipeIndex)
            compare(e.tag, r.categories.length > 0 ? r.categories[0] : "Inne")
            if (r.categories.length === 0) sawUncategorised = true
            else verify(!sawUncategorised, "categorised after uncategorised: " + e.title)
        }
        // The recipe without categories ends the list under a second "Inne" group.
        compare(list.entries.get(list.entries.count - 1).title, "Grzanki czosnkowe")
        compare(list.entries.tags.filter(function (t) { return t === "Inne" }).length, 2)
        verify(!findChild(list, "indexBar").visible)

        // None: the book's order, no headers, no index.
        settings.setRecipesSortIndex(2)
        tryCompare(list, "order", 2)
        for (let i = 0; i < list.entries.count; ++i)
            compare(list.entries.get(i).recipeIndex, i)  // the own recipe is on its own tab
        verify(!findChild(list, "indexBar").visible)
        const header = findChild(list.view.contentItem, "header")
        verify(header !== null)
        verify(!header.visible)
    }

    // ---- category bar and search ----

    function test_categoryBarOffersPerTab() {
        const shell = makeShell()
        let list = listOf(shell)
        tryCompare(book, "unselectedCategories", book.allCategories)
        const bar = findChild(list, "categoryBar")
        tryCompare(bar, "loading", false)
        // "Ciasta" is the first chip; "Zupy" may lie beyond the strip's visible part.
        click(findChild(bar, "chip_Ciasta"))
        compare(book.selectedCategories, ["Ciasta"])
        book.selectCategory("Zupy")
        compare(book.selectedCategories, ["Ciasta", "Zupy"])
        for (let i = 0; i < list.entries.count; ++i) {
            const c = book.recipeAt(list.entries.get(i).recipeIndex).categories
            verify(c.indexOf("Zupy") >= 0 || c.indexOf("Ciasta") >= 0)
        }
        compare(list.entries.count, 14)
        // The close button of a picked chip puts it back in its place.
        click(findChild(findChild(bar, "chip_Ciasta"), "chipClose"))
        compare(book.selectedCategories, ["Zupy"])
        compare(book.unselectedCategories.indexOf("Ciasta"), 0)

        addCustom("Moje ciasto", ["mąka"], ["Ciasta", "Inne"])
        list = goToTab(shell, 1)
        tryCompare(book, "selectedCategories", [])
        tryCompare(book, "unselectedCategories", ["Ciasta", "Inne"])

        list = goToTab(shell, 2)
        compare(findChild(list, "recipesEmpty").visible, true)
        compare(findChild(list, "emptyText").text, "Nie polubiono żadnego przepisu")
    }

    function test_selectionMatchingNothingShowsEmptyStateAndStays() {
        const shell = makeShell()
        book.toggleFavorites(book.count - 1)  // Fasolka po bretońsku: Dania główne
        const list = goToTab(shell, 2)
        tryCompare(list.entries, "count", 1)
        book.selectCategory("Dania główne")
        book.toggleFavorites(book.count - 1)
        compare(list.entries.count, 0)
        verify(findChild(list, "recipesEmpty").visible)
        tryVerify(function () { return findChild(list, "categoryBar") === null })
        compare(book.selectedCategories, ["Dania główne"])
    }

    function test_search_data() {
        return [
            { tag: "title, no diacritics", text: "zurek", titles: ["Żurek"] },
            { tag: "upper case", text: "ŚLEDŹ", titles: ["Śledź w oleju"] },
            { tag: "ingredient", text: "mascarpone", titles: ["Tiramisu"] },
            { tag: "nothing", text: "qqqq", titles: [] },
        ]
    }
    function test_search(data) {
        const shell = makeShell()
        const list = listOf(shell)
        const field = findChild(shell.sectionScreen, "recipesSearch")
        field.forceActiveFocus()
        for (const c of data.text) {
            if (c.charCodeAt(0) < 128)
                keyClick(c)
            else
                field.insert(field.cursorPosition, c)
        }
        tryCompare(list.entries, "count", data.titles.length)
        compare(entryTitles(list), data.titles)
        click(findChild(shell.sectionScreen, "clearSearch"))
        tryCompare(list.entries, "count", book.count)
    }

    function test_searchCombinesWithCategories() {
        const shell = makeShell()
        const list = listOf(shell)
        book.selectCategory("Zupy")
        findChild(shell.sectionScreen, "recipesSearch").text = "kapust"
        tryVerify(function () { return list.entries.count === 1 })
        compare(entryTitles(list), ["Kapuśniak z młodej kapusty"])
    }

    // ---- rows ----

    function test_heartAndFavoritesTab() {
        const shell = makeShell()
        let list = listOf(shell)
        const row = rowOf(list, "Bigos")
        click(findChild(row, "heartButton"))
        verify(book.recipeAt(row.recipeIndex).isFavorite)
        verify(Qt.colorEqual(findChild(row, "heartButton").iconColor, "#f44336"))
        list = goToTab(shell, 2)
        compare(entryTitles(list), ["Bigos"])
        verify(!findChild(rowOf(list, "Bigos"), "menuButton").visible)
        click(findChild(rowOf(list, "Bigos"), "heartButton"))
        tryCompare(list.entries, "count", 0)
        compare(findChild(list, "emptyText").text, "Nie polubiono żadnego przepisu")
    }

    function test_customTabAddButtonAndDeletion() {
        const shell = makeShell()
        let list = goToTab(shell, 1)
        compare(findChild(list, "emptyText").text, "Nie utworzono jeszcze żadnego przepisu")
        verify(findChild(list, "addRecipeButton").visible)
        const index = addCustom("Do usunięcia", ["a"], ["Inne"])
        const id = book.recipeAt(index).id
        const row = rowOf(list, "Do usunięcia")
        verify(findChild(row, "menuButton").visible)

        for (const yes of [false, true]) {
            click(findChild(row, "menuButton"))
            const menu = findChild(row, "recipeRow").menu
            tryCompare(menu, "opened", true)
            click(menu.itemAt(1))
            const dialog = answer(yes)
            compare(dialog.title, "Usunąć ten przepis?")
            compare(dialog.text, "Tej czynności nie można cofnąć.")
            compare(book.positionOf(id) >= 0, !yes)
        }
        tryCompare(list.entries, "count", 0)
        compare(book.numberOfCustomRecipes, 0)
    }

    function test_makeListTwice() {
        const shell = makeShell()
        const lists = GroceryListModel
        const before = lists.count
        for (let i = 0; i < 2; ++i) {
            shell.changeTab(0)
            tryCompare(shell.sectionScreen, "objectName", "recipesScreen")
            const list = listOf(shell)
            click(findChild(rowOf(list, "Bigos"), "makeListButton"))
            compare(shell.currentTab, 1)
            compare(lists.count, before + i + 1)
            compare(lists.currentListIndex, before + i)
            compare(lists.currentListName, "Bigos")
        }
    }

    // ---- details ----

    function openDetails(shell, title) {
        click(rowOf(listOf(shell), title))
        tryCompare(shell.pageStack, "depth", 2)
        const page = shell.pageStack.currentItem
        tryCompare(page, "objectName", "recipeDetails")
        waitForRendering(page)
        return page
    }

    function test_detailsOfBuiltInRecipes() {
        const shell = makeShell()
        let page = openDetails(shell, "Jajka na miękko")
        compare(findChild(page, "detailsTitle").text, "Jajka na miękko")
        verify(!findChild(page, "menuButton").visible)
        compare(page.recipe.products, ["null"])
        compare(findChild(page, "tags").text, "Tagi: Śniadania")
        click(findChild(page, "heartButton"))
        verify(page.recipe.isFavorite)
        verify(Qt.colorEqual(findChild(page, "heartButton").iconColor, "#f44336"))
        findChild(page, "backButton").clicked()
        tryCompare(shell.pageStack, "depth", 1)

        page = openDetails(shell, "Grzanki czosnkowe")
        compare(findChild(page, "tags").text, "Tagi: ")
        findChild(page, "makeListButton").clicked()
        tryCompare(shell.pageStack, "depth", 1)
        compare(shell.currentTab, 1)
        compare(GroceryListModel.currentListName, "Grzanki czosnkowe")
    }

    // The details page outlives a rebuild of the browser under it: crossing 840 and the
    // section shortcuts wait while it is open, and its make-list still makes the list.
    function test_makeListAfterLayoutChange() {
        const shell = makeShell(1000)
        const page = openDetails(shell, "Grzanki czosnkowe")
        shell.width = 600
        keyClick(Qt.Key_2, Qt.ControlModifier)
        wait(50)
        compare(shell.currentTab, 0)
        verify(shell.wide)
        const lists = GroceryListModel
        const before = lists.count
        findChild(page, "makeListButton").clicked()
        tryCompare(shell.pageStack, "depth", 1)
        compare(shell.currentTab, 1)
        compare(lists.count, before + 1)
        compare(lists.currentListName, "Grzanki czosnkowe")
        tryCompare(shell, "wide", false)
    }

    // Several recipes on one list: the products go to the end of the current list, the
    // message names the recipe, and "Cofnij" takes them out again.
    function test_addToCurrentList() {
        const shell = makeShell(1000)
        const lists = GroceryListModel
        lists.newList("Tydzień")
        lists.currentListIndex = lists.count - 1
        lists.addItemFromText("chleb", "1", 4)
        const page = openDetails(shell, "Naleśniki z serem")
        const products = page.recipe.products.length
        verify(products > 0)
        click(findChild(page, "addToCurrentListButton"))
        compare(shell.pageStack.depth, 2)
        compare(lists.currentListName, "Tydzień")
        compare(lists.currentItems.count, 1 + products)
        tryCompare(shell.messageHost, "shown", true)
        compare(shell.messageHost.text, "Dodano produkty z przepisu „Naleśniki z serem” do listy „Tydzień”")
        compare(shell.messageHost.actionLabel, "Cofnij")
        shell.messageHost.actionTriggered()
        compare(lists.currentItems.count, 1)
        lists.deleteList(lists.currentListIndex)
        lists.currentListIndex = 0
    }

    function test_detailsDeletion() {
        const shell = makeShell()
        addCustom("Mój przepis", ["1 jajko"], ["Inne"])
        addCustom("Drugi", ["2 jajka"], ["Inne"])
        goToTab(shell, 1)
        const page = openDetails(shell, "Mój przepis")
        verify(findChild(page, "menuButton").visible)
        for (const yes of [false, true]) {
            click(findChild(page, "menuButton"))
            const menu = page.menu
            tryCompare(menu, "opened", true)
            click(menu.itemAt(1))
            answer(yes)
            if (!yes) {
                wait(50)
                compare(shell.pageStack.depth, 2)
            }
        }
        tryCompare(shell.pageStack, "depth", 1)
        compare(book.numberOfCustomRecipes, 1)
        compare(book.recipeAt(book.count - 1).title, "Drugi")
    }

    // ---- editor ----

    function openEditor(shell) {
        const list = goToTab(shell, 1)
        click(findChild(list, "addRecipeButton"))
        tryCompare(shell.pageStack, "depth", 2)
        const page = shell.pageStack.currentItem
        compare(page.objectName, "createRecipe")
        waitForRendering(page)
        return page
    }
    function typeInto(item, text) {
        item.forceActiveFocus()
        for (const c of text)
            keyClick(c)
    }

    function test_editorSavesAtOnceWithInne() {
        const shell = makeShell()
        const page = openEditor(shell)
        compare(findChild(page, "editorTitle").text, "Stwórz przepis")
        compare(findChild(page, "stepsField").placeholderText, "Jak wykonać ?")
        verify(!findChild(findChild(page, "ingredientField0").parent, "removeField").visible)
        const expectedId = book.nextCustomId()
        click(findChild(page, "saveButton"))
        tryCompare(shell.pageStack, "depth", 1)
        const r = book.recipeAt(book.count - 1)
        compare(r.id, expectedId)
        compare(r.id, 2137069)
        compare(r.title, "")
        compare(r.products, [""])
        compare(r.steps, [])
        compare(r.categories, ["Inne"])
    }

    function test_editorIngredientsAndHint() {
        const shell = makeShell()
        const page = openEditor(shell)
        typeInto(findChild(page, "titleField"), "Pierogi")
        compare(findChild(page, "stepsField").placeholderText, "Jak wykonać Pierogi?")
        // Enter adds the next field and moves into it.
        typeInto(findChild(page, "ingredientField0"), "maka")
        keyClick(Qt.Key_Return)
        tryVerify(function () { const f = findChild(page, "ingredientField1"); return f && f.activeFocus })
        for (const c of "jajka") keyClick(c)
        keyClick(Qt.Key_Return)
        tryVerify(function () { const f = findChild(page, "ingredientField2"); return f && f.activeFocus })
        for (const c of "woda") keyClick(c)
        click(findChild(findChild(page, "ingredientField1").parent, "removeField"))
        tryCompare(page.ingredients, "count", 2)
        const second = findChild(page, "ingredientField1")
        compare(second.text, "woda")
        compare(second.placeholderText, "Składnik 2")
        compare(findChild(page, "ingredientField0").text, "maka")
        typeInto(findChild(page, "stepsField"), "Ugotuj")
        click(findChild(page, "saveButton"))
        tryCompare(shell.pageStack, "depth", 1)
        const r = book.recipeAt(book.count - 1)
        compare(r.title, "Pierogi")
        compare(r.products, ["maka", "woda"])
        compare(r.steps, ["Ugotuj"])
    }

    function test_editorCategories() {
        const shell = makeShell()
        const page = openEditor(shell)
        const input = page.categoryInput
        const field = findChild(page, "categoryField")
        typeInto(field, "Zupy,")
        compare(input.chosen, ["Zupy"])
        compare(field.text, "")
        typeInto(field, ",")
        compare(input.chosen, ["Zupy"])
        compare(field.text, ",")
        for (const c of "Zupy") keyClick(c)
        keyClick(Qt.Key_Return)
        compare(input.chosen, ["Zupy", ",Zupy"])
        compare(field.text, "")
        // A paste takes the part before the first comma; the rest goes.
        field.insert(0, "Obiady,Wege,Inne")
        compare(input.chosen, ["Zupy", ",Zupy", "Obiady"])
        compare(field.text, "")
        typeInto(field, "Zupy ")
        keyClick(Qt.Key_Return)
        compare(input.chosen, ["Zupy", ",Zupy", "Obiady", "Zupy "])
        // Suggestions: all categories not chosen; then those containing "zu" in any case.
        field.forceActiveFocus()
        compare(input.getTagOptions(""), book.allCategories.filter(function (n) { return n !== "Zupy" }))
        compare(input.getTagOptions("ZU"), [])
        input.removeTag("Zupy")
        compare(input.getTagOptions("zU"), ["Zupy"])
        const suggestion = findChild(page, "suggestions")
        for (const c of "zu") keyClick(c)
        tryVerify(function () { return suggestion.visible })
        click(findChild(suggestion, "suggestion_Zupy"))
        compare(input.chosen, [",Zupy", "Obiady", "Zupy ", "Zupy"])
        click(findChild(findChild(page, "tag_Obiady"), "removeTag"))
        compare(input.chosen, [",Zupy", "Zupy ", "Zupy"])
        click(findChild(page, "saveButton"))
        tryCompare(shell.pageStack, "depth", 1)
        compare(book.recipeAt(book.count - 1).categories, [",Zupy", "Zupy ", "Zupy"])
    }

    function test_exitQuestion_data() {
        return [ { tag: "new", editing: false }, { tag: "editing", editing: true } ]
    }
    function test_exitQuestion(data) {
        const shell = makeShell()
        let page
        if (data.editing) {
            const index = addCustom("Ciasto", ["mąka", "jajka"], ["Ciasta", "Inne"])
            const list = goToTab(shell, 1)
            const row = rowOf(list, "Ciasto")
            click(findChild(row, "menuButton"))
            const menu = findChild(row, "recipeRow").menu
            tryCompare(menu, "opened", true)
            click(menu.itemAt(0))
            tryCompare(shell.pageStack, "depth", 2)
            page = shell.pageStack.currentItem
            waitForRendering(page)
            compare(findChild(page, "editorTitle").text, "Edytuj przepis")
            compare(page.categoryInput.chosen, ["Ciasta"])
            compare(findChild(page, "ingredientField1").text, "jajka")
            typeInto(findChild(page, "ingredientField1"), "XX")
        } else {
            page = openEditor(shell)
        }
        for (const yes of [false, true]) {
            findChild(page, "backButton").clicked()
            const dialog = answer(yes)
            compare(dialog.title, "Czy chcesz wyjść?")
            compare(dialog.text, data.editing ? "Zmiany nie zostaną zapisane!"
                                              : "Przepis nie zostanie zapisany!")
            if (!yes) compare(shell.pageStack.depth, 2)
        }
        tryCompare(shell.pageStack, "depth", 1)
        if (data.editing) {
            const r = book.recipeAt(book.count - 1)
            compare(r.products, ["mąka", "jajka"])
            compare(r.categories, ["Ciasta", "Inne"])
        } else {
            compare(book.numberOfCustomRecipes, 0)
        }
    }

    function test_editKeepsIdPlaceAndDropsInne() {
        const shell = makeShell()
        addCustom("A", ["x"], ["Ciasta", "Inne"])
        const index = addCustom("B", ["y"], ["Inne"])
        const id = book.recipeAt(index).id
        book.toggleFavorites(index)
        goToTab(shell, 1)
        const details = openDetails(shell, "B")
        click(findChild(details, "menuButton"))
        const menu = details.menu
        tryCompare(menu, "opened", true)
        click(menu.itemAt(0))
        tryCompare(shell.pageStack, "depth", 3)
        const page = shell.pageStack.currentItem
        compare(page.categoryInput.chosen, [])
        typeInto(findChild(page, "titleField"), "2")
        click(findChild(page, "saveButton"))
        tryCompare(shell.pageStack, "depth", 2)
        compare(findChild(details, "detailsTitle").text, "B2")
        const r = book.recipeAt(index)
        compare(r.id, id)
        compare(r.categories, ["Inne"])
        verify(r.isFavorite)
    }

    // ---- keyboard and the row menu ----

    function activeFocusItem() { return testCase.Window.activeFocusItem }
    // The row that has the keyboard focus, with its ring showing.
    function focusedRow() {
        const item = activeFocusItem()
        verify(item && item.objectName === "recipeRow",
               "the focus is on " + (item ? item.objectName || String(item) : "nothing"))
        verify(item.visualFocus, "the row shows its focus ring")
        verify(findChild(item, "focusRing").visible)
        return item
    }

    // Each row: where the focus starts, the keys pressed, and what must follow.
    function test_keys_data() {
        return [
            { tag: "Ctrl+F focuses the search", start: "elsewhere",
              keys: [[Qt.Key_F, Qt.ControlModifier]], expect: "search" },
            { tag: "Down from the search goes to the first row", start: "search",
              keys: [[Qt.Key_Down]], expect: "row", row: 0 },
            { tag: "Down and Up move between rows", start: "row",
              keys: [[Qt.Key_Down], [Qt.Key_Down], [Qt.Key_Up]], expect: "row", row: 1 },
            { tag: "Up on the first row stays there", start: "row",
              keys: [[Qt.Key_Up]], expect: "row", row: 0 },
            { tag: "Down then Enter opens the second recipe", start: "row",
              keys: [[Qt.Key_Down], [Qt.Key_Return]], expect: "details", row: 1 },
            { tag: "Space opens the recipe", start: "row",
              keys: [[Qt.Key_Space]], expect: "details", row: 0 },
            { tag: "Ctrl+L in the details makes the list", start: "details",
              keys: [[Qt.Key_L, Qt.ControlModifier]], expect: "list made" },
            { tag: "Esc closes the details, the row keeps the focus", start: "details",
              keys: [[Qt.Key_Escape]], expect: "row", row: 0 },
            { tag: "Esc on the editor asks before leaving", start: "editor",
              keys: [[Qt.Key_Escape]], expect: "exit question" },
            { tag: "Menu key opens the row's menu", start: "row",
              keys: [[Qt.Key_Menu]], expect: "menu" },
            { tag: "Shift+F10 opens the row's menu", start: "row",
              keys: [[Qt.Key_F10, Qt.ShiftModifier]], expect: "menu" },
            { tag: "Esc closes the row's menu, the row keeps the focus", start: "row",
              keys: [[Qt.Key_Down], [Qt.Key_Menu], [Qt.Key_Escape]], expect: "row", row: 1 },
            { tag: "settings page and back: the row keeps the focus", start: "row", width: 600,
              keys: [[Qt.Key_Down], [Qt.Key_Comma, Qt.ControlModifier], [Qt.Key_Escape]],
              expect: "row", row: 1 },
            { tag: "side sheet and back: the row keeps the focus", start: "row",
              keys: [[Qt.Key_Down], [Qt.Key_Comma, Qt.ControlModifier], [Qt.Key_Escape]],
              expect: "row", row: 1 },
            { tag: "Tab goes from the row to its buttons", start: "row",
              keys: [[Qt.Key_Tab]], expect: "make-list button" },
        ]
    }
    function test_keys(data) {
        const shell = makeShell(data.width || 1000)
        const list = listOf(shell)
        const field = findChild(shell.sectionScreen, "recipesSearch")
        const lists = GroceryListModel
        const listsBefore = lists.count
        const first = list.entries.get(0)
        if (data.start === "elsewhere") {
            shell.forceActiveFocus()
        } else if (data.start === "editor") {
            goToTab(shell, 1)
            click(findChild(shell.sectionScreen.list, "addRecipeButton"))
            tryCompare(shell.pageStack, "depth", 2)
            tryCompare(shell.pageStack, "busy", false)
            // The editor has the focus: Esc reaches it at once.
            verify(activeFocusItem() && (activeFocusItem() === shell.pageStack.currentItem
                   || shell.pageStack.currentItem.activeFocus))
        } else {
            field.forceActiveFocus(Qt.TabFocusReason)
            if (data.start !== "search") {
                keyClick(Qt.Key_Down)
                compare(focusedRow().row, 0)
            }
            if (data.start === "details") {
                keyClick(Qt.Key_Return)
                tryCompare(shell.pageStack, "depth", 2)
                tryCompare(shell.pageStack, "busy", false)
                verify(shell.pageStack.currentItem.activeFocus, "the details page has the focus")
            }
        }
        for (const k of data.keys) {
            keyClick(k[0], k[1] || Qt.NoModifier)
            // Pages slide, the side sheet slides, a menu fades: each in its own time.
            tryCompare(shell.pageStack, "busy", false)
            tryVerify(function () { return !shell.sideSheet || shell.sideSheet.opened })
            tryVerify(function () { return !list || !list.rowMenu || !list.rowMenu.visible
                                           || list.rowMenu.opened })
        }
        switch (data.expect) {
        case "search":
            verify(field.activeFocus)
            break
        case "row":
            tryCompare(shell.pageStack, "depth", 1)
            tryVerify(function () { return activeFocusItem() && activeFocusItem().objectName === "recipeRow" })
            compare(focusedRow().row, data.row)
            compare(focusedRow().title, list.entries.get(data.row).title)
            break
        case "details":
            tryCompare(shell.pageStack, "depth", 2)
            compare(shell.pageStack.currentItem.objectName, "recipeDetails")
            compare(shell.pageStack.currentItem.index, list.entries.get(data.row).recipeIndex)
            break
        case "list made":
            tryCompare(shell.pageStack, "depth", 1)
            compare(shell.currentTab, 1)
            compare(lists.count, listsBefore + 1)
            compare(lists.currentListName, first.title)
            break
        case "exit question": {
            const asked = answer(true)
            compare(asked.title, "Czy chcesz wyjść?")
            tryCompare(shell.pageStack, "depth", 1)
            break
        }
        case "menu":
            tryCompare(list.rowMenu, "opened", true)
            compare(list.rowMenu.recipeIndex, first.recipeIndex)
            list.rowMenu.close()
            break
        case "make-list button":
            compare(activeFocusItem().objectName, "makeListButton")
            verify(activeFocusItem().visualFocus)
            break
        }
    }

    // The row menu: each entry and what it does to the models. "Edytuj" and "Usuń" are
    // offered for own recipes only, wherever they are listed.
    function test_rowMenu_data() {
        return [
            { tag: "Utwórz listę", entry: "makeListEntry", text: "Utwórz listę" },
            { tag: "Dodaj do ulubionych", entry: "favoriteEntry", text: "Dodaj do ulubionych" },
            { tag: "Usuń z ulubionych", entry: "favoriteEntry", favorite: true,
              text: "Usuń z ulubionych" },
            { tag: "Edytuj", entry: "editEntry", custom: true, text: "Edytuj" },
            { tag: "Usuń, answered Nie", entry: "removeEntry", custom: true, text: "Usuń" },
            { tag: "Usuń, answered Tak", entry: "removeEntry", custom: true, yes: true,
              text: "Usuń" },
            { tag: "own recipe on the favourites tab", entry: "editEntry", custom: true,
              favorite: true, tab: 2, text: "Edytuj" },
        ]
    }
    function test_rowMenu(data) {
        const shell = makeShell(1000)
        const lists = GroceryListModel
        const listsBefore = lists.count
        const title = data.custom ? "Mój bigos" : "Bigos"
        const index = data.custom ? addCustom(title, ["kapusta"], ["Obiady"])
                                  : rowOf(listOf(shell), title).recipeIndex
        if (data.favorite)
            book.toggleFavorites(index)
        const list = data.tab !== undefined ? goToTab(shell, data.tab)
                                            : data.custom ? goToTab(shell, 1) : listOf(shell)
        const row = rowOf(list, title)
        // A right-click on the row.
        mouseClick(row, 40, row.height / 2, Qt.RightButton)
        const menu = list.rowMenu
        tryCompare(menu, "opened", true)
        compare(menu.recipeIndex, index)
        const entries = ["makeListEntry", "favoriteEntry", "editEntry", "removeEntry"]
        compare(menu.itemAt(2).visible, !!data.custom, "Edytuj")
        compare(menu.itemAt(3).visible, !!data.custom, "Usuń")
        const entry = menu.itemAt(entries.indexOf(data.entry))
        compare(entry.objectName, data.entry)
        verify(entry.visible)
        compare(entry.text, data.text)
        const id = book.recipeAt(index).id
        mouseClick(entry)
        switch (data.entry) {
        case "makeListEntry":
            compare(shell.currentTab, 1)
            compare(lists.count, listsBefore + 1)
            compare(lists.currentListName, title)
            break
        case "favoriteEntry":
            compare(book.recipeAt(index).isFavorite, !data.favorite)
            break
        case "editEntry":
            tryCompare(shell.pageStack, "depth", 2)
            compare(shell.pageStack.currentItem.objectName, "createRecipe")
            compare(shell.pageStack.currentItem.recipePosition, index)
            break
        case "removeEntry": {
            const asked = answer(!!data.yes)
            compare(asked.title, "Usunąć ten przepis?")
            compare(book.positionOf(id) >= 0, !data.yes)
            break
        }
        }
    }
}
