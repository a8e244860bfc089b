import QtQuick
import Pantrelo.List
import Pantrelo.Components
import Pantrelo.Core

// The list flows that the narrow bar and the side panel share: new list, rename, delete the
// list, delete the checked items. Deletions offer "Cofnij" for a few seconds.
QtObject {
    id: flows

    // The screen that asks; the dialogs open over its window.
    property Item owner
    readonly property int undoMilliseconds: MessageDurations.standard

    function lists() { return GroceryListModel }

    // A new empty list, made current; nothing for a cancelled or empty name.
    function newList() {
        return Dialogs.promptForString(owner, "Podaj nazwę listy").then(function (name) {
            if (name === null)
                return
            const model = flows.lists()
            model.newList(name)
            model.currentListIndex = model.count - 1
        })
    }

    function rename() {
        const model = lists()
        return Dialogs.promptForString(owner, "Wpisz nową nazwę listy", model.currentListName)
            .then(function (name) {
                if (name !== null)
                    model.renameList(name, model.currentListIndex)
            })
    }

    // Deletes the current list once confirmed. The screens always expect a list, so the
    // last one deleted is at once replaced by an empty "Nowa Lista".
    function deleteList(title) {
        return Dialogs.promptForBoolean(owner, title).then(function (yes) {
            if (!yes)
                return
            const model = flows.lists()
            const name = model.currentListName
            model.deleteCurrentListWithUndo()
            if (model.count === 0)
                model.newList("Nowa Lista")
            flows.offerUndo("Usunięto listę „" + name + "”")
        })
    }

    function deleteChecked() {
        return Dialogs.promptForBoolean(owner, "Czy chcesz usunąć zaznaczone obiekty")
            .then(function (yes) {
                if (!yes)
                    return
                const model = flows.lists()
                const before = model.currentItems.count
                model.deleteCheckedWithUndo(model.currentListIndex)
                const removed = before - model.currentItems.count
                if (removed > 0)
                    flows.offerUndo(removed === 1 ? "Usunięto 1 zaznaczony produkt"
                                                  : "Usunięto zaznaczone produkty: " + removed)
            })
    }

    // Sharing the current list: as plain text on the clipboard, as a PDF file, or on paper.
    function copyAsText() {
        const model = lists()
        ListExport.copyListAsText(model.currentListIndex)
        MessageHostKey.show("Skopiowano listę „" + model.currentListName + "” do schowka", MessageDurations.brief)
    }
    function saveAsPdf() {
        const model = lists()
        const dialog = Qt.createQmlObject(
            'import QtQuick.Dialogs; import QtCore; FileDialog {'
            + ' fileMode: FileDialog.SaveFile; title: "Zapisz jako PDF"; defaultSuffix: "pdf";'
            + ' nameFilters: ["PDF (*.pdf)"];'
            + ' currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation) }',
            owner, "pdfDialog")
        dialog.selectedFile = dialog.currentFolder + "/"
            + encodeURIComponent(model.currentListName.replace(/[\\/:*?"<>|]/g, "_")) + ".pdf"
        dialog.accepted.connect(function () {
            const lists = GroceryListModel
            const error = ListExport.saveListAsPdf(lists.currentListIndex, dialog.selectedFile)
            MessageHostKey.show(error === "" ? "Zapisano listę „" + lists.currentListName + "” jako PDF"
                                             : "Nie udało się zapisać pliku PDF. " + error,
                               MessageDurations.standard)
            dialog.destroy()
        })
        dialog.rejected.connect(function () { dialog.destroy() })
        dialog.open()
        return dialog
    }

    function printCurrentList() {
        const model = lists()
        const error = ListExport.printList(model.currentListIndex)
        if (error !== "")
            MessageHostKey.show("Nie udało się wydrukować listy. " + error,
                                MessageDurations.failure)
    }

    function offerUndo(text) {
        MessageHostKey.show(text, undoMilliseconds, "Cofnij", function () {
            ListUndo.undo()
        })
    }
}
