pragma Singleton
import QtQuick

// The shared modal dialogs. Each opens over the whole window of `owner` and gives a promise
// that completes, once the dialog has closed, with its result.
QtObject {
    id: dialogs

    // The dialog opened last (for tests).
    property var lastOpened: null
    // How many of these dialogs are open now.
    property int openCount: 0
    // True while a page, a dialog or the side sheet covers the shell (set by the shell):
    // section shortcuts and the screens' own shortcuts wait.
    property bool shellCovered: false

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

    // The dialogs are loaded by URL when first used: a singleton that named them as types
    // would depend on its own module. A bare file name is one of this module's dialogs;
    // other modules pass Qt.resolvedUrl("TheirDialog.qml").
    function open(file, owner, properties) {
        const component = Qt.createComponent(file)
        if (component.status !== Component.Ready)
            console.error(component.errorString())
        const dialog = component.createObject(owner, properties)
        lastOpened = dialog
        // The keyboard focus goes back where it was once the dialog has closed, so that the
        // keyboard user carries on from there.
        const window = owner && owner.Window ? owner.Window.window : null
        const focused = window ? window.activeFocusItem : null
        const byKeyboard = focused !== null && focused.visualFocus === true
        // Counted until the caller's continuation has run: a layout change held back while the
        // dialog was open must not take the caller's screen away before that. A dialog whose
        // owner goes first stops counting too.
        dialogs.openCount++
        let counted = true
        function release() {
            if (!counted)
                return
            counted = false
            Qt.callLater(function () { dialogs.openCount-- })
        }
        dialog.Component.destruction.connect(release)
        return new Promise(function (resolve) {
            dialog.finished.connect(function (result) {
                resolve(result)
                release()
                dialog.destroy()
                // The ring comes back with it when the keyboard had brought the focus there.
                FocusReturn.giveBack(focused, byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
            })
            dialog.open()
        })
    }
}
