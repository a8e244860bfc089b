import QtQuick
import QtQuick.Controls
import Pantrelo.Components

// Asked when the window closes while changes could not be written: try again, or close and
// lose them. Esc and a click beside it keep the window open; Enter tries again, or presses
// the button that has the focus.
Dialog {
    id: dialog

    // "retry", "close", or null to stay.
    property var answer: null
    signal finished(var result)

    objectName: "unsavedChangesDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "Nie wszystkie zmiany zostały zapisane."
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    width: Math.min(implicitWidth, parent ? parent.width - 48 : implicitWidth)

    function answerWith(value) {
        answer = value
        close()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("close")
        enabled: dialog.opened
        onActivated: dialog.answerWith(null)
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("confirm")
        enabled: dialog.opened
        onActivated: dialog.answerWith(buttons.reject.activeFocus ? "close" : "retry")
    }

    Label {
        textFormat: Text.PlainText
        text: "Jeśli zamkniesz Pantrelo teraz, niezapisane zmiany zostaną utracone."
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 480)
    }

    footer: DialogFooter {
        id: buttons
        reject.objectName: "closeAnywayButton"
        reject.text: "Zamknij mimo to"
        accept.objectName: "retryButton"
        accept.text: "Spróbuj ponownie"
        onRejectClicked: dialog.answerWith("close")
        onAcceptClicked: dialog.answerWith("retry")
    }

    onClosed: finished(answer)
}
