import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.Recipes
import Pantrelo.Components

// "Importuj przepis…": an address pasted in, or a saved page chosen, and the recipe of that
// page read for the editor. While the page loads it shows progress and can be cancelled; a
// failure is said in the dialog, with a retry and the other ways in. The result is the
// editor's draft, or null when the user gives up.
Dialog {
    id: dialog

    // Given when an address or a file was dropped: the import starts at once.
    property string initialSource: ""
    readonly property alias importer: importer
    readonly property alias field: addressField
    // The file dialog while it is open (for tests).
    property var fileDialog: null
    property var draft: null
    signal finished(var result)

    objectName: "importRecipeDialog"
    title: "Importuj przepis"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(520, parent ? parent.width - 32 : 520)

    function importFrom(source) {
        addressField.text = source
        importer.start(source)
    }
    function submit() {
        if (!importer.busy && addressField.text.trim().length > 0)
            importer.start(addressField.text)
    }
    function cancel() {
        if (importer.busy) {
            importer.cancel()
            return
        }
        draft = null
        close()
    }
    function chooseFile() {
        const picker = Qt.createQmlObject(
            'import QtQuick.Dialogs; import QtCore; FileDialog {'
            + ' title: "Wybierz zapisaną stronę z przepisem";'
            + ' nameFilters: ["Strony internetowe (*.html *.htm)", "Wszystkie pliki (*)"];'
            + ' currentFolder: StandardPaths.writableLocation(StandardPaths.DownloadLocation) }',
            dialog, "recipePageDialog")
        picker.accepted.connect(function () {
            const file = picker.selectedFile.toString()
            picker.destroy()
            dialog.fileDialog = null
            dialog.importFrom(file)
        })
        picker.rejected.connect(function () {
            picker.destroy()
            dialog.fileDialog = null
        })
        fileDialog = picker
        picker.open()
    }

    RecipeImporter {
        id: importer
        objectName: "recipeImporter"
        onImported: function (result) {
            dialog.draft = result
            dialog.close()
        }
    }

    Shortcut {
        sequences: KeyboardShortcuts.sequences("close")
        enabled: dialog.opened
        onActivated: dialog.cancel()
    }

    ColumnLayout {
        width: parent ? parent.width : implicitWidth
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: "Wklej adres strony z przepisem albo wybierz stronę zapisaną w przeglądarce "
                  + "(.html, .htm). Przepis otworzy się w edytorze, zanim go zapiszesz."
            wrapMode: Text.Wrap
            opacity: 0.8
        }
        TextField {
            id: addressField
            objectName: "addressField"
            Layout.fillWidth: true
            placeholderText: "https://…"
            Accessible.name: "Adres strony z przepisem"
            enabled: !importer.busy
            selectByMouse: true
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            focus: true
            onAccepted: dialog.submit()
            TextFieldContextMenu {}
        }
        Button {
            objectName: "chooseFileButton"
            text: "Wybierz plik…"
            flat: true
            enabled: !importer.busy
            font.capitalization: Font.MixedCase
            onClicked: dialog.chooseFile()
        }

        ColumnLayout {
            objectName: "loadingPanel"
            visible: importer.busy
            Layout.fillWidth: true
            spacing: 4
            Label { text: "Wczytywanie strony…" }
            ProgressBar {
                objectName: "importProgress"
                Layout.fillWidth: true
                indeterminate: importer.progress < 0
                value: Math.max(0, importer.progress)
            }
        }

        ColumnLayout {
            objectName: "errorPanel"
            visible: !importer.busy && importer.errorText.length > 0
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "importError"
                Layout.fillWidth: true
                text: importer.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppColors.error()
            }
            Label {
                Layout.fillWidth: true
                text: "Sprawdź adres i spróbuj ponownie, albo zapisz stronę w przeglądarce "
                      + "i wybierz plik. Przepis możesz też wpisać sam w zakładce „Własne”."
                wrapMode: Text.Wrap
                opacity: 0.75
            }
        }
    }

    footer: DialogFooter {
        reject.objectName: "cancelButton"
        reject.text: "Anuluj"
        accept.objectName: "importButton"
        accept.text: importer.errorText.length > 0 ? "Ponów" : "Importuj"
        accept.enabled: !importer.busy && addressField.text.trim().length > 0
        onRejectClicked: dialog.cancel()
        onAcceptClicked: dialog.submit()
    }

    onOpened: {
        addressField.forceActiveFocus()
        if (initialSource.length > 0)
            importFrom(initialSource)
    }
    onClosed: {
        importer.cancel()
        finished(draft)
    }
}
