import QtQuick
import QtTest
import Pantrelo

// The results of the shared dialogs for each way of closing them.
TestCase {
    id: testCase
    name: "Dialogs"
    width: 800
    height: 600
    when: windowShown
    visible: true

    property var results: []
    // Dialogs of other modules are opened by their resource URL.
    readonly property string itemDialog: "qrc:/Pantrelo/List/PromptForListItem.qml"
    readonly property string unsavedDialog: "qrc:/Pantrelo/UnsavedChangesDialog.qml"

    function settle(dialog) {
        tryCompare(dialog, "opened", true)
    }
    function closeBeside() {
        mouseClick(testCase, 10, 10)
    }
    // The dialog is destroyed once it has given its result.
    function resultAfterClosing(dialog) {
        tryVerify(function () { return results.length === 1 }, 2000)
        return results[0]
    }

    function init() {
        results = []
    }

    function test_promptForBoolean_data() {
        return [
            { tag: "Tak", way: "yes", expected: true },
            { tag: "Nie", way: "no", expected: false },
            { tag: "beside", way: "beside", expected: false },
            { tag: "Esc", way: "escape", expected: false },
        ]
    }
    function test_promptForBoolean(data) {
        Dialogs.promptForBoolean(testCase, "Usunąć listę?", "Tej operacji nie można cofnąć.")
            .then(function (value) { results.push(value) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        compare(dialog.title, "Usunąć listę?")
        compare(findChild(dialog.contentItem, "promptText").text, "Tej operacji nie można cofnąć.")
        const no = findChild(dialog.footer, "noButton")
        const yes = findChild(dialog.footer, "yesButton")
        compare(no.text, "Nie")
        compare(yes.text, "Tak")
        verify(no.mapToItem(null, 0, 0).x < yes.mapToItem(null, 0, 0).x, "Nie comes first")

        if (data.way === "yes") mouseClick(yes)
        else if (data.way === "no") mouseClick(no)
        else if (data.way === "beside") closeBeside()
        else keyClick(Qt.Key_Escape)
        compare(resultAfterClosing(dialog), data.expected)
    }

    function test_promptForBooleanWithoutText() {
        Dialogs.promptForBoolean(testCase, "Na pewno?").then(function (v) { results.push(v) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        compare(findChild(dialog.contentItem, "promptText").visible, false)
        dialog.close()
        compare(resultAfterClosing(dialog), false)
    }

    function test_promptForString_data() {
        return [
            { tag: "typed, Enter", initial: "", typed: "Lidl", way: "enter", expected: "Lidl" },
            { tag: "typed, Potwierdź", initial: "", typed: "Biedronka", way: "confirm", expected: "Biedronka" },
            { tag: "empty, Potwierdź", initial: "", typed: "", way: "confirm", expected: null },
            { tag: "one blank, Potwierdź", initial: "", typed: " ", way: "confirm", expected: " " },
            { tag: "blanks kept", initial: "", typed: " a b ", way: "confirm", expected: " a b " },
            { tag: "empty, Enter", initial: "", typed: "", way: "enter", expected: null },
            { tag: "initial, beside", initial: "Zakupy", typed: "", way: "beside", expected: "Zakupy" },
            { tag: "initial, Esc", initial: "Zakupy", typed: "", way: "escape", expected: null },
            { tag: "typed, Esc", initial: "", typed: "Mleko", way: "escape", expected: null },
            { tag: "initial edited, beside", initial: "Lista", typed: " 2", way: "beside", expected: "Lista 2" },
            { tag: "initial, Anuluj", initial: "Zakupy", typed: "", way: "cancel", expected: null },
            { tag: "typed, Anuluj", initial: "", typed: "Mleko", way: "cancel", expected: null },
            { tag: "empty, beside", initial: "", typed: "", way: "beside", expected: null },
            { tag: "initial edited, Enter", initial: "Lista", typed: " 2", way: "enter", expected: "Lista 2" },
        ]
    }
    function test_promptForString(data) {
        Dialogs.promptForString(testCase, "Nazwa listy", data.initial)
            .then(function (value) { results.push(value) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        const field = dialog.field
        compare(dialog.title, "Nazwa listy")
        compare(field.text, data.initial)
        compare(field.placeholderText, "")
        tryCompare(field, "activeFocus", true)
        field.cursorPosition = field.text.length
        for (let i = 0; i < data.typed.length; ++i)
            keyClick(data.typed[i])
        compare(field.text, data.initial + data.typed)
        compare(findChild(dialog.footer, "cancelButton").text, "Anuluj")
        compare(findChild(dialog.footer, "confirmButton").text, "Potwierdź")

        if (data.way === "enter") keyClick(Qt.Key_Return)
        else if (data.way === "confirm") mouseClick(findChild(dialog.footer, "confirmButton"))
        else if (data.way === "cancel") mouseClick(findChild(dialog.footer, "cancelButton"))
        else if (data.way === "beside") closeBeside()
        else keyClick(Qt.Key_Escape)
        compare(resultAfterClosing(dialog), data.expected)
    }

    // Esc cancels each dialog as its "Anuluj" or "Nie" does, whatever was typed; a click
    // beside keeps what the dialog holds. `result` is what the dialog gives.
    function test_escapeCancels_data() {
        return [
            { tag: "item dialog, add, Esc", file: itemDialog, typed: "mleko",
              way: "escape", result: null },
            { tag: "item dialog, add, beside", file: itemDialog, typed: "mleko",
              way: "beside", result: { name: "mleko", quantityText: "1", unit: 4 } },
            { tag: "item dialog, edit, Esc", file: itemDialog, typed: "ki",
              item: { name: "jajka", quantityText: "10", unit: 4 }, way: "escape", result: null },
            { tag: "item dialog, edit, beside", file: itemDialog, typed: "ki",
              item: { name: "jajka", quantityText: "10", unit: 1 }, way: "beside",
              result: { name: "jajkaki", quantityText: "10", unit: 1 } },
            { tag: "item dialog, edit, Ctrl+Enter", file: itemDialog, typed: "ki",
              item: { name: "jajka", quantityText: "10", unit: 1 }, way: "ctrl+enter",
              result: { name: "jajkaki", quantityText: "10", unit: 1 } },
            { tag: "unsaved changes, Esc", file: unsavedDialog, way: "escape",
              result: null },
            { tag: "unsaved changes, beside", file: unsavedDialog, way: "beside",
              result: null },
            { tag: "unsaved changes, Enter", file: unsavedDialog, way: "enter",
              result: "retry" },
            { tag: "yes/no, Enter", file: "PromptForBoolean.qml", way: "enter", result: true },
            { tag: "yes/no, Tab to Nie, Enter", file: "PromptForBoolean.qml", way: "tab-enter",
              result: false },
            { tag: "yes/no, Esc", file: "PromptForBoolean.qml", way: "escape", result: false },
        ]
    }
    function test_escapeCancels(data) {
        const properties = { title: "Tytuł" }
        if (data.file === itemDialog)
            properties.item = data.item === undefined ? null : data.item
        Dialogs.open(data.file, testCase, properties).then(function (v) { results.push(v) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        if (data.typed !== undefined) {
            tryCompare(dialog.nameField, "activeFocus", true)
            dialog.nameField.cursorPosition = dialog.nameField.text.length
            for (const c of data.typed)
                keyClick(c)
        }
        if (data.way === "escape") {
            keyClick(Qt.Key_Escape)
        } else if (data.way === "beside") {
            closeBeside()
        } else if (data.way === "enter") {
            keyClick(Qt.Key_Return)
        } else if (data.way === "ctrl+enter") {
            keyClick(Qt.Key_Return, Qt.ControlModifier)
        } else {
            keyClick(Qt.Key_Tab)
            tryVerify(function () { return findChild(dialog.footer, "noButton").activeFocus })
            keyClick(Qt.Key_Return)
        }
        compare(resultAfterClosing(dialog), data.result)
    }

    // While suggestions show under the name, the first Esc only hides them.
    function test_escapeHidesSuggestionsFirst() {
        const lists = GroceryListModel
        lists.newList("Podpowiedzi")
        lists.currentListIndex = lists.count - 1
        verify(lists.addItemFromText("kefir", "2", 3))
        Dialogs.open(itemDialog, testCase, { title: "Dodaj", item: null })
            .then(function (v) { results.push(v) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        tryCompare(dialog.nameField, "activeFocus", true)
        keyClick("k")
        keyClick("e")
        const popup = findChild(dialog, "suggestionPopup")
        tryCompare(popup, "visible", true)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(dialog.opened, true)
        compare(dialog.nameField.text, "ke")
        keyClick(Qt.Key_Escape)
        compare(resultAfterClosing(dialog), null)
        lists.deleteList(lists.count - 1)
    }

    // Choosing a town: Esc after typing closes without a choice, as "Anuluj" does; Enter
    // takes the first town found.
    Component {
        id: placeDialogComponent
        ChoosePlaceDialog {
            property var chosen: []
            towns: TownSearchModel {}
            onTownChosen: function (name) { chosen.push(name) }
        }
    }
    function test_choosePlaceDialog_data() {
        return [
            { tag: "Esc", way: "escape", chosen: [] },
            { tag: "Anuluj", way: "cancel", chosen: [] },
            { tag: "beside", way: "beside", chosen: [] },
            { tag: "Enter", way: "enter", chosen: ["Kraków"] },
        ]
    }
    function test_choosePlaceDialog(data) {
        const dialog = createTemporaryObject(placeDialogComponent, testCase)
        dialog.open()
        settle(dialog)
        tryVerify(function () { return dialog.field.activeFocus })
        for (const c of "krakow")
            keyClick(c)
        tryVerify(function () { return dialog.results.count > 0 })
        if (data.way === "escape") keyClick(Qt.Key_Escape)
        else if (data.way === "cancel") mouseClick(findChild(dialog.footer, "cancelPlace"))
        else if (data.way === "beside") closeBeside()
        else keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(dialog.chosen, data.chosen)
    }

    function test_dialogIsDestroyedAfterClosing() {
        Dialogs.promptForBoolean(testCase, "?").then(function (v) { results.push(v) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        mouseClick(findChild(dialog.footer, "yesButton"))
        compare(resultAfterClosing(dialog), true)
        tryVerify(function () { return findChild(testCase, "promptForBoolean") === null })
    }
}
