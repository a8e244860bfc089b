import QtQuick
import QtTest
import Pantrelo

// Every icon on screen, in every section and the settings, at the three layouts: loaded
// from the one icon folder by its absolute path, and drawn at the size it was rendered at,
// so that it is neither missing nor stretched (blurred).
TestCase {
    id: testCase
    name: "Icons"
    width: 1400
    height: 800
    when: windowShown
    visible: true

    Component {
        id: shellComponent
        AppShell {}
    }

    readonly property var lists: GroceryListModel

    function initTestCase() {
        SettingsModel.setTheme("light")
        tryVerify(function () { return !RecipesModel.isLoading }, 10000)
        // A list with an item, so that its row shows the handle and the menu button.
        while (lists.count > 0)
            lists.deleteList(0)
        lists.newList("Zakupy")
        verify(lists.addItemFromText("Mleko", "2", 0))
    }

    // The image items under `item` whose source is an icon.
    function iconImages(item, out) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.sourceSize !== undefined && child.status !== undefined
                    && String(child.source).indexOf("icons/") >= 0)
                out.push(child)
            iconImages(child, out)
        }
        return out
    }

    function test_iconsShown_data() {
        const out = []
        for (const width of [600, 1000, 1400]) {
            out.push({ tag: width + " recipes", width: width, section: 0 })
            out.push({ tag: width + " lists", width: width, section: 1 })
            out.push({ tag: width + " stores", width: width, section: 2 })
            out.push({ tag: width + " settings", width: width, section: 1, settings: true })
        }
        return out
    }
    function test_iconsShown(data) {
        const shell = createTemporaryObject(shellComponent, testCase,
                                            { width: data.width, height: 800 })
        verify(shell)
        shell.changeTab(data.section)
        waitForRendering(shell)
        if (data.settings) {
            verify(shell.openSettings())
            tryVerify(function () { return !shell.pageStack.busy })
            wait(400)  // the side sheet slides in
        }
        // From the window's root, so that the side sheet in the overlay is walked too.
        const icons = iconImages(shell.Window.window.contentItem, [])
        verify(icons.length >= 4, "only " + icons.length + " icons found")
        for (const icon of icons) {
            const source = String(icon.source)
            verify(/^qrc:\/Pantrelo\/icons\/[a-z_]+\.svg$/.test(source),
                   source + " is not named by its absolute path in the icon folder")
            tryCompare(icon, "status", Image.Ready, 1000, source + " did not load")
            verify(icon.sourceSize.width > 0 && icon.sourceSize.height > 0,
                   source + " has no rendering size")
            const drawn = icon.paintedWidth + "x" + icon.paintedHeight
            compare(drawn, icon.sourceSize.width + "x" + icon.sourceSize.height,
                    source + " is drawn at another size than it was rendered at")
        }
    }
}
