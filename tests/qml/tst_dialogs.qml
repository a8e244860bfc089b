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
            { tag: "initial, Esc", initial: "Zakupy", typed: "", way: "escape", expected: "Zakupy" },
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

    function test_dialogIsDestroyedAfterClosing() {
        Dialogs.promptForBoolean(testCase, "?").then(function (v) { results.push(v) })
        const dialog = Dialogs.lastOpened
        settle(dialog)
        mouseClick(findChild(dialog.footer, "yesButton"))
        compare(resultAfterClosing(dialog), true)
        tryVerify(function () { return findChild(testCase, "promptForBoolean") === null })
    }
}
