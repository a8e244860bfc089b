import QtQuick
import QtTest
import Pantrelo

// The lists section by keyboard, in both layouts: each key's effect on the model, the context
// menus of rows and side-panel entries, and the shortcuts resting while a dialog is open.
TestCase {
    id: testCase
    name: "KeyboardLists"
    width: 1100
    height: 800
    when: windowShown
    visible: true

    readonly property var model: GroceryListModel

    Component {
        id: shellComponent
        AppShell {}
    }

    // Lists "A", "B", "C" with B current, holding a, b (checked), c.
    function reset() {
        while (model.count > 0)
            model.deleteList(0)
        model.currentListIndex = 0
        for (const n of ["A", "B", "C"]) {
            model.newList(n)
            model.currentListIndex = model.count - 1
        }
        model.currentListIndex = 1
        for (const it of ["a", "b", "c"])
            verify(model.addItemFromText(it, "1", 4))
        model.setItemChecked(1, true)
    }
    function makeShell(narrow) {
        const shell = createTemporaryObject(shellComponent, testCase,
                                            { width: narrow ? 600 : 1000, height: 760 })
        verify(shell)
        waitForRendering(shell)
        shell.messageHost.hide()
        return shell
    }
    function screenOf(shell) {
        const screen = shell.sectionScreen
        compare(screen.objectName, "groceryLists")
        return screen
    }
    function nameAt(j) {
        const items = model.currentItems
        return items.data(items.index(j, 0), ListItemsModel.NameRole)
    }
    // The current list's items as "name" or "*name" for a checked one.
    function items() {
        const out = []
        for (let j = 0; j < model.currentItems.count; ++j)
            out.push((model.itemChecked(j) ? "*" : "") + nameAt(j))
        return out.join(",")
    }
    // Gives the focus to row j of the items, as a click on it does.
    function focusRow(shell, j) {
        const view = screenOf(shell).itemsView
        waitForItemPolished(view)
        const row = findChild(view, "itemRow" + j)
        verify(row)
        mouseClick(row, row.width / 2, row.height / 2)
        compare(view.currentIndex, j)
        verify(view.activeFocus)
    }
    function focusListName(shell, narrow) {
        const target = narrow ? findChild(shell, "listPicker")
                              : findChild(shell, "listSidebarItem" + model.currentListIndex)
        verify(target)
        target.forceActiveFocus(Qt.TabFocusReason)
        verify(target.activeFocus)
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
    function waitNoDialog() {
        tryVerify(function () { return Dialogs.openCount === 0 }, 3000)
        wait(0)
    }

    // keys: [key, modifiers] pressed in turn with the focus on `focus` (a row number, or
    // "name" for the list's name); then either the dialog titled `dialog` is open (closed
    // by Esc, changing nothing), or the items read `items` and the current list is `list`.
    function test_keys_data() {
        const Alt = Qt.AltModifier, Ctrl = Qt.ControlModifier, Shift = Qt.ShiftModifier
        const rows = [
            { tag: "Space ticks", focus: 0, keys: [[Qt.Key_Space, 0]], items: "*a,*b,c" },
            { tag: "Space unticks", focus: 1, keys: [[Qt.Key_Space, 0]], items: "a,b,c" },
            { tag: "Down, Space", focus: 0, keys: [[Qt.Key_Down, 0], [Qt.Key_Down, 0], [Qt.Key_Space, 0]],
              items: "a,*b,*c" },
            { tag: "Enter edits", focus: 2, keys: [[Qt.Key_Return, 0]], dialog: "Edytuj produkt",
              field: "c" },
            { tag: "F2 edits", focus: 1, keys: [[Qt.Key_F2, 0]], dialog: "Edytuj produkt", field: "b" },
            { tag: "Delete", focus: 1, keys: [[Qt.Key_Delete, 0]], items: "a,c", undoShown: true },
            { tag: "Delete, Ctrl+Z", focus: 1, keys: [[Qt.Key_Delete, 0], [Qt.Key_Z, Ctrl]],
              items: "a,*b,c" },
            { tag: "Alt+Up", focus: 1, keys: [[Qt.Key_Up, Alt]], items: "*b,a,c", current: 0 },
            { tag: "Alt+Down", focus: 1, keys: [[Qt.Key_Down, Alt]], items: "a,c,*b", current: 2 },
            { tag: "Alt+Up twice from the end", focus: 2, keys: [[Qt.Key_Up, Alt], [Qt.Key_Up, Alt]],
              items: "c,a,*b", current: 0 },
            { tag: "Alt+Up on the first: stays", focus: 0, keys: [[Qt.Key_Up, Alt]], items: "a,*b,c",
              current: 0 },
            { tag: "Alt+Down on the last: stays", focus: 2, keys: [[Qt.Key_Down, Alt]], items: "a,*b,c",
              current: 2 },
            { tag: "Ctrl+N", focus: 0, keys: [[Qt.Key_N, Ctrl]], dialog: "Wpisz nazwę produktu", field: "" },
            { tag: "Ctrl+Shift+N", focus: 0, keys: [[Qt.Key_N, Ctrl | Shift]], dialog: "Podaj nazwę listy",
              field: "" },
            { tag: "F2 on the list name", focus: "name", keys: [[Qt.Key_F2, 0]],
              dialog: "Wpisz nową nazwę listy", field: "B" },
        ]
        const out = []
        for (const narrow of [true, false])
            for (const r of rows)
                out.push(Object.assign({}, r, { tag: (narrow ? "narrow, " : "wide, ") + r.tag,
                                                narrow: narrow }))
        // The lists in the order shown: the picker's from the first, the panel's newest on top.
        out.push({ tag: "narrow, Ctrl+PgDown", narrow: true, focus: 0, keys: [[Qt.Key_PageDown, Ctrl]],
                   list: "C" })
        out.push({ tag: "narrow, Ctrl+PgUp", narrow: true, focus: 0, keys: [[Qt.Key_PageUp, Ctrl]],
                   list: "A" })
        out.push({ tag: "narrow, Ctrl+PgDown past the end", narrow: true, focus: 0,
                   keys: [[Qt.Key_PageDown, Ctrl], [Qt.Key_PageDown, Ctrl]], list: "C" })
        out.push({ tag: "wide, Ctrl+PgDown", narrow: false, focus: 0, keys: [[Qt.Key_PageDown, Ctrl]],
                   list: "A" })
        out.push({ tag: "wide, Ctrl+PgUp", narrow: false, focus: 0, keys: [[Qt.Key_PageUp, Ctrl]],
                   list: "C" })
        return out
    }
    function test_keys(data) {
        reset()
        const shell = makeShell(data.narrow)
        if (data.focus === "name")
            focusListName(shell, data.narrow)
        else
            focusRow(shell, data.focus)
        for (const k of data.keys)
            keyClick(k[0], k[1])
        if (data.dialog !== undefined) {
            const dialog = openedDialog()
            compare(dialog.title, data.dialog)
            compare(dialog.nameField !== undefined ? dialog.nameField.text : dialog.field.text,
                    data.field)
            typeText("zz")
            keyClick(Qt.Key_Escape)
            waitNoDialog()
            compare(model.listNames, ["A", "B", "C"])
            compare(model.currentListIndex, 1)
            compare(items(), "a,*b,c")
            return
        }
        if (data.list !== undefined) {
            compare(model.currentListName, data.list)
            compare(screenOf(shell).itemsView.count, 0)
            return
        }
        compare(items(), data.items)
        const view = screenOf(shell).itemsView
        tryCompare(view, "count", data.items.split(",").length)
        if (data.current !== undefined)
            compare(view.currentIndex, data.current)
        // What the rows show follows the model.
        waitForItemPolished(view)
        for (let j = 0; j < view.count; ++j) {
            const row = view.itemAtIndex(j)
            verify(row, "row " + j)
            compare(findChild(row, "itemName").text, nameAt(j))
            compare(findChild(row, "itemCheckBox").checked, model.itemChecked(j))
        }
        if (data.undoShown) {
            tryCompare(shell.messageHost, "shown", true)
            compare(shell.messageHost.actionLabel, "Cofnij")
        }
    }

    // While a dialog covers the shell, the section's shortcuts rest.
    function test_shortcutsRestUnderADialog_data() {
        return [ { tag: "narrow", narrow: true }, { tag: "wide", narrow: false } ]
    }
    function test_shortcutsRestUnderADialog(data) {
        reset()
        const shell = makeShell(data.narrow)
        focusRow(shell, 0)
        keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
        const dialog = openedDialog()
        compare(dialog.title, "Podaj nazwę listy")
        keyClick(Qt.Key_PageDown, Qt.ControlModifier)
        keyClick(Qt.Key_N, Qt.ControlModifier)
        compare(Dialogs.lastOpened, dialog)
        compare(model.currentListName, "B")
        keyClick(Qt.Key_Escape)
        waitNoDialog()
        compare(model.count, 3)
    }

    // The row's context menu: right click or the Menu key, and what each entry does.
    function test_rowMenu_data() {
        return [
            { tag: "right click, Edytuj", open: "click", row: 0, entry: "editItem", text: "Edytuj",
              dialog: "Edytuj produkt" },
            { tag: "right click, Zaznacz", open: "click", row: 0, entry: "toggleItem", text: "Zaznacz",
              items: "*a,*b,c" },
            { tag: "Menu key, Odznacz", open: "menu", row: 1, entry: "toggleItem", text: "Odznacz",
              items: "a,b,c" },
            { tag: "Shift+F10, Usuń", open: "shift+f10", row: 2, entry: "deleteItem", text: "Usuń",
              items: "a,*b" },
        ]
    }
    function test_rowMenu(data) {
        reset()
        const shell = makeShell(false)
        const view = screenOf(shell).itemsView
        focusRow(shell, data.row)
        const row = findChild(view, "itemRow" + data.row)
        if (data.open === "click")
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
        else if (data.open === "menu")
            keyClick(Qt.Key_Menu)
        else
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
        const menu = findChild(row, "itemMenu")
        tryCompare(menu, "opened", true)
        const entry = findChild(menu.contentItem, data.entry)
        compare(entry.text, data.text)
        mouseClick(entry)
        if (data.dialog !== undefined) {
            compare(openedDialog().title, data.dialog)
            keyClick(Qt.Key_Escape)
            waitNoDialog()
            compare(items(), "a,*b,c")
        } else {
            compare(items(), data.items)
        }
        // The focus is back on the rows, where the arrows work on.
        tryVerify(function () { return view.activeFocus })
    }

    // A side-panel entry's menu acts on its own list, which becomes current.
    function test_sidePanelMenu_data() {
        return [
            { tag: "right click, Zmień nazwę", open: "click", entry: "renameEntry", text: "Zmień nazwę",
              dialog: "Wpisz nową nazwę listy", answer: "yes", lists: ["X", "B", "C"] },
            { tag: "Menu key, Usuń", open: "menu", entry: "deleteEntry", text: "Usuń",
              dialog: "Czy na pewno chcesz usunąć listę?", answer: "yes", lists: ["B", "C"] },
            { tag: "Shift+F10, Usuń, Nie", open: "shift+f10", entry: "deleteEntry", text: "Usuń",
              dialog: "Czy na pewno chcesz usunąć listę?", answer: "no", lists: ["A", "B", "C"] },
        ]
    }
    function test_sidePanelMenu(data) {
        reset()
        const shell = makeShell(false)
        // List A is not current; its menu makes it so.
        const entry = findChild(shell, "listSidebarItem0")
        verify(entry)
        if (data.open === "click") {
            mouseClick(entry, entry.width / 2, entry.height / 2, Qt.RightButton)
        } else {
            entry.forceActiveFocus(Qt.TabFocusReason)
            if (data.open === "menu")
                keyClick(Qt.Key_Menu)
            else
                keyClick(Qt.Key_F10, Qt.ShiftModifier)
        }
        tryCompare(entry.menu, "opened", true)
        const item = findChild(entry.menu.contentItem, data.entry)
        compare(item.text, data.text)
        mouseClick(item)
        const dialog = openedDialog()
        compare(dialog.title, data.dialog)
        if (dialog.objectName === "promptForString") {
            compare(dialog.field.text, "A")
            dialog.field.selectAll()
            typeText("X")
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(findChild(dialog.footer, data.answer === "yes" ? "yesButton" : "noButton"))
        }
        waitNoDialog()
        compare(model.listNames, data.lists)
        // The focus is not lost with the closed menu and dialog.
        tryVerify(function () {
            const item = testCase.Window.activeFocusItem
            return item !== null && item.objectName.startsWith("listSidebarItem")
        })
    }

    // The side panel's menu also shares its list, which becomes current: the wide layout's way
    // to the list's sharing besides the shortcuts.
    function test_sidePanelMenuCopiesItsListAsText() {
        reset()
        const shell = makeShell(false)
        const entry = findChild(shell, "listSidebarItem0")
        mouseClick(entry, entry.width / 2, entry.height / 2, Qt.RightButton)
        tryCompare(entry.menu, "opened", true)
        compare(findChild(entry.menu.contentItem, "saveAsPdfEntry").text, "Zapisz jako PDF…")
        compare(findChild(entry.menu.contentItem, "printEntry").text, "Drukuj…")
        const copy = findChild(entry.menu.contentItem, "copyAsTextEntry")
        compare(copy.text, "Kopiuj jako tekst")
        mouseClick(copy)
        compare(model.currentListIndex, 0)
        const pasted = createTemporaryQmlObject("import QtQuick; TextEdit {}", testCase)
        pasted.paste()
        compare(pasted.text, ListExport.listAsText(0))
    }

    // Side-panel entries by keyboard: Up and Down between them, Enter or Space opens one.
    function test_sidePanelEntriesByKeyboard() {
        reset()
        const shell = makeShell(false)
        const top = findChild(shell, "listSidebarItem2")
        top.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        const middle = findChild(shell, "listSidebarItem1")
        verify(middle.activeFocus)
        keyClick(Qt.Key_Down)
        const bottom = findChild(shell, "listSidebarItem0")
        verify(bottom.activeFocus)
        verify(findChild(bottom, "entryFocusRing").visible)
        keyClick(Qt.Key_Return)
        compare(model.currentListName, "A")
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Space)
        compare(model.currentListName, "B")
    }

    // Tab walks the section without losing the focus, and every stop shows it.
    function test_tabOrder_data() {
        return [ { tag: "narrow", narrow: true }, { tag: "wide", narrow: false } ]
    }
    function test_tabOrder(data) {
        reset()
        const shell = makeShell(data.narrow)
        focusRow(shell, 0)
        const seen = []
        for (let i = 0; i < 24; ++i) {
            keyClick(Qt.Key_Tab)
            const item = testCase.Window.activeFocusItem
            verify(item !== null, "focus after " + (i + 1) + " Tab presses")
            let inside = item
            while (inside !== null && inside !== shell)
                inside = inside.parent
            verify(inside === shell, "the focus stays in the shell: " + item)
            seen.push(item.objectName)
        }
        // The items (one stop for all rows), the add button and the list controls are stops.
        // The list hands its focus to the row last focused.
        verify(seen.indexOf("itemRow0") >= 0, seen.join(","))
        verify(seen.indexOf("itemMenuButton") < 0, seen.join(","))
        verify(seen.indexOf("addButton") >= 0, seen.join(","))
        verify(seen.indexOf("newListButton") >= 0, seen.join(","))
        if (!data.narrow)
            verify(seen.indexOf("listSidebarItem0") >= 0, seen.join(","))
    }
}
