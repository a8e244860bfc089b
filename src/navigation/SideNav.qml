import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Pantrelo.Components

// The navigation rail of the wide layout: the three sections, `currentTab` selected;
// choosing one calls changeTab(i). Extended, it shows the labels beside the icons. The
// settings button lies over its bottom.
Rectangle {
    id: rail

    property int currentTab: 1
    property var changeTab: function (index) {}
    property bool extended: false
    property var openSettings: function () {}

    implicitWidth: extended ? 256 : 80
    color: AppColors.rail()

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 8

        Repeater {
            model: NavigationSections.entries
            delegate: AbstractButton {
                id: destination
                required property var modelData
                required property int index
                readonly property bool selected: index === rail.currentTab

                objectName: "sideNav" + index
                width: rail.width
                height: 56
                text: modelData.label
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: KeyboardShortcuts.hint(modelData.label, modelData.shortcut)
                ToolTip.delay: 600
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: rail.changeTab(index)
                Keys.onEnterPressed: rail.changeTab(index)
                onClicked: rail.changeTab(index)

                background: null
                contentItem: Item {
                    Rectangle {
                        id: indicator
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56
                        height: 32
                        radius: 16
                        color: AppColors.railIndicator()
                        opacity: destination.selected ? 1 : (destination.hovered ? 0.4 : 0)
                        Behavior on opacity { NumberAnimation { duration: 150 } }
                    }
                    Rectangle {
                        objectName: "focusRing"
                        anchors.fill: indicator
                        anchors.margins: -3
                        radius: height / 2
                        color: "transparent"
                        border.width: 2
                        border.color: AppColors.railSelectedLabel()
                        visible: destination.visualFocus
                    }
                    IconImage {
                        anchors.centerIn: indicator
                        width: 24
                        height: 24
                        sourceSize: Qt.size(24, 24)
                        source: destination.modelData.icon
                        color: destination.selected ? AppColors.railSelectedLabel()
                                                    : AppColors.railUnselected()
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "railLabel"
                        visible: rail.extended
                        anchors.left: indicator.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: destination.modelData.label
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: destination.selected ? Font.Bold : Font.Medium
                        color: destination.selected ? AppColors.railSelectedLabel()
                                                    : AppColors.railUnselected()
                    }
                }
            }
        }
    }

    RailSettingsButton {
        objectName: "railSettingsButton"
        anchors.fill: parent
        extended: rail.extended
        openSettings: rail.openSettings
    }
}
