pragma Singleton
import QtQuick

// The settings side sheet of the wide layout.
QtObject {
    // The sheet opened last (for the shell and for tests).
    property var lastOpened: null

    // Shows the side sheet over `context`'s window; the promise completes when it has
    // closed, with the value it was closed with, or "" when it was closed without one.
    function right(context) {
        // Loaded by name: a singleton that named the panel as a type would depend on its own
        // module.
        const component = Qt.createComponent("SideSheetPanel.qml")
        if (component.status !== Component.Ready)
            console.error(component.errorString())
        const sheet = component.createObject(context)
        lastOpened = sheet
        return new Promise(function (resolve) {
            sheet.finished.connect(function (value) {
                resolve(value)
                sheet.destroy()
            })
            sheet.open()
        })
    }
}
