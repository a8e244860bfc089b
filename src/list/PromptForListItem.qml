import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pantrelo

// The item dialog, for adding (no item) and for editing: name, quantity and unit side by side
// in shares 4 : 1 : 3. Enter in the name moves on to the quantity; Enter in the quantity
// only takes the focus away. "Anuluj" empties the name, so the dialog gives nothing; a click
// beside it keeps the fields and gives what they hold. The result is a new unchecked item
// { name, quantityText, unit }, or null for an empty name or a quantity that is not a whole
// number within 64 bits (an empty quantity means 1).
Dialog {
    id: dialog

    // The item to edit: { name, quantityText, unit }, or null to add one.
    property var item: null
    readonly property alias nameField: nameField
    readonly property alias quantityField: quantityField
    readonly property alias unitBox: unitBox
    signal finished(var result)

    readonly property var unitLabels: ["g", "kg", "ml", "l", "szt."]
    readonly property int countUnit: 4

    objectName: "promptForListItem"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(480, parent ? parent.width - 32 : 480)

    Item {
        id: row
        implicitHeight: Math.max(nameField.implicitHeight, unitBox.implicitHeight)
        width: parent ? parent.width : implicitWidth
        // Eight shares less the two gaps of 2.
        readonly property real share: Math.max(0, width - 4) / 8

        TextField {
            id: nameField
            objectName: "nameField"
            x: 0
            width: row.share * 4
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.item ? dialog.item.name : ""
            focus: true
            onAccepted: quantityField.forceActiveFocus()
        }
        TextField {
            id: quantityField
            objectName: "quantityField"
            x: nameField.width + 2
            width: row.share
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.item ? dialog.item.quantityText : ""
            placeholderText: "1"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onAccepted: dialog.contentItem.forceActiveFocus()
        }
        ComboBox {
            id: unitBox
            objectName: "unitBox"
            x: quantityField.x + quantityField.width + 2
            width: row.share * 3
            anchors.verticalCenter: parent.verticalCenter
            model: dialog.unitLabels
            currentIndex: dialog.item ? dialog.item.unit : dialog.countUnit
            flat: true
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelButton"
            text: "Anuluj"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: {
                nameField.text = ""
                dialog.close()
            }
        }
        Button {
            objectName: "confirmButton"
            text: "Potwierdź"
            flat: true
            font.capitalization: Font.MixedCase
            Layout.rightMargin: 16
            onClicked: dialog.close()
        }
    }

    onOpened: nameField.forceActiveFocus()
    onClosed: {
        const quantity = quantityField.text.length === 0 ? "1" : quantityField.text
        if (nameField.text.length === 0) {
            nameField.text = ""
            finished(null)
            return
        }
        // The model is the one judge of quantities, so that the dialog and the stored item
        // never disagree about a number.
        const lists = Models.obtain("GroceryListModel")
        if (!lists.isWholeQuantity(quantity)) {
            finished(null)
            return
        }
        finished({ name: nameField.text, quantityText: quantity.trim(), unit: unitBox.currentIndex })
    }
}
