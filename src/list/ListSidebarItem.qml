import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Pantrelo

// One list in the side panel: a row with rounded ends, the current list coloured and bold,
// the others tinted under the pointer. Only the current entry offers rename and delete, so
// both act on the entry that shows them.
Rectangle {
    id: entry

    // Position of the list in `lists`, and its name.
    required property int listIndex
    required property string name
    property bool current: false
    property bool dark: false
    // Set by the shared list flows.
    property ListFlows flows
    readonly property bool hovered: mouse.containsMouse
    readonly property alias pressed: mouse.pressed

    objectName: "listSidebarItem" + listIndex
    height: 56
    radius: 80
    color: current ? (dark ? "#99132b17" : "#ff64c75b")
                   : (hovered || pressed ? (dark ? "#44ffffff" : "#44000000") : "transparent")
    Behavior on color { ColorAnimation { duration: 200 } }

    function navigateToList() { Models.obtain("GroceryListModel").changeListToIndex(listIndex) }
    function renameGroceryList() { return flows.rename() }
    function deleteList() { return flows.deleteList("Czy na pewno chcesz usunąć listę?") }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.navigateToList()
    }

    IconImage {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        sourceSize: Qt.size(24, 24)
        source: "assets/icons/list.png"
        color: AppColors.foreground(entry.dark)
    }
    Label {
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
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: entry.current
        width: visible ? implicitWidth : 0

        Repeater {
            model: [
                { name: "renameButton", icon: "assets/icons/edit.png", tip: "Zmień nazwę" },
                { name: "deleteButton", icon: "assets/icons/delete.png", tip: "Usuń listę" },
            ]
            AbstractButton {
                id: button
                required property var modelData
                objectName: modelData.name
                width: 28
                height: 28
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.tip
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: modelData.tip
                onClicked: modelData.name === "renameButton" ? entry.renameGroceryList()
                                                             : entry.deleteList()
                background: Rectangle {
                    radius: width / 2
                    color: AppColors.foreground(entry.dark)
                    opacity: button.pressed ? 0.16 : (button.hovered ? 0.08 : 0)
                }
                contentItem: Item {
                    IconImage {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize: Qt.size(20, 20)
                        source: button.modelData.icon
                        color: AppColors.foreground(entry.dark)
                    }
                }
            }
        }
    }
}
