import QtQuick
import QtTest
import Pantrelo

// Choosing, creating, renaming and deleting lists: the list bar of the narrow layout and the
// side panel of the wide one, with their confirmations, colours and undo.
TestCase {
    id: testCase
    name: "ListsNavigation"
    width: 1100
    height: 800
    when: windowShown
    visible: true

    readonly property var model: GroceryListModel
    property var results: []

    Component {
        id: shellComponent
        AppShell {}
    }
    Component {
        id: entryComponent
        ListSidebarItem { width: 300 }
    }

    // Lists named `names` (the last one current), each with the items [name, checked].
    function reset(names, items) {
        while (model.count > 0)
            model.deleteList(0)
        model.currentListIndex = 0
        for (const n of names) {
            model.newList(n)
            model.currentListIndex = model.count - 1
            for (const it of (items || []))
                model.addItemFromText(it[0], "1", 4)
            for (let j = 0; j < (items || []).length; ++j)
                if (items[j][1])
                    model.setItemChecked(j, true)
        }
    }
    function makeShell(narrow) {
        const shell = createTemporaryObject(shellComponent, testCase,
                                            { width: narrow ? 600 : 1000, height: 760 })
        verify(shell)
        waitForRendering(shell)
        shell.messageHost.hide()
        return shell
    }
    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }
    function openedDialog(objectName) {
        const dialog = Dialogs.lastOpened
        verify(dialog)
        compare(dialog.objectName, objectName)
        tryCompare(dialog, "opened", true)
        return dialog
    }
    function waitGone(objectName) {
        tryVerify(function () { return findChild(testCase, objectName) === null }, 3000)
        wait(0)
    }
    function screenOf(shell) {
        const screen = shell.sectionScreen
        compare(screen.objectName, "groceryLists")
        return screen
    }
    // The side panel's entries from top to bottom, as "name" or "*name" for the current one.
    function sidebarEntries(shell) {
        const view = findChild(shell, "listEntries")
        verify(view)
        const out = []
        for (let i = 0; i < view.count; ++i) {
            view.positionViewAtIndex(i, 0)
            const entry = view.itemAtIndex(i)
            out.push((entry.current ? "*" : "") + entry.name)
        }
        return out.join(",")
    }
    // The picker's entries in order, the current one starred.
    function pickerEntries(shell) {
        const picker = findChild(shell, "listPicker")
        verify(picker)
        const out = []
        for (let i = 0; i < picker.count; ++i)
            out.push((i === picker.currentIndex ? "*" : "") + picker.textAt(i))
        return out.join(",")
    }
    function entries(shell, narrow) {
        return narrow ? pickerEntries(shell) : sidebarEntries(shell)
    }
    function clickNewList(shell) {
        mouseClick(findChild(shell, "newListButton"))
    }
    // The rename button: in the bar, or on the current entry of the side panel.
    function clickRename(shell, narrow) {
        if (narrow) {
            mouseClick(findChild(shell, "renameListButton"))
        } else {
            const current = findChild(shell, "listSidebarItem" + model.currentListIndex)
            mouseClick(findChild(current, "renameButton"))
        }
    }
    function clickDeleteList(shell, narrow) {
        if (narrow) {
            mouseClick(findChild(shell, "deleteMenuButton"))
            const menu = findChild(shell, "deleteMenu")
            tryCompare(menu, "opened", true)
            const entry = findChild(menu, "deleteListEntry")
            compare(entry.text, "Usuń listę")
            mouseClick(entry)
        } else {
            const current = findChild(shell, "listSidebarItem" + model.currentListIndex)
            mouseClick(findChild(current, "deleteButton"))
        }
    }

    function test_newList_data() {
        const ways = [
            { tag: "named", typed: "Obiad", way: "confirm", created: "Obiad" },
            { tag: "Anuluj", typed: "Obiad", way: "cancel", created: null },
            { tag: "empty", typed: "", way: "confirm", created: null },
            { tag: "one blank", typed: " ", way: "enter", created: " " },
            { tag: "Esc after a name", typed: "Obiad", way: "escape", created: null },
            { tag: "beside after a name", typed: "Obiad", way: "beside", created: "Obiad" },
        ]
        const rows = []
        for (const narrow of [true, false])
            for (const w of ways)
                rows.push(Object.assign({}, w, { tag: (narrow ? "narrow, " : "wide, ") + w.tag,
                                                 narrow: narrow }))
        return rows
    }
    function test_newList(data) {
        reset(["A", "B"])
        model.currentListIndex = 0
        const shell = makeShell(data.narrow)
        clickNewList(shell)
        const dialog = openedDialog("promptForString")
        compare(dialog.title, "Podaj nazwę listy")
        compare(dialog.field.text, "")
        tryCompare(dialog.field, "activeFocus", true)
        typeText(data.typed)
        if (data.way === "confirm") mouseClick(findChild(dialog.footer, "confirmButton"))
        else if (data.way === "cancel") mouseClick(findChild(dialog.footer, "cancelButton"))
        else if (data.way === "escape") keyClick(Qt.Key_Escape)
        else if (data.way === "beside") mouseClick(testCase, 2, 2)
        else keyClick(Qt.Key_Return)
        waitGone("promptForString")
        if (data.created === null) {
            compare(model.count, 2)
            compare(entries(shell, data.narrow), data.narrow ? "*A,B" : "B,*A")
        } else {
            // The new list is current, empty, at the end of the picker and on top of the panel.
            compare(model.count, 3)
            compare(model.currentListIndex, 2)
            const c = data.created
            compare(entries(shell, data.narrow), data.narrow ? "A,B,*" + c : "*" + c + ",B,A")
            compare(findChild(screenOf(shell), "emptyText").text, "Brak produktów na liście")
        }
    }

    function test_rename_data() {
        return [
            { tag: "narrow, typed", narrow: true, typed: " 2", way: "confirm", name: "Dom 2" },
            { tag: "narrow, Anuluj", narrow: true, typed: "x", way: "cancel", name: "Dom" },
            { tag: "wide, typed", narrow: false, typed: "!", way: "enter", name: "Dom!" },
            { tag: "wide, Anuluj", narrow: false, typed: "", way: "cancel", name: "Dom" },
            { tag: "narrow, Esc", narrow: true, typed: " 2", way: "escape", name: "Dom" },
            { tag: "wide, Esc", narrow: false, typed: " 2", way: "escape", name: "Dom" },
            { tag: "wide, beside", narrow: false, typed: " 2", way: "beside", name: "Dom 2" },
            { tag: "wide, name of another list", narrow: false, typed: "", way: "other", name: "Sklep" },
        ]
    }
    function test_rename(data) {
        reset(["Sklep", "Dom"])
        const shell = makeShell(data.narrow)
        clickRename(shell, data.narrow)
        const dialog = openedDialog("promptForString")
        compare(dialog.title, "Wpisz nową nazwę listy")
        compare(dialog.field.text, "Dom")
        dialog.field.cursorPosition = dialog.field.text.length
        if (data.way === "other")
            dialog.field.text = "Sklep"
        typeText(data.typed)
        if (data.way === "cancel") mouseClick(findChild(dialog.footer, "cancelButton"))
        else if (data.way === "enter") keyClick(Qt.Key_Return)
        else if (data.way === "escape") keyClick(Qt.Key_Escape)
        else if (data.way === "beside") mouseClick(testCase, 2, 2)
        else mouseClick(findChild(dialog.footer, "confirmButton"))
        waitGone("promptForString")
        // Equal names are allowed: both lists stay.
        compare(model.listNames, ["Sklep", data.name])
        compare(model.currentListIndex, 1)
        if (data.narrow)
            compare(findChild(shell, "pickerText").text, data.name)
        else
            compare(sidebarEntries(shell), "*" + data.name + ",Sklep")
    }

    // A dialog open while the window crosses 840 keeps what was typed and still gives its
    // result; the layout follows the width once the dialog has closed, and section shortcuts
    // wait meanwhile.
    function test_renameAcrossLayoutChange_data() {
        return [ { tag: "wide to narrow", narrow: false, to: 600 },
                 { tag: "narrow to wide", narrow: true, to: 1000 } ]
    }
    function test_renameAcrossLayoutChange(data) {
        reset(["Sklep", "Dom"])
        const shell = makeShell(data.narrow)
        clickRename(shell, data.narrow)
        const dialog = openedDialog("promptForString")
        dialog.field.cursorPosition = dialog.field.text.length
        typeText(" i garaz")
        shell.width = data.to
        wait(50)
        compare(shell.wide, !data.narrow)
        verify(dialog.opened)
        compare(dialog.field.text, "Dom i garaz")
        shell.currentTab = 1
        keyClick(Qt.Key_3, Qt.ControlModifier)
        compare(shell.currentTab, 1)
        mouseClick(findChild(dialog.footer, "confirmButton"))
        waitGone("promptForString")
        compare(model.listNames, ["Sklep", "Dom i garaz"])
        tryCompare(shell, "wide", data.narrow)
    }

    // At 1000 wide the side panel shows the current list's name whole: it widens for the
    // name up to 360, and only a name longer than that is shortened at its end.
    function test_sidePanelShowsTheName_data() {
        return [
            { tag: "short", name: "A", panel: 200, truncated: false },
            { tag: "default", name: "Nowa Lista", truncated: false },
            { tag: "long", name: "Impreza urodzinowa u Kasi", truncated: false },
            { tag: "too long", name: "Zakupy na cały tydzień dla całej rodziny i gości", panel: 360,
              truncated: true },
        ]
    }
    function test_sidePanelShowsTheName(data) {
        reset([data.name])
        const shell = makeShell(false)
        const panel = findChild(shell, "subNavigation")
        tryCompare(panel, "width", panel.targetWidth)
        if (data.panel !== undefined)
            compare(panel.width, data.panel)
        const entry = findChild(shell, "listSidebarItem0")
        const label = findChild(entry, "listName")
        compare(label.truncated, data.truncated)
        // The buttons stay whole and inside the entry.
        const del = findChild(entry, "deleteButton")
        compare(del.width, 20)
        verify(del.mapToItem(entry, del.width, 0).x <= entry.width - 24 + 0.5)
        verify(label.mapToItem(entry, label.width, 0).x <= findChild(entry, "renameButton")
               .mapToItem(entry, 0, 0).x)
    }

    function test_deleteList_data() {
        return [
            { tag: "narrow, Tak", narrow: true, yes: true, title: "Czy chcesz usunąć listę" },
            { tag: "narrow, Nie", narrow: true, yes: false, title: "Czy chcesz usunąć listę" },
            { tag: "wide, Tak", narrow: false, yes: true, title: "Czy na pewno chcesz usunąć listę?" },
            { tag: "wide, Nie", narrow: false, yes: false, title: "Czy na pewno chcesz usunąć listę?" },
            { tag: "narrow, Esc", narrow: true, yes: false, way: "escape", title: "Czy chcesz usunąć listę" },
            { tag: "wide, Esc", narrow: false, yes: false, way: "escape", title: "Czy na pewno chcesz usunąć listę?" },
            { tag: "wide, Enter", narrow: false, yes: true, way: "enter", title: "Czy na pewno chcesz usunąć listę?" },
        ]
    }
    function test_deleteList(data) {
        reset(["A", "B", "C"], [["x", false]])
        const shell = makeShell(data.narrow)
        clickDeleteList(shell, data.narrow)
        const dialog = openedDialog("promptForBoolean")
        compare(dialog.title, data.title)
        if (data.way === "escape") keyClick(Qt.Key_Escape)
        else if (data.way === "enter") keyClick(Qt.Key_Return)
        else mouseClick(findChild(dialog.footer, data.yes ? "yesButton" : "noButton"))
        waitGone("promptForBoolean")
        if (!data.yes) {
            compare(model.listNames, ["A", "B", "C"])
            compare(entries(shell, data.narrow), data.narrow ? "A,B,*C" : "*C,B,A")
            compare(shell.messageHost.shown, false)
            return
        }
        // The oldest list is current: first in the picker, at the bottom of the panel.
        compare(model.listNames, ["A", "B"])
        compare(entries(shell, data.narrow), data.narrow ? "*A,B" : "B,*A")
        // Undo puts the list back at its place, current.
        tryCompare(shell.messageHost, "shown", true)
        compare(shell.messageHost.actionLabel, "Cofnij")
        tryCompare(shell.messageHost, "opacity", 1)
        mouseClick(findChild(shell.messageHost, "messageAction"))
        compare(model.listNames, ["A", "B", "C"])
        compare(entries(shell, data.narrow), data.narrow ? "A,B,*C" : "*C,B,A")
        compare(screenOf(shell).itemsView.count, 1)
    }

    // Deleting the only list leaves the screens a new empty "Nowa Lista" at once.
    function test_deletingTheOnlyList_data() {
        return [ { tag: "narrow", narrow: true }, { tag: "wide", narrow: false } ]
    }
    function test_deletingTheOnlyList(data) {
        reset(["Jedyna"], [["x", false]])
        const shell = makeShell(data.narrow)
        clickDeleteList(shell, data.narrow)
        openedDialog("promptForBoolean")
        mouseClick(findChild(Dialogs.lastOpened.footer, "yesButton"))
        waitGone("promptForBoolean")
        compare(model.listNames, ["Nowa Lista"])
        compare(model.currentListIndex, 0)
        compare(entries(shell, data.narrow), "*Nowa Lista")
        compare(findChild(screenOf(shell), "emptyText").text, "Brak produktów na liście")
        // Undo brings the deleted list back, current, before the new one.
        tryCompare(shell.messageHost, "opacity", 1)
        mouseClick(findChild(shell.messageHost, "messageAction"))
        compare(model.listNames, ["Jedyna", "Nowa Lista"])
        compare(model.currentListName, "Jedyna")
        compare(screenOf(shell).itemsView.count, 1)
    }

    function test_deleteChecked_data() {
        return [
            { tag: "Tak", yes: true, checked: [true, false, true, true], left: 1 },
            { tag: "Nie", yes: false, checked: [true, false, true, true], left: 4 },
            { tag: "none checked", yes: true, checked: [false, false], left: 2 },
        ]
    }
    function test_deleteChecked(data) {
        const items = data.checked.map(function (c, i) { return ["p" + i, c] })
        reset(["A"], items)
        const shell = makeShell(true)
        const screen = screenOf(shell)
        mouseClick(findChild(shell, "deleteMenuButton"))
        const menu = findChild(shell, "deleteMenu")
        tryCompare(menu, "opened", true)
        const entry = findChild(menu, "deleteCheckedEntry")
        compare(entry.text, "Usuń zaznaczone")
        mouseClick(entry)
        const dialog = openedDialog("promptForBoolean")
        compare(dialog.title, "Czy chcesz usunąć zaznaczone obiekty")
        mouseClick(findChild(dialog.footer, data.yes ? "yesButton" : "noButton"))
        waitGone("promptForBoolean")
        compare(screen.itemsView.count, data.left)
        const removed = data.yes && data.left < data.checked.length
        compare(shell.messageHost.shown || shell.messageHost.opacity > 0, removed)
        if (removed) {
            tryCompare(shell.messageHost, "opacity", 1)
            mouseClick(findChild(shell.messageHost, "messageAction"))
            compare(screen.itemsView.count, data.checked.length)
            for (let j = 0; j < data.checked.length; ++j)
                compare(model.itemChecked(j), data.checked[j])
        }
    }

    function test_pickerChangesTheList() {
        reset(["A", "B", "C"], [["x", false]])
        model.currentListIndex = 2
        const shell = makeShell(true)
        const picker = findChild(shell, "listPicker")
        const text = findChild(shell, "pickerText")
        compare(text.text, "C")
        compare(text.font.weight, Font.Bold)
        compare(text.horizontalAlignment, Text.AlignLeft)
        verify(picker.width >= 100)
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        const current = findChild(picker.popup.contentItem, "pickerEntry2")
        const other = findChild(picker.popup.contentItem, "pickerEntry0")
        compare(current.contentItem.font.weight, 800)
        compare(String(current.contentItem.color), "#008f1f")
        compare(other.contentItem.font.weight, 300)
        mouseClick(other)
        tryCompare(model, "currentListIndex", 0)
        compare(text.text, "A")
        tryCompare(picker.popup, "visible", false)
        compare(pickerEntries(shell), "*A,B,C")
    }

    function test_sidebarClickChangesTheList() {
        reset(["A", "B", "C"])
        const shell = makeShell(false)
        compare(sidebarEntries(shell), "*C,B,A")
        mouseClick(findChild(shell, "listSidebarItem0"))
        compare(model.currentListIndex, 0)
        compare(sidebarEntries(shell), "C,B,*A")
        // Rename and delete only on the current entry.
        verify(!findChild(findChild(shell, "listSidebarItem2"), "renameButton").visible)
        verify(findChild(findChild(shell, "listSidebarItem0"), "renameButton").visible)
        const newButton = findChild(shell, "newListButton")
        compare(newButton.x, 16)
        compare(newButton.y, 24)
        compare(findChild(newButton, "newListLabel").text, "Nowa lista")
    }

    // Colours by brightness: current, under the pointer, other; hover leaves the current alone.
    function test_entryColours_data() {
        return [
            { tag: "light", dark: false, current: "#64c75b", hover: "#44000000" },
            { tag: "dark", dark: true, current: "#99132b17", hover: "#44ffffff" },
        ]
    }
    function test_entryColours(data) {
        reset(["A"])
        const plain = createTemporaryObject(entryComponent, testCase,
                                            { listIndex: 0, name: "A", dark: data.dark })
        const current = createTemporaryObject(entryComponent, testCase,
                                              { listIndex: 0, name: "A", dark: data.dark,
                                                current: true, y: 100 })
        compare(plain.height, 56)
        compare(plain.color.a, 0)
        tryCompare(current, "color", Qt.color(data.current))
        mouseMove(plain, 100, 28)
        verify(plain.hovered)
        tryCompare(plain, "color", Qt.color(data.hover), 2000)
        mouseMove(current, 100, 28)
        verify(current.hovered)
        verify(!plain.hovered)
        wait(250)
        compare(current.color, Qt.color(data.current))
        tryCompare(plain, "color", Qt.color("transparent"), 2000)
    }

    function test_barColours_data() {
        return [
            { tag: "light", dark: false, bar: "#b5f2b0", button: "#005212" },
            { tag: "dark", dark: true, bar: "#005212", button: "#64c75b" },
        ]
    }
    function test_barColours(data) {
        reset(["A"])
        platformBrightness.dark = data.dark
        const narrow = makeShell(true)
        tryCompare(findChild(narrow, "mobileTopBar"), "color", Qt.color(data.bar))
        const wide = makeShell(false)
        const button = findChild(wide, "newListButton")
        tryCompare(button.background, "color", Qt.color(data.button))
        platformBrightness.dark = false
    }
}
