import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.List
import Pantrelo.Components

// The list bar of the narrow layout: the list picker, then new list, rename and the delete
// menu (the list, or its checked items), each after a confirmation. F2 on the picker
// renames the list.
Rectangle {
    id: bar

    objectName: "mobileTopBar"
    implicitHeight: 56
    color: AppColors.subNavigation()
    readonly property var model: GroceryListModel
    readonly property color deleteColor: AppColors.red
    readonly property alias picker: picker
    readonly property alias flows: flows

    ListFlows { id: flows; owner: bar }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 0

        ComboBox {
            id: picker
            objectName: "listPicker"
            Layout.fillWidth: true
            Layout.minimumWidth: 100
            Layout.rightMargin: 10
            Layout.alignment: Qt.AlignVCenter
            // The compact height.
            implicitHeight: 40
            topInset: 0
            bottomInset: 0
            flat: true
            model: bar.model ? bar.model.listNames : []
            currentIndex: bar.model ? bar.model.currentListIndex : -1
            Accessible.name: "Lista zakupów: " + displayText
            Keys.onPressed: function (event) {
                if (event.key === Qt.Key_F2) {
                    flows.rename()
                    event.accepted = true
                }
            }

            // The switch waits for the frame that closes the picker.
            onActivated: function (index) {
                currentIndex = Qt.binding(function () {
                    return bar.model ? bar.model.currentListIndex : -1
                })
                Qt.callLater(function () { GroceryListModel.changeListToIndex(index) })
            }

            contentItem: Label {
                textFormat: Text.PlainText
                objectName: "pickerText"
                leftPadding: 12
                rightPadding: picker.indicator ? picker.indicator.width : 0
                text: picker.displayText
                font.pixelSize: 16
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            delegate: ItemDelegate {
                id: entry
                required property int index
                required property string modelData
                readonly property bool current: bar.model && index === bar.model.currentListIndex
                objectName: "pickerEntry" + index
                width: picker.popup ? picker.popup.width : picker.width
                highlighted: picker.highlightedIndex === index
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: entry.modelData
                    font.pixelSize: 16
                    font.weight: entry.current ? 800 : 300
                    color: entry.current ? AppColors.currentListEntry : Material.foreground
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        IconButton {
            objectName: "newListButton"
            iconSource: "qrc:/Pantrelo/icons/playlist_add.svg"
            toolTip: "Nowa lista"
            shortcut: KeyboardShortcuts.entry("listNew").keys
            onClicked: flows.newList()
        }
        IconButton {
            objectName: "renameListButton"
            iconSource: "qrc:/Pantrelo/icons/edit_note.svg"
            toolTip: "Zmień nazwę listy"
            onClicked: flows.rename()
        }
        IconButton {
            id: shareButton
            objectName: "shareMenuButton"
            iconSource: "qrc:/Pantrelo/icons/more_vert.svg"
            toolTip: "Udostępnij listę"
            onClicked: shareMenu.popup(shareButton, 0, shareButton.height)
        }
        IconButton {
            id: deleteButton
            objectName: "deleteMenuButton"
            iconSource: "qrc:/Pantrelo/icons/delete.svg"
            iconColor: bar.deleteColor
            toolTip: "Usuń"
            onClicked: deleteMenu.popup(deleteButton, 0, deleteButton.height)
        }
    }

    Menu {
        id: shareMenu
        objectName: "shareMenu"
        MenuItem {
            objectName: "copyAsTextEntry"
            text: "Kopiuj jako tekst"
            onTriggered: {
                shareButton.forceActiveFocus()
                flows.copyAsText()
            }
        }
        MenuItem {
            objectName: "saveAsPdfEntry"
            text: "Zapisz jako PDF…"
            onTriggered: {
                shareButton.forceActiveFocus()
                flows.saveAsPdf()
            }
        }
        MenuItem {
            objectName: "printEntry"
            text: "Drukuj…"
            onTriggered: flows.printCurrentList()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "groupBySectionEntry"
            text: "Grupuj według działów"
            checkable: true
            checked: GroceryListModel.grouped
            onTriggered: {
                shareButton.forceActiveFocus()
                GroceryListModel.grouped = checked
            }
        }
    }
    Menu {
        id: deleteMenu
        objectName: "deleteMenu"
        MenuItem {
            objectName: "deleteListEntry"
            text: "Usuń listę"
            Material.foreground: bar.deleteColor
            // The focus waits on the bin button, not on the closed menu.
            onTriggered: {
                deleteButton.forceActiveFocus()
                flows.deleteList("Czy chcesz usunąć listę")
            }
        }
        MenuItem {
            objectName: "deleteCheckedEntry"
            text: "Usuń zaznaczone"
            Material.foreground: bar.deleteColor
            onTriggered: {
                deleteButton.forceActiveFocus()
                flows.deleteChecked()
            }
        }
    }
}
