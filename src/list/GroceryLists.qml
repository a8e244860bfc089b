import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.List
import Pantrelo.Components
import Pantrelo.Core

// The shopping-list screen: the items of the current list, ticked, added, edited, deleted
// (with undo) and reordered by their handles; in the narrow layout the list bar above them.
// Grouped, the items stand under the headers of their shop sections, in the shop's order;
// a header moves its section by dragging or Alt+Up/Alt+Down.
// Its background is transparent so that the wide layout's frame shows through.
// Keyboard: arrows move between rows, Space ticks, Enter or F2 edits, Delete deletes,
// Alt+Up/Alt+Down move the row (within its section), the Menu key or Shift+F10 opens its
// menu; Up on a section's first row goes to its header; Ctrl+N adds a product, Ctrl+Shift+N
// makes a list, Ctrl+PgUp/Ctrl+PgDown switch lists.
Item {
    id: screen

    // Set by the shell: the narrow layout shows the list bar above the items.
    property bool narrow: false
    readonly property int rowHeight: 56
    readonly property int headerHeight: 44
    // Room below the last row, so that the add button never covers its check box.
    readonly property int addButtonRoom: 88
    readonly property int undoMilliseconds: MessageDurations.standard
    readonly property alias itemsView: listView
    // The item dialog while it is open.
    property var itemDialog: null

    objectName: "groceryLists"
    readonly property var model: GroceryListModel

    // The screens expect at least one list.
    Component.onCompleted: {
        const model = GroceryListModel
        if (model.count === 0)
            model.newList("Nowa Lista")
        ensureFocus()
    }
    // The rows take the keyboard focus whenever nothing else has it (the section shown,
    // a first item added, a dialog closed whose focused item went away), so that the arrows
    // always work and the focus is never lost.
    function ensureFocus() {
        Qt.callLater(function () {
            if (!listView.visible)
                return
            const window = screen.Window.window
            if (window && (window.activeFocusItem === null
                           || window.activeFocusItem === window.contentItem))
                listView.forceActiveFocus()
        })
    }

    // Gives { name, quantityText, unit } or null; `item` is the item to edit, or null.
    function promptForListItem(title, item) {
        const opening = Dialogs.open(Qt.resolvedUrl("PromptForListItem.qml"), screen,
                                     { title: title, item: item === undefined ? null : item })
        itemDialog = Dialogs.lastOpened
        return opening.then(function (result) {
            screen.itemDialog = null
            screen.ensureFocus()
            return result
        })
    }

    function addFlow() {
        if (itemDialog !== null)
            return null
        return promptForListItem("Wpisz nazwę produktu", null).then(function (item) {
            if (item !== null)
                GroceryListModel.addItemFromText(item.name, item.quantityText,
                                                                  item.unit)
        })
    }

    // `item` is what row j shows; the edited item comes back unchecked.
    function editFlow(j, item) {
        if (itemDialog !== null)
            return null
        return promptForListItem("Edytuj produkt", item).then(function (edited) {
            if (edited !== null)
                GroceryListModel.replaceItemFromText(
                    j, edited.name, edited.quantityText, edited.unit)
        })
    }

    // The item index of screen row r; -1 for none.
    function itemAt(r) {
        return GroceryListModel.currentItems.itemIndexAt(r)
    }
    function deleteItem(j) {
        const model = GroceryListModel
        if (j < 0 || j >= model.currentItems.count)
            return
        model.deleteItemWithUndo(j)
        MessageHostKey.show("Usunięto produkt", undoMilliseconds, "Cofnij", function () {
            ListUndo.undo()
        })
    }

    // Row j one place up (-1) or down (+1) within its section; the focus travels with it.
    function moveItemBy(j, step) {
        if (GroceryListModel.moveRow(j, step))
            listView.currentIndex = j + step
    }
    function toggleItem(j) {
        const model = GroceryListModel
        if (j >= 0 && j < model.currentItems.count)
            model.setItemChecked(j, !model.itemChecked(j))
    }
    // The list `step` places away in the order the lists are shown: the narrow picker shows
    // them in their order, the side panel with the newest on top.
    function switchList(step) {
        const model = GroceryListModel
        const target = model.currentListIndex + (narrow ? step : -step)
        if (target >= 0 && target < model.count)
            model.changeListToIndex(target)
    }
    readonly property bool shortcutsEnabled: itemDialog === null && !Dialogs.shellCovered

    // Where a dragged row lands: the place of the row under its centre, within its section
    // (above the first row or below the last, the section's end).
    function dropRow(from, offset) {
        const n = listView.count
        const dragged = listView.itemAtIndex(from)
        if (!dragged)
            return
        const centre = dragged.y + dragged.height - rowHeight / 2 + offset
        let over = listView.indexAt(10, centre)
        if (over < 0) {
            const items = GroceryListModel.currentItems
            const section = items.sectionIdAt(from)
            over = from
            // Beyond the section: its first or last row.
            while (offset < 0 && over > 0 && items.sectionIdAt(over - 1) === section
                   && listView.itemAtIndex(over - 1)
                   && listView.itemAtIndex(over - 1).y + listView.itemAtIndex(over - 1).height / 2 > centre)
                --over
            while (offset > 0 && over < n - 1 && items.sectionIdAt(over + 1) === section)
                ++over
        }
        if (over !== from)
            GroceryListModel.dropRow(from, over)
    }
    // The rows have the keyboard focus, not a section header inside the list.
    readonly property bool rowsFocused: listView.activeFocus && Window.activeFocusItem === listView
    // Section headers by section number, while they exist, for the keyboard.
    property var headers: ({})
    function focusHeader(sectionId) {
        const header = headers[sectionId]
        if (header && header.visible) {
            header.forceActiveFocus()
            return true
        }
        return false
    }
    // The first and the last row of a section; -1 for none.
    function firstRowOf(sectionId) {
        const items = GroceryListModel.currentItems
        for (let r = 0; r < items.count; ++r)
            if (items.sectionIdAt(r) === sectionId)
                return r
        return -1
    }
    function lastRowOf(sectionId) {
        const items = GroceryListModel.currentItems
        for (let r = items.count - 1; r >= 0; --r)
            if (items.sectionIdAt(r) === sectionId)
                return r
        return -1
    }
    function focusRow(r) {
        if (r < 0)
            return
        // A header keeps the focus inside the list's scope unless it lets go.
        for (const id in headers)
            headers[id].focus = false
        listView.currentIndex = r
        listView.forceActiveFocus()
    }
    // Moves a section in the walking order; the focus stays on its header.
    function moveSectionBy(sectionId, step) {
        if (!GroceryListModel.moveSection(sectionId, step))
            return
        Qt.callLater(function () {
            listView.forceLayout()
            focusHeader(sectionId)
        })
    }
    // The section menu's item, while the menu is open.
    property int sectionMenuItem: -1
    function openSectionMenu(itemIndex, parentItem) {
        sectionMenuItem = itemIndex
        sectionMenu.currentSection = GroceryListModel.currentItems.sectionIdAt(
                    GroceryListModel.currentItems.rowOfItem(itemIndex))
        sectionEntries.active = true
        sectionMenu.popup(parentItem, 48, parentItem.height)
    }

    ListFlows { id: shareFlows; owner: screen }
    readonly property alias flows: shareFlows
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listCopy")
        enabled: screen.shortcutsEnabled
        onActivated: shareFlows.copyAsText()
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listPdf")
        enabled: screen.shortcutsEnabled
        onActivated: shareFlows.saveAsPdf()
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listPrint")
        enabled: screen.itemDialog === null && !Dialogs.shellCovered
        onActivated: shareFlows.printCurrentList()
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listAdd")
        enabled: screen.shortcutsEnabled
        onActivated: screen.addFlow()
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listNew")
        enabled: screen.shortcutsEnabled
        onActivated: shareFlows.newList()
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listSwitch.previous")
        enabled: screen.shortcutsEnabled
        onActivated: screen.switchList(-1)
    }
    Shortcut {
        sequence: KeyboardShortcuts.sequence("listSwitch.next")
        enabled: screen.shortcutsEnabled
        onActivated: screen.switchList(1)
    }

    Loader {
        id: topBar
        objectName: "mobileTopBarLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        active: screen.narrow
        height: active && item ? item.implicitHeight : 0
        sourceComponent: MobileTopBar {}
    }

    ListView {
        id: listView
        objectName: "itemsView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        visible: count > 0
        onVisibleChanged: screen.ensureFocus()
        model: screen.model ? screen.model.currentItems : null
        clip: true
        focus: true
        activeFocusOnTab: true
        currentIndex: -1
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "Produkty na liście"
        // Coming in with Tab, the first row shows the focus.
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        // Room for the add button below the last row.
        bottomMargin: screen.addButtonRoom
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Keys.onDeletePressed: screen.deleteItem(screen.itemAt(currentIndex))
        Keys.onSpacePressed: screen.toggleItem(screen.itemAt(currentIndex))
        Keys.onReturnPressed: if (currentItem) currentItem.editItem()
        Keys.onEnterPressed: if (currentItem) currentItem.editItem()
        Keys.onUpPressed: function (event) {
            if (event.modifiers & Qt.AltModifier) {
                screen.moveItemBy(currentIndex, -1)
                return
            }
            // From a section's first row to its header.
            const items = GroceryListModel.currentItems
            const section = items.sectionIdAt(currentIndex)
            if (section >= 0 && (currentIndex === 0 || items.sectionIdAt(currentIndex - 1) !== section)
                    && screen.focusHeader(section))
                return
            event.accepted = false
        }
        Keys.onDownPressed: function (event) {
            if (event.modifiers & Qt.AltModifier)
                screen.moveItemBy(currentIndex, 1)
            else
                event.accepted = false
        }
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_F2 && currentItem) {
                currentItem.editItem()
                event.accepted = true
            } else if ((event.key === Qt.Key_Menu
                        || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))
                       && currentItem) {
                currentItem.openMenu(true)
                event.accepted = true
            }
        }

        move: Transition { NumberAnimation { property: "y"; duration: 150 } }
        moveDisplaced: Transition { NumberAnimation { property: "y"; duration: 150 } }


        delegate: ListItemRow {
            owner: screen
            view: listView
        }
    }

    // "Przenieś do działu…": the sections in the shop's order, the item's own ticked.
    Menu {
        id: sectionMenu
        objectName: "sectionMenu"
        property int currentSection: -1
        title: "Przenieś do działu…"
        // Wide enough for the longest name ("Słodycze i przekąski") unshortened.
        width: Math.min(300, screen.width - 32)
        Instantiator {
            id: sectionEntries
            // Made when the menu first opens: start-up does not pay for fifteen entries.
            active: false
            model: GroceryListModel.sections
            delegate: MenuItem {
                required property var modelData
                objectName: "sectionEntry" + modelData.id
                text: modelData.name
                checkable: true
                checked: modelData.id === sectionMenu.currentSection
                onTriggered: {
                    const item = screen.sectionMenuItem
                    screen.sectionMenuItem = -1
                    if (item >= 0)
                        GroceryListModel.moveItemToSection(item, modelData.id)
                    const r = GroceryListModel.currentItems.rowOfItem(item)
                    if (r >= 0)
                        screen.focusRow(r)
                }
            }
            onObjectAdded: function (index, object) { sectionMenu.insertItem(index, object) }
            onObjectRemoved: function (index, object) { sectionMenu.removeItem(object) }
        }
    }

    Connections {
        target: GroceryListModel
        function onJoinedOnAdd(message) {
            MessageHostKey.show(message, screen.undoMilliseconds, "Cofnij", function () {
                ListUndo.undo()
            })
        }
    }

    Loader {
        objectName: "emptyLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        active: listView.count === 0
        sourceComponent: Empty {
            text: "Brak produktów na liście"
            image: "qrc:/Pantrelo/assets/empty.png"
        }
    }

    // The floating add button, drawn plainly so that it looks the same on every backend.
    AbstractButton {
        id: addButton
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: "Dodaj produkt"
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: screen.addFlow()
        Keys.onEnterPressed: screen.addFlow()
        ToolTip.visible: hovered || visualFocus
        ToolTip.delay: 600
        ToolTip.text: KeyboardShortcuts.hint("Dodaj produkt", "listAdd")
        onClicked: screen.addFlow()
        readonly property color ink: AppColors.onPrimary()
        background: Rectangle {
            radius: 16
            color: AppColors.primary()
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: addButton.ink
                opacity: addButton.pressed ? 0.16 : (addButton.hovered ? 0.08 : 0)
            }
        }
        contentItem: Item {
            IconImage {
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize: Qt.size(24, 24)
                source: "qrc:/Pantrelo/icons/add.svg"
                color: addButton.ink
            }
        }
        FocusRing {
            anchors.margins: -3
            radius: 19
            border.color: AppColors.foreground()
        }
    }
}
