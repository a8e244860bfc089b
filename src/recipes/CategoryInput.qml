import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// The editor's categories: chosen ones as chips with remove buttons, and a field that takes
// a name at a comma or Enter and suggests the known categories while it has the focus.
Column {
    id: input

    // The editor's chosen categories, in order; replaced on each change.
    property var chosen: []
    // Every known category, in category order.
    property var allCategories: []
    readonly property alias field: field
    // Called when the field gains the focus, to bring the heading into view.
    signal fieldFocused()

    spacing: 8

    function addTag(name) {
        if (name.length === 0)
            return
        if (chosen.indexOf(name) < 0)
            chosen = chosen.concat([name])
        field.clear()
    }
    function removeTag(name) {
        chosen = chosen.filter(function (n) { return n !== name })
    }
    function getTagOptions(text) {
        const needle = text.toLowerCase()
        return allCategories.filter(function (n) {
            return chosen.indexOf(n) < 0 && (needle.length === 0 || n.toLowerCase().indexOf(needle) >= 0)
        })
    }
    function onInputChanged(text) {
        const comma = text.indexOf(",")
        if (comma >= 0)
            addTag(text.substring(0, comma))
    }

    Flow {
        objectName: "chosenChips"
        width: input.width
        spacing: 8
        visible: input.chosen.length > 0
        Repeater {
            model: input.chosen
            Rectangle {
                required property string modelData
                objectName: "tag_" + modelData
                height: 32
                width: tagLabel.implicitWidth + 48
                radius: 8
                color: "transparent"
                border.color: AppColors.chipBorder
                Label {
                    id: tagLabel
                    textFormat: Text.PlainText
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.modelData
                }
                IconButton {
                    objectName: "removeTag"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    iconSource: "qrc:/Pantrelo/icons/close.svg"
                    iconColor: input.Material.foreground
                    toolTip: "Usuń"
                    Accessible.name: "Usuń kategorię " + parent.modelData
                    onClicked: input.removeTag(parent.modelData)
                }
            }
        }
    }

    TextField {
        id: field
        objectName: "categoryField"
        width: input.width
        placeholderText: "Oddzielaj przecinkiem"
        Accessible.name: "Kategorie"
        Accessible.description: "Oddzielaj przecinkiem"
        selectByMouse: true
        onTextChanged: input.onInputChanged(text)
        onAccepted: input.addTag(text)
        onActiveFocusChanged: if (activeFocus) input.fieldFocused()
        TextFieldContextMenu {}
    }

    // Suggestions under the field, with the room the page scrolls into.
    Item {
        width: input.width
        height: 500
        Pane {
            objectName: "suggestions"
            width: parent.width
            height: 200
            padding: 0
            visible: field.activeFocus && suggestionList.count > 0
            Material.elevation: 4
            ListView {
                id: suggestionList
                anchors.fill: parent
                clip: true
                model: field.activeFocus ? input.getTagOptions(field.text) : []
                ScrollIndicator.vertical: ScrollIndicator {}
                delegate: ItemDelegate {
                    id: suggestion
                    required property string modelData
                    objectName: "suggestion_" + modelData
                    width: ListView.view.width
                    text: modelData
                    focusPolicy: Qt.NoFocus
                    onClicked: input.addTag(modelData)
                    // Categories come from backups and imported pages: never read as markup.
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: suggestion.text
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }
}
