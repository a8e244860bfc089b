import QtQuick
import QtQuick.Controls

// A yes/no dialog: the title is the question, `text` a further line under it. The answer
// starts false; only "Tak" makes it true. Esc is "Nie"; Enter is "Tak", or the button that
// has the focus.
Dialog {
    id: dialog

    property string text
    property bool answer: false
    signal finished(bool result)

    objectName: "promptForBoolean"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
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
        onActivated: dialog.answerWith(false)
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("confirm")
        enabled: dialog.opened
        onActivated: dialog.answerWith(!buttons.reject.activeFocus)
    }

    Label {
        textFormat: Text.PlainText
        objectName: "promptText"
        visible: dialog.text.length > 0
        text: dialog.text
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 480)
    }

    footer: DialogFooter {
        id: buttons
        reject.objectName: "noButton"
        reject.text: "Nie"
        accept.objectName: "yesButton"
        accept.text: "Tak"
        onRejectClicked: dialog.answerWith(false)
        onAcceptClicked: dialog.answerWith(true)
    }

    onClosed: finished(answer)
}
