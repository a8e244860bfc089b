import QtQuick
import QtQuick.Controls
import Pantrelo.List
import Pantrelo.Components

// The item dialog, for adding (no item) and for editing: name, quantity and unit side by side
// in shares 4 : 1 : 3. While a name is typed, names used before and recipe products are
// suggested under it (arrows and Enter, or a click, take one with its last quantity and unit).
// Enter in the name moves on to the quantity; Enter in the quantity
// only takes the focus away; Ctrl+Enter confirms. "Anuluj" and Esc empty the name, so the
// dialog gives nothing (while suggestions show, Esc first hides them); a click beside it
// keeps the fields and gives what they hold. The result is a new unchecked item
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
    // Set once the user has typed in the name: suggestions follow from then on.
    property bool typed: false
    readonly property alias suggestions: suggestions

    ItemSuggestions {
        id: suggestions
        prefix: dialog.typed ? nameField.text : ""
        Component.onCompleted: useApplicationModels()
    }

    // Takes suggestion `row`: its name, and the quantity and unit last used with it.
    function pick(row) {
        const s = suggestions.get(row)
        typed = false
        nameField.text = s.name
        if (s.quantityText.length > 0) {
            quantityField.text = s.quantityText
            unitBox.currentIndex = s.unit
        }
        quantityField.forceActiveFocus()
    }
    readonly property int countUnit: 4

    objectName: "promptForListItem"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // Esc is not a click beside: it cancels (below).
    closePolicy: Popup.CloseOnPressOutside
    width: Math.min(480, parent ? parent.width - 32 : 480)

    function cancel() {
        nameField.text = ""
        close()
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("close")
        enabled: dialog.opened
        onActivated: {
            if (suggestionPopup.visible)
                dialog.typed = false
            else
                dialog.cancel()
        }
    }
    Shortcut {
        sequences: KeyboardShortcuts.sequences("confirm.itemDialog")
        enabled: dialog.opened
        onActivated: dialog.close()
    }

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
            Accessible.name: "Nazwa produktu"
            // Down and Up walk the suggestions, Enter takes the one chosen.
            Keys.onDownPressed: suggestionList.currentIndex =
                                Math.min(suggestionList.currentIndex + 1, suggestions.count - 1)
            Keys.onUpPressed: suggestionList.currentIndex = Math.max(suggestionList.currentIndex - 1, -1)
            onTextEdited: dialog.typed = true
            onAccepted: {
                if (suggestionPopup.visible && suggestionList.currentIndex >= 0)
                    dialog.pick(suggestionList.currentIndex)
                else
                    quantityField.forceActiveFocus()
            }

            Popup {
                id: suggestionPopup
                objectName: "suggestionPopup"
                y: nameField.height
                width: Math.max(nameField.width, 260)
                padding: 0
                closePolicy: Popup.NoAutoClose
                visible: suggestions.count > 0 && nameField.activeFocus
                ListView {
                    id: suggestionList
                    objectName: "suggestionList"
                    implicitHeight: contentHeight
                    width: parent.width
                    interactive: false
                    model: suggestions
                    currentIndex: -1
                    onCountChanged: currentIndex = -1
                    delegate: ItemDelegate {
                        required property int index
                        required property string name
                        required property string quantityText
                        required property int unit
                        width: ListView.view.width
                        text: quantityText.length > 0
                              ? name + "  ·  " + quantityText + " " + dialog.unitLabels[unit] : name
                        highlighted: ListView.isCurrentItem
                        onClicked: dialog.pick(index)
                    }
                }
            }
            TextFieldContextMenu {}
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
            Accessible.name: "Ilość"
            onAccepted: dialog.contentItem.forceActiveFocus()
            TextFieldContextMenu {}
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
            Accessible.name: "Jednostka: " + displayText
        }
    }

    footer: DialogFooter {
        reject.objectName: "cancelButton"
        reject.text: "Anuluj"
        accept.objectName: "confirmButton"
        accept.text: "Potwierdź"
        onRejectClicked: dialog.cancel()
        onAcceptClicked: dialog.close()
    }

    onOpened: nameField.forceActiveFocus()
    onClosed: {
        // An item edited without an amount, whose amount is left empty, stays without one.
        const keepsNoAmount = dialog.item !== null && dialog.item.quantityText === ""
                && quantityField.text.trim().length === 0
        const quantity = keepsNoAmount ? "" : quantityField.text.length === 0 ? "1" : quantityField.text
        if (nameField.text.length === 0) {
            nameField.text = ""
            finished(null)
            return
        }
        // The model is the one judge of quantities, so that the dialog and the stored item
        // never disagree about a number.
        const lists = GroceryListModel
        if (!keepsNoAmount && !lists.isWholeQuantity(quantity)) {
            finished(null)
            return
        }
        finished({ name: nameField.text, quantityText: quantity.trim(), unit: unitBox.currentIndex })
    }
}
