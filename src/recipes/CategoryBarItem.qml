import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material

// A category chip: outlined green; picked, filled green with white text and a close button.
// Tapping an unpicked chip picks it; the close button of a picked one unpicks it.
Rectangle {
    id: chip

    property string category
    property bool isSelected: false
    property var recipesModel: null

    objectName: "chip_" + category
    height: 32
    width: label.implicitWidth + 24 + (isSelected ? closeButton.width : 0)
    radius: height / 2
    color: isSelected ? "#2e7d32" : "transparent"
    border.color: "#4caf50"
    border.width: 1

    Label {
        id: label
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        text: chip.category
        color: chip.isSelected ? "white" : chip.Material.foreground
        font.pixelSize: 14
    }
    MouseArea {
        anchors.fill: parent
        enabled: !chip.isSelected
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.recipesModel.selectCategory(chip.category)
    }
    AbstractButton {
        id: closeButton
        objectName: "chipClose"
        visible: chip.isSelected
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        contentItem: IconImage {
            source: "assets/icons/close.png"
            sourceSize: Qt.size(16, 16)
            color: "white"
        }
        background: Rectangle { radius: 10; color: "white"; opacity: 0.25 }
        onClicked: chip.recipesModel.unselectCategory(chip.category)
    }
}
