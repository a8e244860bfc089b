import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.List
import Pantrelo.Components

// One row of the shopping-list screen (GroceryLists): the item's handle, name, kitchen measure,
// amount, check box and menu, with its section's header above it when it opens a section.
// A click gives it the keyboard focus, a right click or the menu button opens its menu, and
// its handle drags it within its section.
Item {
    id: row

    // The list screen that shows the row, and its view.
    property Item owner
    property ListView view

    required property int index
    required property string name
    required property bool checked
    required property string quantityText
    required property int unit
    required property string unitLabel
    required property bool hasAmount
    required property string measure
    required property int itemIndex
    required property string section
    required property int sectionId
    required property bool sectionStart

    // Grouped, the first row of a section carries the section's header above it.
    readonly property bool showHeader: sectionStart && sectionId >= 0
    readonly property real headerSpace: showHeader ? row.owner.headerHeight : 0

    objectName: "itemRow" + index
    width: ListView.view ? ListView.view.width : 0
    height: row.owner.rowHeight + headerSpace
    z: handle.drag.active ? 2 : 0
    Accessible.role: Accessible.ListItem
    Accessible.name: name + (hasAmount ? ", " + quantityText + " " + unitLabel : "")
                     + (measure !== "" ? ", " + measure : "")
                     + (checked ? ", zaznaczone" : ", niezaznaczone")

    function editItem() {
        return row.owner.editFlow(itemIndex, { name: name, quantityText: hasAmount ? quantityText : "",
                                            unit: unit })
    }
    // A menu's action leaves the focus on its row, not on the closed menu.
    function takeFocus() {
        row.owner.focusRow(index)
    }
    // Made when first opened: a long list does not make a menu for every row at start.
    property Menu itemMenu: null
    // Under the menu button, or for the keyboard and a right click at the row.
    function openMenu(atRow, x, y) {
        if (!itemMenu)
            itemMenu = itemMenuComponent.createObject(row)
        if (atRow)
            itemMenu.popup(row, x === undefined ? 48 : x, y === undefined ? row.height : y)
        else
            itemMenu.popup(menuButton, 0, menuButton.height)
    }

    // Made only for a row that opens a section: most rows never show one, and no row does
    // before the word forms have grouped the list.
    Loader {
        active: row.showHeader
        width: row.width
        height: row.headerSpace
        sourceComponent: SectionHeader {
            sectionId: row.sectionId
            owner: row.owner
            view: row.view
        }
    }

    Item {
        id: body
        y: row.headerSpace
        width: row.width
        height: row.owner.rowHeight

        // A click on the row gives it the keyboard focus (Delete, arrows); a right click
        // opens its menu.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: function (mouse) {
                row.owner.focusRow(row.index)
                if (mouse.button === Qt.RightButton)
                    row.openMenu(true, mouse.x, mouse.y + row.headerSpace)
            }
        }

        Rectangle {
            id: content
            objectName: "rowContent"
            width: row.width
            height: row.owner.rowHeight
            color: handle.drag.active
                   ? AppColors.dragged()
                   : (row.ListView.isCurrentItem && row.owner.rowsFocused
                      ? AppColors.focusedRow() : "transparent")

            Rectangle {
                objectName: "rowFocusRing"
                anchors.fill: parent
                anchors.margins: 1
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: AppColors.primary()
                visible: row.ListView.isCurrentItem && row.owner.rowsFocused
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 4

                Item {
                    objectName: "dragHandle"
                    Layout.preferredWidth: 40
                    Layout.fillHeight: true
                    Accessible.role: Accessible.Grip
                    Accessible.name: "Przeciągnij, aby przenieść (Alt+strzałki)"
                    IconImage {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        sourceSize: Qt.size(24, 24)
                        source: "qrc:/Pantrelo/icons/drag_handle.svg"
                        color: AppColors.secondaryForeground()
                    }
                    MouseArea {
                        id: handle
                        anchors.fill: parent
                        cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                        drag.target: content
                        drag.axis: Drag.YAxis
                        drag.minimumY: -row.y - row.headerSpace
                        drag.maximumY: Math.max(0, row.view.contentHeight - row.y - row.height)
                        drag.threshold: 4
                        onPressed: row.view.currentIndex = row.index
                        onReleased: {
                            const offset = content.y
                            content.y = 0
                            if (drag.active || offset !== 0)
                                row.owner.dropRow(row.index, offset)
                        }
                        onCanceled: content.y = 0
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "itemName"
                    Layout.fillWidth: true
                    text: row.name
                    font.pixelSize: 16
                    font.strikeout: row.checked
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                // A recipe's kitchen measure, where it gave no amount in a shop unit.
                Label {
                    objectName: "itemMeasure"
                    visible: text !== ""
                    text: row.measure
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: AppColors.secondaryForeground()
                    elide: Text.ElideRight
                    Layout.maximumWidth: row.width / 3
                }
                // No amount (-1 stored) shows no figure.
                Label {
                    textFormat: Text.PlainText
                    objectName: "itemQuantity"
                    visible: row.hasAmount
                    text: row.hasAmount ? row.quantityText + " " : ""
                    font.pixelSize: 14
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "itemUnit"
                    visible: row.hasAmount
                    text: row.hasAmount ? row.unitLabel : ""
                    font.pixelSize: 14
                }
                CheckBox {
                    id: checkBox
                    objectName: "itemCheckBox"
                    checked: row.checked
                    // Space on the row ticks it: one stop per row for Tab.
                    focusPolicy: Qt.NoFocus
                    Accessible.name: row.name
                    onToggled: {
                        GroceryListModel.setItemChecked(row.itemIndex, checked)
                        // The box follows the item again, for undo and reuse.
                        checked = Qt.binding(function () { return row.checked })
                    }
                }
                IconButton {
                    id: menuButton
                    objectName: "itemMenuButton"
                    iconSource: "qrc:/Pantrelo/icons/more_vert.svg"
                    toolTip: "Więcej"
                    shortcut: "Shift+F10"
                    Accessible.name: "Więcej: " + row.name
                    // The list is one Tab stop; its rows' menus open with the Menu key or
                    // Shift+F10, so that the focus stays on the rows.
                    focusPolicy: Qt.NoFocus
                    onClicked: row.openMenu(false)
                }
            }
        }
    }

    Component {
        id: itemMenuComponent
        Menu {
            objectName: "itemMenu"
            MenuItem {
                objectName: "editItem"
                text: "Edytuj"
                onTriggered: {
                    row.takeFocus()
                    row.editItem()
                }
            }
            MenuItem {
                objectName: "toggleItem"
                text: row.checked ? "Odznacz" : "Zaznacz"
                onTriggered: {
                    row.takeFocus()
                    row.owner.toggleItem(row.itemIndex)
                }
            }
            MenuItem {
                objectName: "moveToSectionItem"
                text: "Przenieś do działu…"
                onTriggered: {
                    row.takeFocus()
                    row.owner.openSectionMenu(row.itemIndex, row)
                }
            }
            MenuItem {
                id: deleteEntry
                objectName: "deleteItem"
                text: "Usuń"
                Material.foreground: AppColors.red
                onTriggered: {
                    row.takeFocus()
                    row.owner.deleteItem(row.itemIndex)
                }
            }
        }
    }
}
