import QtQuick
import QtQuick.Controls
import QtCore
import QtTest
import Pantrelo

// "Kopia zapasowa" in the settings: an export written to a file, the question before a
// restore naming what the file holds, and a file that is not a backup refused.
TestCase {
    id: testCase
    name: "Backup"
    width: 900
    height: 900
    when: windowShown
    visible: true

    readonly property url folder: StandardPaths.writableLocation(StandardPaths.TempLocation)

    Component {
        id: contentComponent
        SettingsContent { width: 600 }
    }
    SignalSpy { id: exported; target: Backup; signalName: "exportFinished" }

    function fileIn(name) {
        return folder + "/pantrelo-qml-" + Date.now() + "-" + name
    }

    function test_sectionAndButtons() {
        const content = createTemporaryObject(contentComponent, testCase)
        const section = findChild(content, "backupSection")
        verify(section)
        compare(section.title, "Kopia zapasowa")
        compare(findChild(section, "exportButton").text, "Eksportuj…")
        compare(findChild(section, "importButton").text, "Importuj…")
        verify(/^pantrelo-\d{4}-\d{2}-\d{2}\.json$/.test(Backup.suggestedFileName()))
    }

    function test_exportThenAskBeforeRestoring() {
        const lists = GroceryListModel
        lists.newList("Kopia testowa")
        const file = fileIn("kopia.json")
        exported.clear()
        Backup.exportTo(file)
        exported.wait(10000)
        compare(exported.signalArguments[0][0], true, exported.signalArguments[0][1])
        verify(exported.signalArguments[0][1].startsWith("Zapisano kopię zapasową: "))

        const content = createTemporaryObject(contentComponent, testCase)
        const section = findChild(content, "backupSection")
        section.importFrom(file)
        const question = Dialogs.lastOpened
        tryCompare(question, "opened", true)
        compare(question.title, "Zastąpić obecne dane kopią zapasową?")
        verify(question.text.startsWith("Kopia zawiera: " + lists.count + " "), question.text)
        // "Nie" leaves everything as it is and nothing waits for a restart.
        mouseClick(findChild(question, "noButton"))
        tryCompare(Dialogs, "openCount", 0)
        compare(lists.count > 0, true)
    }

    function test_aFileThatIsNotABackupIsRefused() {
        const missing = Backup.inspect(fileIn("nie-ma.json"))
        compare(missing.ok, false)
        verify(missing.text.startsWith("Nie można odczytać pliku"), missing.text)
        const restore = Backup.restoreInspected()
        compare(restore.ok, false)
        compare(restore.text, "Najpierw wybierz plik kopii zapasowej.")
    }
}
