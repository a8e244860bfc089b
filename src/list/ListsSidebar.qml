import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Pantrelo.List
import Pantrelo.Components

// The lists in the wide layout's side panel: the "Nowa lista" button, then every list with
// the newest on top. The panel asks for the width that shows the longest name whole (it
// grows up to its own limit; beyond that the names are shortened at the end).
Item {
    id: sidebar

    objectName: "listsSidebar"
    // The panel's narrowest width less its insets, or what the names need.
    implicitWidth: Math.max(176, namesWidth)
    readonly property real namesWidth: {
        const names = model ? model.listNames : []
        let widest = 0
        for (let i = 0; i < names.length; ++i)
            widest = Math.max(widest, nameMetrics.advanceWidth(names[i]))
        // As a current entry lays it out: insets, icon, gaps and the two buttons.
        return names.length > 0 ? Math.ceil(16 + 24 + 12 + widest + 8 + 48 + 24) + 1 : 0
    }
    // The current entry's bold face, the widest that a name is drawn in.
    FontMetrics {
        id: nameMetrics
        font.pixelSize: 15
        font.weight: 800
    }
    readonly property var model: GroceryListModel
    readonly property alias flows: flows
    readonly property alias entries: entries

    ListFlows { id: flows; owner: sidebar }

    function newGroceryList() { return flows.newList() }

    AbstractButton {
        id: newButton
        objectName: "newListButton"
        x: 16
        y: 24
        height: 56
        width: Math.min(implicitWidth, sidebar.width - x)
        implicitWidth: 16 + 24 + 8 + label.implicitWidth + 20
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: "Nowa lista"
        focusPolicy: Qt.TabFocus
        ToolTip.visible: hovered || visualFocus
        ToolTip.delay: 600
        ToolTip.text: KeyboardShortcuts.hint("Nowa lista", "listNew")
        Keys.onReturnPressed: sidebar.newGroceryList()
        Keys.onEnterPressed: sidebar.newGroceryList()
        onClicked: sidebar.newGroceryList()
        readonly property color ink: AppColors.onNewListButton()

        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: 16
            color: AppColors.newListButton()
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: newButton.ink
                opacity: newButton.pressed ? 0.16 : (newButton.hovered ? 0.08 : 0)
            }
        }
        FocusRing {
            anchors.margins: -3
            radius: 19
            border.color: AppColors.foreground()
        }
        contentItem: Item {
            clip: true
            IconImage {
                id: plus
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                sourceSize: Qt.size(24, 24)
                source: "qrc:/Pantrelo/icons/add.svg"
                color: newButton.ink
            }
            Label {
                id: label
                textFormat: Text.PlainText
                objectName: "newListLabel"
                x: plus.x + plus.width + 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Nowa lista"
                color: newButton.ink
                font.pixelSize: 14
                font.weight: Font.Medium
                // Fades out when the panel is too narrow for it.
                opacity: newButton.width >= newButton.implicitWidth ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 150 } }
            }
        }
    }

    ListView {
        id: entries
        objectName: "listEntries"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: newButton.bottom
        anchors.topMargin: 18
        anchors.bottom: parent.bottom
        clip: true
        spacing: 2
        Accessible.role: Accessible.List
        Accessible.name: "Listy zakupów"
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}
        model: sidebar.model ? sidebar.model.count : 0
        delegate: ListSidebarItem {
            required property int index
            width: ListView.view.width
            // Newest on top.
            listIndex: sidebar.model.count - 1 - index
            name: sidebar.model.listNames[listIndex] ?? ""
            current: listIndex === sidebar.model.currentListIndex
            flows: flows
        }
    }
}
