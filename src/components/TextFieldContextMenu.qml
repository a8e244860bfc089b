import QtQuick
import QtQuick.Controls

// The context menu of a text field: "Wytnij", "Kopiuj", "Wklej", "Zaznacz wszystko", each
// enabled only when it can do something. Put it inside any TextField or TextArea:
//     TextField { TextFieldContextMenu {} }
// A right click opens it at the pointer; the Menu key or Shift+F10 at the cursor while the
// field has the focus.
Item {
    id: helper

    // The field served: the parent by default.
    property Item target: parent
    readonly property alias menu: menu

    anchors.fill: parent
    // Above the field's own content, so that the right button reaches it first.
    z: 1

    // The menu takes the focus, and a field without persistent selection drops its
    // selection then; it is kept here and given back before an action.
    property int selectionStart: 0
    property int selectionEnd: 0
    readonly property bool hasSelection: selectionEnd > selectionStart
    readonly property bool editable: target !== null && !target.readOnly
    readonly property bool hidesText: target !== null && target.echoMode !== undefined
                                      && target.echoMode !== TextInput.Normal

    function open(x, y) {
        if (target === null)
            return
        selectionStart = target.selectionStart
        selectionEnd = target.selectionEnd
        target.forceActiveFocus()
        menu.popup(helper, x, y)
    }
    // At the text cursor, for the keyboard.
    function openAtCursor() {
        const r = target.cursorRectangle
        open(r.x, r.y + r.height)
    }
    function restoreSelection() {
        target.forceActiveFocus()
        if (hasSelection)
            target.select(selectionStart, selectionEnd)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        enabled: helper.target !== null && helper.target.enabled
        onPressed: function (mouse) { helper.open(mouse.x, mouse.y) }
    }

    Shortcut {
        sequences: KeyboardShortcuts.sequences("contextMenu")
        enabled: helper.target !== null && helper.target.activeFocus
        onActivated: helper.openAtCursor()
    }

    Menu {
        id: menu
        objectName: "textFieldMenu"

        MenuItem {
            objectName: "cutEntry"
            text: "Wytnij"
            enabled: helper.editable && helper.hasSelection && !helper.hidesText
            onTriggered: {
                helper.restoreSelection()
                helper.target.cut()
            }
        }
        MenuItem {
            objectName: "copyEntry"
            text: "Kopiuj"
            enabled: helper.hasSelection && !helper.hidesText
            onTriggered: {
                helper.restoreSelection()
                helper.target.copy()
            }
        }
        MenuItem {
            objectName: "pasteEntry"
            text: "Wklej"
            // Read when the menu opens: the clipboard may have changed since.
            enabled: helper.editable && menu.visible && helper.target.canPaste
            onTriggered: {
                helper.restoreSelection()
                helper.target.paste()
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "selectAllEntry"
            text: "Zaznacz wszystko"
            enabled: helper.target !== null && helper.target.length > 0
                     && (helper.selectionEnd - helper.selectionStart) < helper.target.length
            onTriggered: {
                helper.target.forceActiveFocus()
                helper.target.selectAll()
            }
        }
    }
}
