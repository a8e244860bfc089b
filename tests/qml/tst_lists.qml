import QtQuick
import QtTest
import QtQuick.Controls.Material
import Pantrelo

// The shopping-list screen: rows, the add and edit flows with every way of closing the item
// dialog, reordering by the handle, deleting with undo, and the keyboard.
TestCase {
    id: testCase
    name: "GroceryLists"
    width: 800
    height: 700
    when: windowShown
    visible: true

    readonly property var model: GroceryListModel

    Component {
        id: screenComponent
        GroceryLists {}
    }
    MessageHost {
        id: messageHost
        anchors.bottom: parent.bottom
        width: 400
    }

    // No list at all, or one list "Zakupy" holding `items` ([name, quantity, unit, checked]).
    function reset(items) {
        while (model.count > 0)
            model.deleteList(0)
        model.currentListIndex = 0
        messageHost.hide()
        // Grouped, in the shop's default order of sections, once the word forms are in.
        tryVerify(function () { return model.productsReady }, 10000)
        model.grouped = true
        for (let i = 0; i < 15; ++i)
            model.moveSectionTo(i, i)
        if (items === undefined)
            return
        model.newList("Zakupy")
        for (const it of items) {
            verify(model.addItemFromText(it[0], it[1], it[2]))
            if (it[3])
                model.setItemChecked(model.currentItems.count - 1, true)
        }
    }
    function makeScreen() {
        const screen = createTemporaryObject(screenComponent, testCase,
                                             { width: 600, height: 600 })
        verify(screen)
        waitForRendering(screen)
        return screen
    }
    function row(screen, j) {
        waitForItemPolished(screen.itemsView)
        const r = findChild(screen.itemsView, "itemRow" + j)
        verify(r, "row " + j)
        return r
    }
    function rowText(screen, j) {
        const r = row(screen, j)
        return [findChild(r, "itemName").text, findChild(r, "itemQuantity").text,
                findChild(r, "itemUnit").text, findChild(r, "itemCheckBox").checked]
    }
    function names(screen) {
        const out = []
        for (let j = 0; j < screen.itemsView.count; ++j)
            out.push(findChild(row(screen, j), "itemName").text)
        return out.join(",")
    }
    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }
    function openedDialog() {
        const dialog = Dialogs.lastOpened
        verify(dialog)
        tryCompare(dialog, "opened", true)
        return dialog
    }
    function waitClosed(screen) {
        tryVerify(function () { return screen.itemDialog === null }, 3000)
        wait(0)
    }
    function openMenu(screen, j) {
        mouseClick(findChild(row(screen, j), "itemMenuButton"))
        const menu = findChild(row(screen, j), "itemMenu")
        tryCompare(menu, "opened", true)
        return menu
    }
    // Ways of closing the item dialog.
    function close(dialog, way) {
        if (way === "confirm")
            mouseClick(findChild(dialog.footer, "confirmButton"))
        else if (way === "cancel")
            mouseClick(findChild(dialog.footer, "cancelButton"))
        else if (way === "beside")
            mouseClick(testCase, 5, 5)
        else
            keyClick(Qt.Key_Escape)
    }

    function test_firstStartCreatesNowaLista() {
        reset()
        const screen = makeScreen()
        compare(model.count, 1)
        compare(model.currentListName, "Nowa Lista")
        compare(model.currentListIndex, 0)
        compare(findChild(screen, "emptyText").text, "Brak produktów na liście")
        verify(String(findChild(screen, "emptyImage").source).indexOf("assets/empty.png") >= 0)
        compare(screen.itemsView.visible, false)
        // No top bar outside the narrow layout.
        compare(findChild(screen, "mobileTopBar"), null)
    }

    function test_rowsShowTheItems() {
        reset([["2 jajka", "-1", 4, false], ["mąka", "500", 0, true], ["woda", "2", 3, false]])
        const screen = makeScreen()
        compare(screen.itemsView.count, 3)
        // No amount (-1 stored): no figure.
        compare(rowText(screen, 0), ["2 jajka", "", "", false])
        verify(!findChild(row(screen, 0), "itemQuantity").visible)
        compare(rowText(screen, 1), ["mąka", "500 ", "g", true])
        compare(rowText(screen, 2), ["woda", "2 ", "l", false])
        compare(findChild(row(screen, 0), "itemName").font.strikeout, false)
        compare(findChild(row(screen, 1), "itemName").font.strikeout, true)
        compare(findChild(screen, "emptyText"), null)
    }

    function test_tickingStrikesTheNameThrough() {
        reset([["chleb", "1", 4, false]])
        const screen = makeScreen()
        const box = findChild(row(screen, 0), "itemCheckBox")
        mouseClick(box)
        verify(model.itemChecked(0))
        compare(findChild(row(screen, 0), "itemName").font.strikeout, true)
        mouseClick(box)
        verify(!model.itemChecked(0))
        compare(findChild(row(screen, 0), "itemName").font.strikeout, false)
        // The box still follows the item when it changes elsewhere.
        model.setItemChecked(0, true)
        compare(box.checked, true)
    }

    function test_itemDialogLayout() {
        reset([])
        const screen = makeScreen()
        mouseClick(findChild(screen, "addButton"))
        const dialog = openedDialog()
        compare(dialog.title, "Wpisz nazwę produktu")
        tryCompare(dialog.nameField, "activeFocus", true)
        compare(dialog.nameField.text, "")
        compare(dialog.nameField.placeholderText, "")
        compare(dialog.quantityField.placeholderText, "1")
        compare(dialog.unitBox.model, ["g", "kg", "ml", "l", "szt."])
        compare(dialog.unitBox.displayText, "szt.")
        // Shares 4 : 1 : 3 with gaps of 2.
        const q = dialog.quantityField.width
        fuzzyCompare(dialog.nameField.width, 4 * q, 0.5)
        fuzzyCompare(dialog.unitBox.width, 3 * q, 0.5)
        fuzzyCompare(dialog.quantityField.x - dialog.nameField.width, 2, 0.5)
        const cancel = findChild(dialog.footer, "cancelButton")
        const confirm = findChild(dialog.footer, "confirmButton")
        compare(cancel.text, "Anuluj")
        compare(confirm.text, "Potwierdź")
        verify(cancel.mapToItem(null, 0, 0).x < confirm.mapToItem(null, 0, 0).x)
        // Enter moves from the name to the quantity, then only takes the focus away.
        keyClick(Qt.Key_Return)
        tryCompare(dialog.quantityField, "activeFocus", true)
        keyClick(Qt.Key_Return)
        compare(dialog.quantityField.activeFocus, false)
        compare(dialog.nameField.activeFocus, false)
        compare(dialog.opened, true)
        close(dialog, "cancel")
        waitClosed(screen)
        compare(model.currentItems.count, 0)
    }

    function test_addFlow_data() {
        return [
            { tag: "empty quantity is 1", name: "mleko", quantity: "", unit: 3, way: "confirm",
              row: ["mleko", "1 ", "l", false] },
            { tag: "negative", name: "ser", quantity: "-3", unit: 1, way: "confirm",
              row: ["ser", "-3 ", "kg", false] },
            { tag: "blanks around the quantity", name: "ryz", quantity: " 12 ", unit: 0,
              way: "confirm", row: ["ryz", "12 ", "g", false] },
            { tag: "name kept as typed", name: " a b ", quantity: "0", unit: 4, way: "confirm",
              row: [" a b ", "0 ", "szt.", false] },
            { tag: "largest 64-bit", name: "x", quantity: "9223372036854775807", unit: 4,
              way: "confirm", row: ["x", "9223372036854775807 ", "szt.", false] },
            { tag: "smallest 64-bit", name: "x", quantity: "-9223372036854775808", unit: 4,
              way: "confirm", row: ["x", "-9223372036854775808 ", "szt.", false] },
            { tag: "beside after a name", name: "jablka", quantity: "6", unit: 4, way: "beside",
              row: ["jablka", "6 ", "szt.", false] },
            { tag: "Esc after a name: like Anuluj", name: "gruszki", quantity: "", unit: 4,
              way: "escape", row: null },
            { tag: "letters", name: "mleko", quantity: "abc", unit: 4, way: "confirm", row: null },
            { tag: "fraction", name: "mleko", quantity: "1.5", unit: 4, way: "confirm", row: null },
            { tag: "beyond 64 bits", name: "mleko", quantity: "9223372036854775808", unit: 4,
              way: "confirm", row: null },
            { tag: "far beyond 64 bits", name: "mleko", quantity: "-99999999999999999999", unit: 4,
              way: "beside", row: null },
            { tag: "blank quantity", name: "mleko", quantity: " ", unit: 4, way: "confirm", row: null },
            { tag: "empty name", name: "", quantity: "5", unit: 4, way: "confirm", row: null },
            { tag: "empty name, beside", name: "", quantity: "", unit: 4, way: "beside", row: null },
            { tag: "Anuluj", name: "mleko", quantity: "2", unit: 4, way: "cancel", row: null },
        ]
    }
    function test_addFlow(data) {
        reset([["chleb", "1", 4, false]])
        const screen = makeScreen()
        mouseClick(findChild(screen, "addButton"))
        const dialog = openedDialog()
        tryCompare(dialog.nameField, "activeFocus", true)
        typeText(data.name)
        keyClick(Qt.Key_Return)
        tryCompare(dialog.quantityField, "activeFocus", true)
        typeText(data.quantity)
        dialog.unitBox.currentIndex = data.unit
        close(dialog, data.way)
        waitClosed(screen)
        if (data.row === null) {
            compare(screen.itemsView.count, 1)
            compare(names(screen), "chleb")
        } else {
            compare(screen.itemsView.count, 2)
            compare(rowText(screen, 1), data.row)
            compare(rowText(screen, 0), ["chleb", "1 ", "szt.", false])
        }
    }

    // Quick add: typing part of a name used before offers it; Down and Enter take it with
    // the quantity and unit it had last.
    function test_quickAddPicksWithTheKeyboard() {
        reset([["żółty ser", "200", 0, false], ["mleko", "2", 3, false]])
        const screen = makeScreen()
        mouseClick(findChild(screen, "addButton"))
        const dialog = openedDialog()
        tryCompare(dialog.nameField, "activeFocus", true)
        typeText("zo")
        tryCompare(dialog.suggestions, "count", 1)
        const popup = findChild(dialog, "suggestionPopup")
        tryCompare(popup, "visible", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(dialog.nameField.text, "żółty ser")
        compare(dialog.quantityField.text, "200")
        compare(dialog.unitBox.currentIndex, 0)
        tryCompare(dialog.quantityField, "activeFocus", true)
        tryCompare(popup, "visible", false)
        close(dialog, "confirm")
        waitClosed(screen)
        // One row per product: the second cheese joins the first, with "Cofnij".
        compare(screen.itemsView.count, 2)
        compare(rowText(screen, 0), ["żółty ser", "400 ", "g", false])
        tryCompare(messageHost, "shown", true)
        compare(messageHost.text, "Połączono z produktem „żółty ser” na liście")
        compare(messageHost.actionLabel, "Cofnij")
        mouseClick(findChild(messageHost, "messageAction"))
        compare(rowText(screen, 0), ["żółty ser", "200 ", "g", false])
    }

    // The unit chosen from the drop-down takes effect.
    function test_unitChosenFromTheDropDown() {
        reset([])
        const screen = makeScreen()
        mouseClick(findChild(screen, "addButton"))
        const dialog = openedDialog()
        typeText("maka")
        mouseClick(dialog.unitBox)
        tryCompare(dialog.unitBox.popup, "opened", true)
        dialog.unitBox.popup.contentItem.positionViewAtIndex(1, 0)
        const entry = dialog.unitBox.popup.contentItem.itemAtIndex(1)
        verify(entry)
        mouseClick(entry)
        tryCompare(dialog.unitBox.popup, "visible", false)
        compare(dialog.unitBox.displayText, "kg")
        close(dialog, "confirm")
        waitClosed(screen)
        compare(rowText(screen, 0), ["maka", "1 ", "kg", false])
    }

    function test_editFlow_data() {
        return [
            { tag: "confirmed: comes back unchecked", type: "ki", quantity: "4", way: "confirm",
              row: ["jajkaki", "104 ", "szt.", false] },
            { tag: "beside: takes place", type: "", quantity: "", way: "beside",
              row: ["jajka", "10 ", "szt.", false] },
            { tag: "Anuluj: unchanged", type: "x", quantity: "", way: "cancel",
              row: ["jajka", "10 ", "szt.", true] },
            { tag: "Esc: unchanged", type: "x", quantity: "5", way: "escape",
              row: ["jajka", "10 ", "szt.", true] },
            { tag: "not a number: unchanged", type: "", quantity: "a", way: "confirm",
              row: ["jajka", "10 ", "szt.", true] },
        ]
    }
    function test_editFlow(data) {
        reset([["chleb", "1", 4, false], ["jajka", "10", 4, true]])
        const screen = makeScreen()
        const menu = openMenu(screen, 1)
        const editEntry = findChild(menu, "editItem")
        compare(editEntry.text, "Edytuj")
        mouseClick(editEntry)
        const dialog = openedDialog()
        compare(dialog.title, "Edytuj produkt")
        compare(dialog.nameField.text, "jajka")
        compare(dialog.quantityField.text, "10")
        compare(dialog.unitBox.displayText, "szt.")
        tryCompare(dialog.nameField, "activeFocus", true)
        dialog.nameField.cursorPosition = dialog.nameField.text.length
        typeText(data.type)
        dialog.quantityField.cursorPosition = dialog.quantityField.text.length
        dialog.quantityField.forceActiveFocus()
        typeText(data.quantity)
        close(dialog, data.way)
        waitClosed(screen)
        compare(screen.itemsView.count, 2)
        compare(rowText(screen, 1), data.row)
        compare(model.itemChecked(1), data.row[3])
        compare(rowText(screen, 0), ["chleb", "1 ", "szt.", false])
    }

    // An edit whose item went away meanwhile changes nothing.
    function test_editOfAGoneItemIsDropped() {
        reset([["a", "1", 4, false], ["b", "1", 4, false]])
        const screen = makeScreen()
        screen.editFlow(1, { name: "b", quantityText: "1", unit: 4 })
        const dialog = openedDialog()
        model.deleteItem(1, model.currentListIndex)
        close(dialog, "confirm")
        waitClosed(screen)
        compare(names(screen), "a")
    }

    function test_deleteWithUndo() {
        reset([["a", "1", 4, false], ["b", "2", 0, true], ["c", "3", 4, false]])
        const screen = makeScreen()
        const menu = openMenu(screen, 1)
        const deleteEntry = findChild(menu, "deleteItem")
        compare(deleteEntry.text, "Usuń")
        compare(String(deleteEntry.Material.foreground), "#f44336")
        mouseClick(deleteEntry)
        compare(names(screen), "a,c")
        // The menu has gone with its row once the message is fully shown.
        tryCompare(messageHost, "opacity", 1)
        tryCompare(messageHost, "shown", true)
        compare(messageHost.actionLabel, "Cofnij")
        mouseClick(findChild(messageHost, "messageAction"))
        compare(names(screen), "a,b,c")
        compare(rowText(screen, 1), ["b", "2 ", "g", true])
        tryCompare(messageHost, "shown", false)
    }

    function test_keyboard() {
        reset([["a", "1", 4, false], ["b", "1", 4, false]])
        const screen = makeScreen()
        // Delete removes the row that has the focus, with the undo message.
        mouseClick(row(screen, 0), 200, 28)
        compare(screen.itemsView.currentIndex, 0)
        keyClick(Qt.Key_Down)
        compare(screen.itemsView.currentIndex, 1)
        keyClick(Qt.Key_Delete)
        compare(names(screen), "a")
        tryCompare(messageHost, "shown", true)
        compare(messageHost.actionLabel, "Cofnij")
        // Ctrl+N opens the add dialog, where Enter moves on to the quantity.
        keyClick(Qt.Key_N, Qt.ControlModifier)
        const dialog = openedDialog()
        compare(dialog.title, "Wpisz nazwę produktu")
        tryCompare(dialog.nameField, "activeFocus", true)
        typeText("sok")
        keyClick(Qt.Key_Return)
        tryCompare(dialog.quantityField, "activeFocus", true)
        typeText("2")
        close(dialog, "confirm")
        waitClosed(screen)
        // Grouped, the drink stands in its section before the unknown "a".
        compare(names(screen), "sok,a")
    }

    // Drags row `from` by its handle so that its centre lands `rows` rows further. The
    // pointer is placed relative to the list, which stays put while the row moves.
    function drag(screen, from, rows) {
        const view = screen.itemsView
        const handle = findChild(row(screen, from), "dragHandle")
        const start = handle.mapToItem(view, handle.width / 2, handle.height / 2)
        mousePress(view, start.x, start.y)
        const steps = 8
        for (let i = 1; i <= steps; ++i)
            mouseMove(view, start.x, start.y + rows * screen.rowHeight * i / steps)
        mouseRelease(view, start.x, start.y + rows * screen.rowHeight)
    }

    function test_reorderByDragging_data() {
        return [
            { tag: "first below the third", from: 0, rows: 2.3, order: "b,c,a" },
            { tag: "first between second and third", from: 0, rows: 1.2, order: "b,a,c" },
            { tag: "third to the top", from: 2, rows: -2.2, order: "c,a,b" },
            { tag: "beyond the end", from: 1, rows: 5, order: "a,c,b" },
            { tag: "a little: stays", from: 1, rows: 0.3, order: "a,b,c" },
        ]
    }
    function test_reorderByDragging(data) {
        reset([["a", "1", 4, false], ["b", "2", 4, true], ["c", "3", 4, false]])
        const screen = makeScreen()
        drag(screen, data.from, data.rows)
        tryCompare(screen.itemsView, "moving", false)
        compare(names(screen), data.order)
        // Written back at once, and the checked mark travels with its item.
        const position = data.order.split(",").indexOf("b")
        compare(model.itemChecked(position), true)
        compare(findChild(row(screen, position), "rowContent").y, 0)
    }

    // ---- shop sections ----

    // The section headers shown above the rows, top to bottom.
    function headers(screen) {
        const view = screen.itemsView
        waitForItemPolished(view)
        const found = []
        for (let j = 0; j < view.count; ++j) {
            const header = findChild(row(screen, j), "sectionHeader" + model.currentItems.sectionIdAt(j))
            if (header && header.visible && header.height > 0)
                found.push(findChild(header, "sectionTitle").text)
        }
        return found.join(",")
    }

    function test_groupedBySectionInTheShopsOrder() {
        reset([["chleb", "1", 4, false], ["ziemniaki", "2", 1, false], ["mleko", "1", 3, false],
               ["śrubki", "10", 4, false], ["jabłka", "1", 1, true]])
        const screen = makeScreen()
        tryCompare(screen.itemsView, "count", 5)
        compare(names(screen), "ziemniaki,jabłka,chleb,mleko,śrubki")
        compare(headers(screen), "Warzywa i owoce,Pieczywo,Nabiał i jajka,Inne")
        // The header stands above its first row.
        const first = row(screen, 0)
        const header = findChild(first, "sectionHeader0")
        verify(header)
        const content = findChild(first, "rowContent")
        verify(header.mapToItem(first, 0, 0).y + header.height <= content.mapToItem(first, 0, 0).y + 1)
        // Only a section's first row carries the header.
        const below = findChild(row(screen, 1), "sectionHeader0")
        verify(below === null || !below.visible)
        // Off: exactly the list's order, no headers.
        model.grouped = false
        tryCompare(screen.itemsView, "count", 5)
        waitForItemPolished(screen.itemsView)
        compare(names(screen), "chleb,ziemniaki,mleko,śrubki,jabłka")
        compare(headers(screen), "")
        model.grouped = true
        compare(names(screen), "ziemniaki,jabłka,chleb,mleko,śrubki")
    }

    // "Grupuj według działów" in the list's menu.
    function test_groupingEntryInTheListsMenu() {
        reset([["chleb", "1", 4, false], ["ziemniaki", "2", 1, false]])
        const screen = createTemporaryObject(screenComponent, testCase,
                                             { width: 600, height: 600, narrow: true })
        waitForRendering(screen)
        mouseClick(findChild(screen, "shareMenuButton"))
        const menu = findChild(screen, "shareMenu")
        tryCompare(menu, "opened", true)
        const entry = findChild(menu.contentItem, "groupBySectionEntry")
        compare(entry.text, "Grupuj według działów")
        verify(entry.checked)
        mouseClick(entry)
        compare(model.grouped, false)
        compare(names(screen), "chleb,ziemniaki")
    }

    // "Przenieś do działu…" moves the item, and its product goes there from then on.
    function test_moveToSectionIsRemembered() {
        reset([["rzodkiewka", "2", 4, false], ["kapary", "1", 4, false]])
        const screen = makeScreen()
        compare(names(screen), "rzodkiewka,kapary")
        const menu = openMenu(screen, 0)
        const entry = findChild(menu.contentItem, "moveToSectionItem")
        compare(entry.text, "Przenieś do działu…")
        mouseClick(entry)
        const sections = findChild(screen, "sectionMenu")
        tryCompare(sections, "opened", true)
        compare(sections.count, 15)
        compare(sections.itemAt(0).text, "Warzywa i owoce")
        verify(sections.itemAt(0).checked)
        compare(sections.itemAt(14).text, "Inne")
        const sweets = sections.itemAt(10)
        compare(sweets.text, "Słodycze i przekąski")
        mouseClick(sweets)
        tryCompare(sections, "opened", false)
        compare(names(screen), "kapary,rzodkiewka")
        compare(headers(screen), "Konserwy i słoiki,Słodycze i przekąski")
        // The focus is on the moved row.
        compare(screen.itemsView.currentIndex, 1)
        // Another form of the product goes there too, and joins its row.
        verify(model.addItemFromText("rzodkiewki", "1", 4))
        compare(names(screen), "kapary,rzodkiewka")
        compare(model.currentItems.count, 2)
        compare(rowText(screen, 1), ["rzodkiewka", "3 ", "szt.", false])
    }

    // Alt+Up/Alt+Down on a header moves its section; Up on a section's first row reaches
    // the header, Down goes back to the row; the order is kept.
    function test_sectionsReorderedByKeyboard() {
        reset([["chleb", "1", 4, false], ["ziemniaki", "2", 1, false], ["mleko", "1", 3, false]])
        const screen = makeScreen()
        compare(names(screen), "ziemniaki,chleb,mleko")
        mouseClick(row(screen, 2), 200, 28)
        compare(screen.itemsView.currentIndex, 2)
        keyClick(Qt.Key_Up)
        const header = findChild(screen.itemsView, "sectionHeader2")
        verify(header)
        tryCompare(header, "activeFocus", true)
        keyClick(Qt.Key_Up, Qt.AltModifier)
        compare(model.sections[1].name, "Nabiał i jajka")
        compare(names(screen), "ziemniaki,mleko,chleb")
        keyClick(Qt.Key_Up, Qt.AltModifier)
        compare(model.sections[0].name, "Nabiał i jajka")
        tryCompare(screen.itemsView, "moving", false)
        compare(names(screen), "mleko,ziemniaki,chleb")
        compare(headers(screen), "Nabiał i jajka,Warzywa i owoce,Pieczywo")
        tryVerify(function () { return findChild(screen.itemsView, "sectionHeader2").activeFocus })
        keyClick(Qt.Key_Down, Qt.AltModifier)
        compare(model.sections[1].name, "Nabiał i jajka")
        tryVerify(function () { return names(screen) === "ziemniaki,mleko,chleb" }, 2000, names(screen))
        tryVerify(function () { return findChild(screen.itemsView, "sectionHeader2").activeFocus })
        keyClick(Qt.Key_Down)
        verify(screen.itemsView.activeFocus)
        compare(screen.itemsView.currentIndex, 1)
        // Alt+Up on a row keeps it in its section.
        keyClick(Qt.Key_Up, Qt.AltModifier)
        compare(names(screen), "ziemniaki,mleko,chleb")
    }

    // A section header dragged by its handle below the next section swaps them.
    function test_sectionDraggedByItsHeader() {
        reset([["chleb", "1", 4, false], ["ziemniaki", "2", 1, false]])
        const screen = makeScreen()
        compare(names(screen), "ziemniaki,chleb")
        const view = screen.itemsView
        const header = findChild(view, "sectionHeader0")
        const handle = findChild(header, "sectionDragHandle")
        const start = handle.mapToItem(view, handle.width / 2, handle.height / 2)
        mousePress(view, start.x, start.y)
        const distance = screen.headerHeight + screen.rowHeight + 20
        for (let i = 1; i <= 8; ++i)
            mouseMove(view, start.x, start.y + distance * i / 8)
        mouseRelease(view, start.x, start.y + distance)
        compare(model.sections[0].name, "Pieczywo")
        compare(model.sections[1].name, "Warzywa i owoce")
        tryCompare(view, "moving", false)
        compare(names(screen), "chleb,ziemniaki")
    }

    // On a long list the last row's check box can be scrolled clear of the add button.
    function test_roomBelowTheLastRow() {
        const items = []
        for (let i = 0; i < 20; ++i)
            items.push(["produkt " + i, "1", 4, false])
        reset(items)
        const screen = makeScreen()
        const view = screen.itemsView
        view.positionViewAtEnd()
        view.contentY = view.contentHeight - view.height + view.bottomMargin + view.originY
        waitForRendering(view)
        const last = row(screen, view.count - 1)
        const box = findChild(last, "itemCheckBox")
        const button = findChild(screen, "addButton")
        const b = box.mapToItem(screen, 0, 0)
        const a = button.mapToItem(screen, 0, 0)
        verify(b.y + box.height <= a.y, "check box " + (b.y + box.height) + " above button " + a.y)
        mouseClick(box)
        verify(model.itemChecked(model.currentItems.itemIndexAt(view.count - 1)))
    }

    // A recipe's lines: the measure where there is no shop unit, the amount where there is.
    function test_recipeLinesOnTheRows() {
        reset([["chleb", "1", 4, false]])
        model.grouped = false
        const screen = makeScreen()
        const result = model.addLinesToCurrentList(["3 łyżki oliwy", "2 jajka", "0,5 l mleka"])
        compare(result.added, 3)
        compare(result.joined, 0)
        tryCompare(screen.itemsView, "count", 4)
        compare(rowText(screen, 1), ["oliwy", "", "", false])
        compare(findChild(row(screen, 1), "itemMeasure").text, "3 łyżki")
        verify(findChild(row(screen, 1), "itemMeasure").visible)
        compare(rowText(screen, 2), ["jajka", "2 ", "szt.", false])
        compare(rowText(screen, 3), ["mleka", "500 ", "ml", false])
        verify(!findChild(row(screen, 3), "itemMeasure").visible)
        compare(row(screen, 1).Accessible.name, "oliwy, 3 łyżki, niezaznaczone")
    }
}
