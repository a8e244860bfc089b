import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Pantrelo.List
import Pantrelo.Components

// One list in the side panel: a row with rounded ends, the current list coloured and bold,
// the others tinted under the pointer. Only the current entry offers rename and delete, so
// both act on the entry that shows them. Tab reaches every entry; Enter or Space opens the
// list, F2 renames it, Delete deletes it, Up and Down move to the neighbours, and a right
// click, the Menu key or Shift+F10 open its menu ("Zmień nazwę", "Usuń", and the list's
// sharing: as text, as PDF, printed).
Rectangle {
    id: entry

    // Position of the list in `lists`, and its name.
    required property int listIndex
    required property string name
    property bool current: false
    property bool dark: AppColors.dark()
    // Set by the shared list flows.
    property ListFlows flows
    readonly property bool hovered: mouse.containsMouse
    readonly property alias pressed: mouse.pressed
    // Made when first opened: the side panel does not make a menu for every list at start.
    property Menu menu: null
    // Room that the entry needs to show its name whole, with the buttons of the current one.
    readonly property real neededWidth: 16 + icon.width + 12 + nameLabel.implicitWidth + 8
                                        + actionsWidth + 24
    readonly property real actionsWidth: 20 + 8 + 20

    objectName: "listSidebarItem" + listIndex
    height: 56
    radius: 80
    color: current ? AppColors.currentList(dark)
                   : (hovered || pressed ? AppColors.hover(dark) : "transparent")
    Behavior on color { ColorAnimation { duration: 200 } }

    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: current ? name + ", bieżąca lista" : name
    Accessible.onPressAction: navigateToList()

    function navigateToList() { GroceryListModel.changeListToIndex(listIndex) }
    function renameGroceryList() { return flows.rename() }
    function deleteList() { return flows.deleteList("Czy na pewno chcesz usunąć listę?") }
    // The rename and delete flows act on the current list: the entry becomes current first.
    // The focus stays on the entry (not on a closed menu) for when the dialog has closed.
    function renameThis() {
        navigateToList()
        entry.forceActiveFocus()
        return renameGroceryList()
    }
    function deleteThis() {
        navigateToList()
        entry.forceActiveFocus()
        return deleteList()
    }
    function openMenu(x, y) {
        if (!menu)
            menu = menuComponent.createObject(entry)
        menu.popup(entry, x === undefined ? 40 : x, y === undefined ? entry.height : y)
    }
    function focusNeighbour(step) {
        const view = ListView.view
        if (!view)
            return
        // Newest on top: the entry below shows the list before this one.
        const row = view.count - 1 - listIndex + step
        if (row < 0 || row >= view.count)
            return
        view.positionViewAtIndex(row, ListView.Contain)
        const next = view.itemAtIndex(row)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    Keys.onPressed: function (event) {
        const shiftF10 = event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
            navigateToList()
        else if (event.key === Qt.Key_F2)
            renameThis()
        else if (event.key === Qt.Key_Delete)
            deleteThis()
        else if (event.key === Qt.Key_Up)
            focusNeighbour(-1)
        else if (event.key === Qt.Key_Down)
            focusNeighbour(1)
        else if (event.key === Qt.Key_Menu || shiftF10)
            openMenu()
        else
            return
        event.accepted = true
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function (event) {
            if (event.button === Qt.RightButton)
                entry.openMenu(event.x, event.y)
            else
                entry.navigateToList()
        }
    }

    IconImage {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        sourceSize: Qt.size(24, 24)
        source: "qrc:/Pantrelo/icons/list.svg"
        color: AppColors.foreground(entry.dark)
    }
    Label {
        id: nameLabel
        textFormat: Text.PlainText
        objectName: "listName"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: actions.left
        anchors.rightMargin: actions.visible ? 8 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: entry.name
        font.pixelSize: 15
        font.weight: entry.current ? 800 : 300
        color: AppColors.foreground(entry.dark)
        elide: Text.ElideRight
        maximumLineCount: 1
        // The whole name under the pointer when it had to be shortened; a tooltip of its
        // own, because the shared one would read a name as markup.
        ToolTip {
            id: nameTip
            objectName: "listNameTip"
            visible: nameLabel.truncated && entry.hovered
            delay: 600
            text: entry.name
            contentItem: Label {
                textFormat: Text.PlainText
                text: nameTip.text
                font: nameTip.font
                wrapMode: Text.Wrap
                color: nameTip.Material.foreground
            }
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: entry.current
        width: visible ? implicitWidth : 0

        IconButton {
            objectName: "renameButton"
            implicitWidth: 20
            implicitHeight: 20
            iconSize: 20
            iconSource: "qrc:/Pantrelo/icons/edit.svg"
            iconColor: AppColors.foreground(entry.dark)
            toolTip: "Zmień nazwę"
            shortcut: "F2"
            onClicked: entry.renameGroceryList()
        }
        IconButton {
            objectName: "deleteButton"
            implicitWidth: 20
            implicitHeight: 20
            iconSize: 20
            iconSource: "qrc:/Pantrelo/icons/delete.svg"
            iconColor: AppColors.foreground(entry.dark)
            toolTip: "Usuń listę"
            shortcut: "Delete"
            onClicked: entry.deleteList()
        }
    }

    Rectangle {
        objectName: "entryFocusRing"
        anchors.fill: parent
        radius: entry.radius
        color: "transparent"
        border.width: 2
        border.color: AppColors.foreground(entry.dark)
        visible: entry.activeFocus
    }

    Component {
        id: menuComponent
        Menu {
            objectName: "listEntryMenu"
            MenuItem {
                objectName: "renameEntry"
                text: "Zmień nazwę"
                onTriggered: entry.renameThis()
            }
            MenuItem {
                objectName: "deleteEntry"
                text: "Usuń"
                Material.foreground: AppColors.red
                onTriggered: entry.deleteThis()
            }
            MenuSeparator {}
            // Sharing acts on the current list, as in the narrow layout's list bar.
            MenuItem {
                objectName: "copyAsTextEntry"
                text: "Kopiuj jako tekst"
                onTriggered: { entry.navigateToList(); entry.flows.copyAsText() }
            }
            MenuItem {
                objectName: "saveAsPdfEntry"
                text: "Zapisz jako PDF…"
                onTriggered: { entry.navigateToList(); entry.flows.saveAsPdf() }
            }
            MenuItem {
                objectName: "printEntry"
                text: "Drukuj…"
                onTriggered: { entry.navigateToList(); entry.flows.printCurrentList() }
            }
            MenuSeparator {}
            // Grouping holds for every list.
            MenuItem {
                objectName: "groupBySectionEntry"
                text: "Grupuj według działów"
                checkable: true
                checked: GroceryListModel.grouped
                onTriggered: GroceryListModel.grouped = checked
            }
        }
    }
}
