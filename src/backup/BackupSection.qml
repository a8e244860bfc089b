import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pantrelo.Backup
import Pantrelo.Components
import Pantrelo.Core

// "Kopia zapasowa": everything the user made to one file, and back. A restore replaces the
// data as a whole after a question that says what the file holds, and restarts the
// application to load it.
ExpansionSection {
    id: section

    // The dialog of the last step (for tests).
    property var lastFileDialog: null

    objectName: "backupSection"
    title: "Kopia zapasowa"
    iconSource: "qrc:/Pantrelo/icons/receipt_long.svg"
    expanded: true

    function fileDialog(save) {
        const dialog = Qt.createQmlObject(
            'import QtQuick.Dialogs; import QtCore; FileDialog {'
            + ' nameFilters: ["Kopia zapasowa Pantrelo (*.json)", "Wszystkie pliki (*)"];'
            + ' defaultSuffix: "json";'
            + ' currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation) }',
            section, "backupFileDialog")
        dialog.fileMode = save ? 2 : 0  // FileDialog.SaveFile : FileDialog.OpenFile
        dialog.title = save ? "Eksportuj kopię zapasową" : "Importuj kopię zapasową"
        dialog.rejected.connect(function () { dialog.destroy() })
        section.lastFileDialog = dialog
        return dialog
    }

    function startExport() {
        const dialog = fileDialog(true)
        dialog.selectedFile = dialog.currentFolder + "/" + Backup.suggestedFileName()
        dialog.accepted.connect(function () {
            Backup.exportTo(dialog.selectedFile)
            dialog.destroy()
        })
        dialog.open()
    }

    function startImport() {
        const dialog = fileDialog(false)
        dialog.accepted.connect(function () {
            const file = dialog.selectedFile
            dialog.destroy()
            importFrom(file)
        })
        dialog.open()
    }

    // The question, then the restore; split from the file dialog for tests.
    function importFrom(file) {
        const found = Backup.inspect(file)
        if (!found.ok) {
            MessageHostKey.show(found.text, MessageDurations.longText)
            return
        }
        Dialogs.promptForBoolean(
            section, "Zastąpić obecne dane kopią zapasową?",
            "Kopia zawiera: " + found.text + ". Obecne listy, własne i ulubione przepisy, "
            + "ulubione sklepy oraz ustawienia zostaną zastąpione. Pantrelo uruchomi się "
            + "ponownie, aby wczytać dane.").then(function (yes) {
                if (!yes)
                    return
                const staged = Backup.restoreInspected()
                if (!staged.ok) {
                    MessageHostKey.show(staged.text, MessageDurations.longText)
                    return
                }
                Backup.restartAfterClose()
                section.Window.window.close()
            })
    }

    Connections {
        target: Backup
        function onExportFinished(ok, message) { MessageHostKey.show(message, ok ? MessageDurations.standard
                                                                       : MessageDurations.longText) }
    }

    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.leftMargin: 59
        Layout.rightMargin: 16
        Layout.topMargin: 4
        text: "Zapisz listy, własne i ulubione przepisy, ulubione sklepy oraz ustawienia w pliku, "
              + "aby przenieść je na inny komputer lub odtworzyć w razie potrzeby."
        wrapMode: Text.Wrap
        font.pixelSize: 14
        opacity: 0.8
    }
    RowLayout {
        Layout.leftMargin: 59
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 8
        Button {
            objectName: "exportButton"
            text: "Eksportuj…"
            enabled: !Backup.busy
            font.capitalization: Font.MixedCase
            Accessible.name: "Eksportuj kopię zapasową"
            onClicked: section.startExport()
        }
        Button {
            objectName: "importButton"
            text: "Importuj…"
            enabled: !Backup.busy
            font.capitalization: Font.MixedCase
            Accessible.name: "Importuj kopię zapasową"
            onClicked: section.startImport()
        }
    }
}
