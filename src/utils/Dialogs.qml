pragma Singleton
import QtQuick

// The shared modal dialogs. Each opens over the whole window of `owner` and gives a promise
// that completes, once the dialog has closed, with its result.
QtObject {
    // The dialog opened last (for tests).
    property var lastOpened: null

    // A yes/no question: true only for "Tak"; "Nie", Esc and a click beside it give false.
    function promptForBoolean(owner, title, text) {
        return open("PromptForBoolean.qml", owner, { title: title, text: text === undefined ? "" : text })
    }

    // A one-line text: the field's content when it holds at least one character, else null.
    // "Anuluj" empties the field first; a click beside the dialog leaves it as it is.
    function promptForString(owner, title, initialText) {
        return open("PromptForString.qml", owner,
                    { title: title, initialText: initialText === undefined ? "" : initialText })
    }

    // The dialogs are loaded by name when first used: a singleton that named them as types
    // would depend on its own module.
    function open(file, owner, properties) {
        const component = Qt.createComponent(file)
        if (component.status !== Component.Ready)
            console.error(component.errorString())
        const dialog = component.createObject(owner, properties)
        lastOpened = dialog
        return new Promise(function (resolve) {
            dialog.finished.connect(function (result) {
                resolve(result)
                dialog.destroy()
            })
            dialog.open()
        })
    }
}
