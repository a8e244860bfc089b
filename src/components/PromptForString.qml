import QtQuick
import QtQuick.Controls

// A dialog that asks for one line of text. The field starts with `initialText`, has no
// hint and takes the focus at once. Enter and "Potwierdź" close it; "Anuluj" and Esc empty
// the field first; a click beside it keeps the field as it is. The result is the field's
// text exactly as typed, or null when it is empty.
Dialog {
    id: dialog

    property string initialText
    readonly property alias field: field
    signal finished(var result)

    objectName: "promptForString"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // Esc is not a click beside: it cancels (below).
    closePolicy: Popup.CloseOnPressOutside
    width: Math.min(400, parent ? parent.width - 48 : 400)

    function cancel() {
        field.text = ""
        close()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("close")
        enabled: dialog.opened
        onActivated: dialog.cancel()
    }

    TextField {
        id: field
        objectName: "promptField"
        width: parent ? parent.width : implicitWidth
        text: dialog.initialText
        focus: true
        Accessible.name: dialog.title
        onAccepted: dialog.close()
        TextFieldContextMenu {}
    }

    footer: DialogFooter {
        reject.objectName: "cancelButton"
        reject.text: "Anuluj"
        accept.objectName: "confirmButton"
        accept.text: "Potwierdź"
        onRejectClicked: dialog.cancel()
        onAcceptClicked: dialog.close()
    }

    onOpened: field.forceActiveFocus()
    onClosed: {
        if (field.text.length > 0) {
            finished(field.text)
        } else {
            field.text = ""
            finished(null)
        }
    }
}
