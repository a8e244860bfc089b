import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.List
import Pantrelo.Components

// The header of a shop section in the grouped list, above the section's first row. It takes
// the focus from that row (Up) and gives it back (Down, or a click); Alt+Up/Alt+Down or a
// drag by its handle moves the section in the shop's walking order, which is kept.
FocusScope {
    id: header

    property int sectionId: -1
    property Item owner: null
    property ListView view: null

    objectName: "sectionHeader" + sectionId
    activeFocusOnTab: false
    Accessible.role: Accessible.Heading
    Accessible.name: title.text + " (Alt+strzałki przesuwają dział)"

    // The list finds headers by section for the keyboard; the view reuses a header for
    // another section, so the entry follows the section.
    property int registeredId: -1
    function register() {
        if (!owner)
            return
        if (registeredId >= 0 && owner.headers[registeredId] === header)
            delete owner.headers[registeredId]
        registeredId = visible ? sectionId : -1
        if (registeredId >= 0)
            owner.headers[registeredId] = header
    }
    Component.onCompleted: register()
    Component.onDestruction: if (owner && owner.headers[registeredId] === header) delete owner.headers[registeredId]
    onSectionIdChanged: register()
    onVisibleChanged: register()

    Keys.onUpPressed: function (event) {
        if (event.modifiers & Qt.AltModifier) {
            owner.moveSectionBy(sectionId, -1)
            return
        }
        // To the previous section's last row.
        const first = owner.firstRowOf(sectionId)
        if (first > 0)
            owner.focusRow(first - 1)
    }
    Keys.onDownPressed: function (event) {
        if (event.modifiers & Qt.AltModifier) {
            owner.moveSectionBy(sectionId, 1)
            return
        }
        owner.focusRow(owner.firstRowOf(sectionId))
    }

    // A click on the title goes to the section's first row.
    MouseArea {
        anchors.fill: parent
        onClicked: header.owner.focusRow(header.owner.firstRowOf(header.sectionId))
    }

    Rectangle {
        id: content
        objectName: "headerContent"
        width: header.width
        height: header.height
        color: handleArea.drag.active ? AppColors.dragged() : "transparent"

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 16
            spacing: 4

            Item {
                objectName: "sectionDragHandle"
                Layout.preferredWidth: 40
                Layout.fillHeight: true
                Accessible.role: Accessible.Grip
                Accessible.name: "Przeciągnij, aby przenieść dział (Alt+strzałki)"
                IconImage {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    sourceSize: Qt.size(20, 20)
                    source: "qrc:/Pantrelo/icons/drag_handle.svg"
                    color: AppColors.secondaryForeground()
                }
                MouseArea {
                    id: handleArea
                    anchors.fill: parent
                    cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    drag.target: content
                    drag.axis: Drag.YAxis
                    drag.threshold: 4
                    onPressed: header.forceActiveFocus()
                    onReleased: {
                        const offset = content.y
                        content.y = 0
                        if (offset !== 0)
                            header.dropAt(offset)
                    }
                    onCanceled: content.y = 0
                }
            }
            Label {
                id: title
                objectName: "sectionTitle"
                Layout.fillWidth: true
                text: GroceryListModel.sectionName(header.sectionId)
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.Medium
                color: AppColors.primary()
                elide: Text.ElideRight
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            height: 1
            color: AppColors.secondaryForeground()
            opacity: 0.3
        }
    }

    Rectangle {
        objectName: "headerFocusRing"
        anchors.fill: parent
        anchors.margins: 1
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: AppColors.primary()
        visible: header.activeFocus
    }

    // A drop: the section takes the place of the section under the header's new top.
    function dropAt(offset) {
        const y = header.parent.y + header.y + offset + (offset > 0 ? header.height : 0)
        let row = view.indexAt(10, y)
        if (row < 0)
            row = offset < 0 ? 0 : view.count - 1
        const target = GroceryListModel.currentItems.sectionIdAt(row)
        if (target < 0 || target === sectionId)
            return
        const order = GroceryListModel.sections
        let position = -1
        for (let i = 0; i < order.length; ++i)
            if (order[i].id === target)
                position = i
        if (position >= 0)
            GroceryListModel.moveSectionTo(sectionId, position)
    }
}
