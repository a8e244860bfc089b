import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo

// The shopping-list screen: the items of the current list, ticked, added, edited, deleted
// (with undo) and reordered by their handles; in the narrow layout the list bar above them.
// Its background is transparent so that the wide layout's frame shows through.
Item {
    id: screen

    // Set by the shell: the narrow layout shows the list bar above the items.
    property bool narrow: false
    readonly property int rowHeight: 56
    readonly property int undoMilliseconds: 5000
    readonly property alias itemsView: listView
    // The item dialog while it is open.
    property var itemDialog: null

    objectName: "groceryLists"

    ModelDependency { id: lists; type: "GroceryListModel" }
    ModelDependency { id: settings; type: "SettingsModel" }
    readonly property var model: lists.model
    readonly property bool dark: settings.model ? settings.model.dark : false
    readonly property color deleteColor: "#fff44336"

    // The screens expect at least one list.
    Component.onCompleted: {
        const model = Models.obtain("GroceryListModel")
        if (model.count === 0)
            model.newList("Nowa Lista")
    }

    // Gives { name, quantityText, unit } or null; `item` is the item to edit, or null.
    function promptForListItem(title, item) {
        const opening = Dialogs.open("PromptForListItem.qml", screen,
                                     { title: title, item: item === undefined ? null : item })
        itemDialog = Dialogs.lastOpened
        return opening.then(function (result) {
            screen.itemDialog = null
            return result
        })
    }

    function addFlow() {
        if (itemDialog !== null)
            return null
        return promptForListItem("Wpisz nazwę produktu", null).then(function (item) {
            if (item !== null)
                Models.obtain("GroceryListModel").addTaskFromText(item.name, item.quantityText,
                                                                  item.unit)
        })
    }

    // `item` is what row j shows; the edited item comes back unchecked.
    function editFlow(j, item) {
        if (itemDialog !== null)
            return null
        return promptForListItem("Edytuj produkt", item).then(function (edited) {
            if (edited !== null)
                Models.obtain("GroceryListModel").replaceTaskFromText(
                    j, edited.name, edited.quantityText, edited.unit)
        })
    }

    function deleteItem(j) {
        const model = Models.obtain("GroceryListModel")
        if (j < 0 || j >= model.currentItems.count)
            return
        model.deleteTaskWithUndo(j)
        MessageHostKey.show("Usunięto produkt", undoMilliseconds, "Cofnij", function () {
            Models.obtain("GroceryListModel").undo()
        })
    }

    // Drops the row from position a into the gap b (gaps 0..n before the move).
    function moveItem(a, b) {
        Models.obtain("GroceryListModel").moveTask(a, b)
    }

    // Where a dragged row lands: the gap at the row under its centre.
    function dropRow(from, offset) {
        const n = listView.count
        const over = Math.max(0, Math.min(n - 1, Math.floor((from * rowHeight + offset + rowHeight / 2) / rowHeight)))
        if (over !== from)
            moveItem(from, over > from ? over + 1 : over)
    }

    ListFlows { id: shareFlows; owner: screen }
    Shortcut {
        sequence: "Ctrl+Shift+C"
        enabled: screen.itemDialog === null && !Dialogs.shellCovered
        onActivated: shareFlows.copyAsText()
    }
    Shortcut {
        sequence: "Ctrl+Shift+S"
        enabled: screen.itemDialog === null && !Dialogs.shellCovered
        onActivated: shareFlows.saveAsPdf()
    }
    Shortcut {
        sequence: StandardKey.Print
        enabled: screen.itemDialog === null && !Dialogs.shellCovered
        onActivated: shareFlows.print()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: screen.itemDialog === null && !Dialogs.shellCovered
        onActivated: screen.addFlow()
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
        model: screen.model ? screen.model.currentItems : null
        clip: true
        focus: true
        currentIndex: -1
        keyNavigationEnabled: true
        // Room for the add button below the last row.
        bottomMargin: 88
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Keys.onDeletePressed: screen.deleteItem(currentIndex)

        move: Transition { NumberAnimation { property: "y"; duration: 150 } }
        moveDisplaced: Transition { NumberAnimation { property: "y"; duration: 150 } }

        delegate: Item {
            id: row

            required property int index
            required property string name
            required property bool checked
            required property string quantityText
            required property int unit
            required property string unitLabel

            objectName: "itemRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: screen.rowHeight
            z: handle.drag.active ? 2 : 0

            function editItem() {
                return screen.editFlow(index, { name: name, quantityText: quantityText, unit: unit })
            }

            // A click on the row gives it the keyboard focus (Delete, arrows).
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    listView.currentIndex = row.index
                    listView.forceActiveFocus()
                }
            }

            Rectangle {
                id: content
                objectName: "rowContent"
                width: row.width
                height: row.height
                color: handle.drag.active
                       ? (screen.dark ? "#ff3a3d38" : "#ffe8ebe2")
                       : (row.ListView.isCurrentItem && listView.activeFocus
                          ? (screen.dark ? "#22ffffff" : "#14000000") : "transparent")

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    spacing: 4

                    Item {
                        objectName: "dragHandle"
                        Layout.preferredWidth: 40
                        Layout.fillHeight: true
                        IconImage {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            sourceSize: Qt.size(24, 24)
                            source: "assets/icons/drag_handle.png"
                            color: AppColors.secondaryForeground(screen.dark)
                        }
                        MouseArea {
                            id: handle
                            anchors.fill: parent
                            cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                            drag.target: content
                            drag.axis: Drag.YAxis
                            drag.minimumY: -row.index * screen.rowHeight
                            drag.maximumY: (listView.count - 1 - row.index) * screen.rowHeight
                            drag.threshold: 4
                            onPressed: listView.currentIndex = row.index
                            onReleased: {
                                const offset = content.y
                                content.y = 0
                                if (drag.active || offset !== 0)
                                    screen.dropRow(row.index, offset)
                            }
                            onCanceled: content.y = 0
                        }
                    }
                    Label {
                        objectName: "itemName"
                        Layout.fillWidth: true
                        text: row.name
                        font.pixelSize: 16
                        font.strikeout: row.checked
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Label {
                        objectName: "itemQuantity"
                        text: row.quantityText + " "
                        font.pixelSize: 14
                    }
                    Label {
                        objectName: "itemUnit"
                        text: row.unitLabel
                        font.pixelSize: 14
                    }
                    CheckBox {
                        id: checkBox
                        objectName: "itemCheckBox"
                        checked: row.checked
                        focusPolicy: Qt.NoFocus
                        onToggled: {
                            Models.obtain("GroceryListModel").setTaskStatus(row.index, checked)
                            // The box follows the item again, for undo and reuse.
                            checked = Qt.binding(function () { return row.checked })
                        }
                    }
                    IconButton {
                        id: menuButton
                        objectName: "itemMenuButton"
                        iconSource: "assets/icons/more_vert.png"
                        toolTip: "Więcej"
                        onClicked: itemMenu.popup(menuButton, 0, menuButton.height)
                    }
                }
            }

            Menu {
                id: itemMenu
                objectName: "itemMenu"
                MenuItem {
                    objectName: "editItem"
                    text: "Edytuj"
                    onTriggered: row.editItem()
                }
                MenuItem {
                    id: deleteEntry
                    objectName: "deleteItem"
                    text: "Usuń"
                    Material.foreground: screen.deleteColor
                    onTriggered: screen.deleteItem(row.index)
                }
            }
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
            image: "assets/empty.png"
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
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Dodaj produkt (Ctrl+N)"
        onClicked: screen.addFlow()
        readonly property color ink: screen.dark ? "#ff132b17" : "#ffffffff"
        background: Rectangle {
            radius: 16
            color: AppColors.primary(screen.dark)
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
                source: "assets/icons/add.png"
                color: addButton.ink
            }
        }
    }
}
