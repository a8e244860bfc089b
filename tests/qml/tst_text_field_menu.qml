import QtQuick
import QtQuick.Controls
import QtTest
import Pantrelo

// The text fields' context menu: what each entry does to the text and the clipboard, when
// each is enabled, and the ways of opening it.
TestCase {
    id: testCase
    name: "TextFieldMenu"
    width: 600
    height: 400
    when: windowShown
    visible: true

    Component {
        id: fieldComponent
        TextField {
            width: 300
            TextFieldContextMenu {}
        }
    }
    Component {
        id: areaComponent
        TextArea {
            width: 300
            height: 120
            TextFieldContextMenu {}
        }
    }
    // Where the clipboard is read back.
    TextField {
        id: probe
        y: 300
        width: 300
    }

    function helperOf(field) {
        for (let i = 0; i < field.children.length; ++i)
            if (field.children[i].menu !== undefined)
                return field.children[i]
        return null
    }
    function clipboardText() {
        probe.clear()
        probe.paste()
        return probe.text
    }
    function setClipboard(text) {
        probe.text = text
        probe.selectAll()
        probe.copy()
    }
    function openMenu(field, way) {
        const helper = helperOf(field)
        verify(helper)
        if (way === "right click") {
            mouseClick(field, 20, field.height / 2, Qt.RightButton)
        } else {
            field.forceActiveFocus()
            if (way === "Shift+F10")
                keyClick(Qt.Key_F10, Qt.ShiftModifier)
            else
                keyClick(Qt.Key_Menu)
        }
        tryCompare(helper.menu, "opened", true)
        return helper.menu
    }
    function entry(menu, name) {
        const found = findChild(menu.contentItem, name)
        verify(found, name)
        return found
    }

    function test_actions_data() {
        return [
            { tag: "Wytnij, field", kind: "field", text: "Mleko 2 l", select: [0, 5], via: "right click",
              action: "cutEntry", expected: " 2 l", clipboard: "Mleko" },
            { tag: "Kopiuj, field", kind: "field", text: "Mleko 2 l", select: [6, 9], via: "Shift+F10",
              action: "copyEntry", expected: "Mleko 2 l", clipboard: "2 l" },
            { tag: "Wklej over a selection", kind: "field", text: "Mleko 2 l", select: [0, 5], via: "Menu",
              action: "pasteEntry", paste: "Kefir", expected: "Kefir 2 l", clipboard: "Kefir" },
            { tag: "Wklej at the cursor", kind: "field", text: "ser", select: [3, 3], via: "Shift+F10",
              action: "pasteEntry", paste: " żółty", expected: "ser żółty", clipboard: " żółty" },
            { tag: "Zaznacz wszystko", kind: "field", text: "chleb", select: [1, 2], via: "right click",
              action: "selectAllEntry", expected: "chleb", selected: "chleb" },
            { tag: "Wytnij, area", kind: "area", text: "jajka\nmąka", select: [6, 10], via: "right click",
              action: "cutEntry", expected: "jajka\n", clipboard: "mąka" },
            { tag: "Kopiuj, area", kind: "area", text: "jajka\nmąka", select: [0, 5], via: "Menu",
              action: "copyEntry", expected: "jajka\nmąka", clipboard: "jajka" },
        ]
    }
    function test_actions(data) {
        setClipboard(data.paste !== undefined ? data.paste : "poprzednie")
        const field = createTemporaryObject(data.kind === "area" ? areaComponent : fieldComponent,
                                            testCase, { text: data.text })
        field.forceActiveFocus()
        field.select(data.select[0], data.select[1])
        const menu = openMenu(field, data.via)
        const item = entry(menu, data.action)
        verify(item.enabled)
        mouseClick(item)
        tryCompare(menu, "visible", false)
        compare(field.text, data.expected)
        if (data.selected !== undefined)
            compare(field.selectedText, data.selected)
        if (data.clipboard !== undefined)
            compare(clipboardText(), data.clipboard)
        // The field keeps the focus for typing on.
        tryCompare(field, "activeFocus", true)
    }

    function test_enabledEntries_data() {
        return [
            { tag: "selection", text: "abc", select: [0, 2], readOnly: false, clipboard: "x",
              cut: true, copy: true, paste: true, selectAll: true },
            { tag: "no selection", text: "abc", select: [1, 1], readOnly: false, clipboard: "x",
              cut: false, copy: false, paste: true, selectAll: true },
            { tag: "all selected", text: "abc", select: [0, 3], readOnly: false, clipboard: "x",
              cut: true, copy: true, paste: true, selectAll: false },
            { tag: "empty field", text: "", select: [0, 0], readOnly: false, clipboard: "x",
              cut: false, copy: false, paste: true, selectAll: false },
            { tag: "read only", text: "abc", select: [0, 2], readOnly: true, clipboard: "x",
              cut: false, copy: true, paste: false, selectAll: true },
            { tag: "password", text: "abc", select: [0, 2], readOnly: false, clipboard: "x",
              echo: TextInput.Password, cut: false, copy: false, paste: true, selectAll: true },
        ]
    }
    function test_enabledEntries(data) {
        setClipboard(data.clipboard)
        const field = createTemporaryObject(fieldComponent, testCase,
                                            { text: data.text, readOnly: data.readOnly })
        if (data.echo !== undefined)
            field.echoMode = data.echo
        field.forceActiveFocus()
        field.select(data.select[0], data.select[1])
        const menu = openMenu(field, "right click")
        compare(entry(menu, "cutEntry").enabled, data.cut, "Wytnij")
        compare(entry(menu, "copyEntry").enabled, data.copy, "Kopiuj")
        compare(entry(menu, "pasteEntry").enabled, data.paste, "Wklej")
        compare(entry(menu, "selectAllEntry").enabled, data.selectAll, "Zaznacz wszystko")
        compare(entry(menu, "cutEntry").text, "Wytnij")
        compare(entry(menu, "copyEntry").text, "Kopiuj")
        compare(entry(menu, "pasteEntry").text, "Wklej")
        compare(entry(menu, "selectAllEntry").text, "Zaznacz wszystko")
        menu.close()
        tryCompare(menu, "visible", false)
    }

    // The left button still places the cursor and selects, untouched by the menu.
    function test_leftButtonStillEdits() {
        const field = createTemporaryObject(fieldComponent, testCase, { text: "mleko" })
        mouseClick(field, field.width - 5, field.height / 2)
        tryCompare(field, "activeFocus", true)
        compare(helperOf(field).menu.visible, false)
        compare(field.cursorPosition, 5)
        keyClick("x")
        compare(field.text, "mlekox")
    }
}
