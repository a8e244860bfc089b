import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Pantrelo.Components

// The bottom navigation bar of the narrow layout: three destinations, `currentTab` selected;
// choosing one calls changeTab(i).
Rectangle {
    id: bar

    property int currentTab: 1
    property var changeTab: function (index) {}

    implicitHeight: 80
    color: AppColors.navigationBar()

    Row {
        anchors.fill: parent
        Repeater {
            model: NavigationSections.entries
            delegate: AbstractButton {
                id: destination
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.currentTab

                objectName: "bottomNav" + index
                width: bar.width / NavigationSections.entries.length
                height: bar.height
                text: modelData.shortLabel
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.shortLabel
                focusPolicy: Qt.TabFocus
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: KeyboardShortcuts.hint(modelData.shortLabel, modelData.shortcut)
                ToolTip.delay: 600
                Keys.onReturnPressed: bar.changeTab(index)
                Keys.onEnterPressed: bar.changeTab(index)
                onClicked: bar.changeTab(index)

                contentItem: Item {
                    Rectangle {
                        id: indicator
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: destination.selected ? 64 : 32
                        height: 32
                        radius: 16
                        color: AppColors.indicator()
                        opacity: destination.selected ? 1 : (destination.hovered ? 0.35 : 0)
                        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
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
                        color: AppColors.foreground()
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 50
                        text: destination.modelData.shortLabel
                        font.pixelSize: 12
                        font.weight: destination.selected ? Font.Bold : Font.Medium
                        color: destination.selected ? AppColors.foreground()
                                                    : AppColors.secondaryForeground()
                    }
                }
                background: null
            }
        }
    }
}
