import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import Pantrelo.Components

// A category chip: outlined green; picked, filled green with white text and a close button.
// Tapping an unpicked chip picks it; the close button of a picked one unpicks it. From the
// keyboard the strip is one tab stop: the arrows move between the chips, Enter or Space
// picks one, and Delete or Backspace unpicks a picked one.
AbstractButton {
    id: chip

    property string category
    property bool isSelected: false
    property var recipesModel: null
    // Whether this is the strip's current chip, the one that takes the focus with Tab.
    property bool current: false

    signal moveFocus(int step)
    // A pick or an unpick from the keyboard, after which the strip is built anew.
    signal keyboardChange()

    objectName: "chip_" + category
    height: 32
    implicitWidth: label.implicitWidth + 24 + (isSelected ? closeButton.width : 0)
    width: implicitWidth
    focusPolicy: current ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: true
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: isSelected
    Accessible.name: "Kategoria " + category
    onClicked: if (!isSelected) recipesModel.selectCategory(category)

    function pick() {
        if (isSelected)
            return
        keyboardChange()
        recipesModel.selectCategory(category)
    }
    function unpick() {
        if (!isSelected)
            return
        keyboardChange()
        recipesModel.unselectCategory(category)
    }
    Keys.onReturnPressed: pick()
    Keys.onEnterPressed: pick()
    Keys.onSpacePressed: pick()
    Keys.onLeftPressed: moveFocus(-1)
    Keys.onRightPressed: moveFocus(1)
    Keys.onDeletePressed: unpick()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Backspace) {
            unpick()
            event.accepted = true
        }
    }

    background: Rectangle {
        radius: height / 2
        color: chip.isSelected ? AppColors.chipSelected : "transparent"
        border.color: AppColors.chipBorder
        border.width: 1
        HoverHandler { cursorShape: chip.isSelected ? Qt.ArrowCursor : Qt.PointingHandCursor }
    }
    contentItem: Item {
        Label {
            id: label
            textFormat: Text.PlainText
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: chip.category
            color: chip.isSelected ? AppColors.white : chip.Material.foreground
            font.pixelSize: 14
        }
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
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: "Usuń filtr " + chip.category
        contentItem: IconImage {
            source: "qrc:/Pantrelo/icons/close.svg"
            sourceSize: Qt.size(16, 16)
            color: AppColors.white
        }
        background: Rectangle { radius: 10; color: AppColors.white; opacity: 0.25 }
        onClicked: chip.recipesModel.unselectCategory(chip.category)
    }
    FocusRing { objectName: "focusRing"; radius: height / 2; anchors.margins: -3 }
}
