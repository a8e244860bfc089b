import QtQuick
import QtTest
import Pantrelo

// The empty-state placeholder, and transient messages shown through the application-wide
// key from outside any screen.
TestCase {
    id: testCase
    name: "EmptyAndMessages"
    width: 800
    height: 600
    when: windowShown
    visible: true

    Component {
        id: emptyComponent
        Empty { text: "Brak produktów na liście"; image: "assets/empty.png" }
    }
    Component {
        id: shellComponent
        AppShell {}
    }

    function test_placeholder() {
        const empty = createTemporaryObject(emptyComponent, testCase, { width: 400, height: 500 })
        const image = findChild(empty, "emptyImage")
        const text = findChild(empty, "emptyText")
        compare(text.text, "Brak produktów na liście")
        compare(text.font.pixelSize, 16)
        compare(image.source.toString(), "qrc:/Pantrelo/assets/empty.png")
        tryCompare(image, "status", Image.Ready)
        // Picture above the text with a gap of 20, all of it 50 in from the sides.
        compare(text.mapToItem(empty, 0, 0).y - (image.mapToItem(empty, 0, 0).y + image.height), 20)
        compare(text.mapToItem(empty, 0, 0).x, 50)
        compare(text.width, 300)
        compare(empty.interactive && empty.contentHeight > empty.height, false)
    }

    function test_placeholderScrollsWhenTooSmall() {
        const empty = createTemporaryObject(emptyComponent, testCase, { width: 400, height: 120 })
        tryCompare(findChild(empty, "emptyImage"), "status", Image.Ready)
        verify(empty.contentHeight > empty.height)
        compare(findChild(empty, "emptyImage").mapToItem(empty.contentItem, 0, 0).y, 50)
    }

    function test_messagesThroughTheKey() {
        compare(MessageHostKey.host, null)
        verify(!MessageHostKey.show("nic", 1000, "", null), "no host before the root is built")
        const shell = createTemporaryObject(shellComponent, testCase, { width: 800, height: 600 })
        verify(MessageHostKey.host === shell.messageHost)

        let undone = 0
        verify(MessageHostKey.show("Usunięto produkt", 4000, "Cofnij", function () { undone++ }))
        tryCompare(shell.messageHost, "opacity", 1)
        compare(shell.messageHost.text, "Usunięto produkt")
        const action = findChild(shell.messageHost, "messageAction")
        compare(action.text, "Cofnij")
        mouseClick(action)
        compare(undone, 1)
        tryCompare(shell.messageHost, "visible", false)

        verify(MessageHostKey.show("Krótko", 50, "", null))
        verify(shell.messageHost.shown)
        tryCompare(shell.messageHost, "shown", false)

        verify(MessageHostKey.show("Jeszcze", 60000, "", null))
        verify(MessageHostKey.hide())
        verify(!shell.messageHost.shown)
        shell.destroy()
        tryCompare(MessageHostKey, "host", null)
    }
}
