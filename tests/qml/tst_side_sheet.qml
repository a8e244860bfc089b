import QtQuick
import QtTest
import Pantrelo

// The settings side sheet of the wide layout: where it lies, its ways of closing, and its
// colour following the theme while it is open.
TestCase {
    id: testCase
    name: "SideSheet"
    width: 1400
    height: 900
    when: windowShown
    visible: true

    Component {
        id: shellComponent
        AppShell {}
    }

    property var settings: SettingsModel

    function init() {
        settings.setTheme("light")
    }

    function openSheet(width) {
        const shell = createTemporaryObject(shellComponent, testCase, { width: width, height: 900 })
        waitForRendering(shell)
        const button = findChild(shell, width > 1240 ? "settingsRow" : "settingsIconButton")
        verify(button && button.visible)
        mouseClick(button)
        const sheet = shell.sideSheet
        verify(sheet)
        tryCompare(sheet, "opened", true)
        return { shell: shell, sheet: sheet }
    }

    function test_liesAtTheRightEdge_data() {
        return [ { tag: "compact rail", width: 1000 }, { tag: "extended rail", width: 1300 } ]
    }
    function test_liesAtTheRightEdge(data) {
        const opened = openSheet(data.width)
        compare(opened.sheet.width, 400)
        compare(opened.sheet.height, testCase.height)
        compare(opened.sheet.x, testCase.width - 400)
        verify(findChild(opened.sheet.contentItem, "settingsContent") !== null)
        opened.sheet.close()
        tryCompare(opened.shell, "sideSheet", null)
    }

    function test_waysOfClosing_data() {
        return [ { tag: "close button" }, { tag: "barrier" }, { tag: "escape" } ]
    }
    function test_waysOfClosing(data) {
        const opened = openSheet(1000)
        let result = "pending"
        // A second sheet is never stacked on the first.
        compare(opened.shell.openSettings(), opened.sheet)
        const done = new Promise(function (resolve) { opened.sheet.finished.connect(resolve) })
        done.then(function (value) { result = value })

        if (data.tag === "close button")
            mouseClick(findChild(opened.sheet.contentItem, "sideSheetClose"))
        else if (data.tag === "barrier")
            mouseClick(testCase, 100, 400)
        else
            keyClick(Qt.Key_Escape)

        tryCompare(opened.shell, "sideSheet", null)
        tryVerify(function () { return result === "" })
    }

    // Ctrl+, opens the sheet in the wide layout.
    function test_keyboardOpensTheSheet() {
        const shell = createTemporaryObject(shellComponent, testCase, { width: 1000, height: 900 })
        waitForRendering(shell)
        shell.forceActiveFocus()
        keyClick(Qt.Key_Comma, Qt.ControlModifier)
        verify(shell.sideSheet)
        tryCompare(shell.sideSheet, "opened", true)
        compare(shell.pageStack.depth, 1)
        keyClick(Qt.Key_Escape)
        tryCompare(shell, "sideSheet", null)
    }

    // SideSheet.right completes with the value the sheet was closed with, or "".
    function test_resultOfRight() {
        let results = []
        SideSheet.right(testCase).then(function (v) { results.push(v) })
        let sheet = SideSheet.lastOpened
        tryCompare(sheet, "opened", true)
        sheet.closeWith("done")
        tryVerify(function () { return results.length === 1 })
        compare(results[0], "done")

        SideSheet.right(testCase).then(function (v) { results.push(v) })
        sheet = SideSheet.lastOpened
        tryCompare(sheet, "opened", true)
        sheet.close()
        tryVerify(function () { return results.length === 2 })
        compare(results[1], "")
    }

    // The sheet takes the new brightness's colour at once, while open.
    function test_recoloursAtOnce() {
        const opened = openSheet(1000)
        const surface = findChild(opened.sheet.background, "sideSheetSurface")
        verify(Qt.colorEqual(surface.color, "#fff8f3f9"))
        settings.setTheme("dark")
        verify(Qt.colorEqual(surface.color, "#ff2a282d"))
        settings.setTheme("auto")
        platformBrightness.dark = true
        verify(Qt.colorEqual(surface.color, "#ff2a282d"))
        platformBrightness.dark = false
        verify(Qt.colorEqual(surface.color, "#fff8f3f9"))
        opened.sheet.close()
    }
}
