import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Recipes
import Pantrelo.Components

// The editor of an own recipe, new (recipePosition -1) or existing: title, ingredient
// fields, one preparation text and categories. Saving stores it and closes; leaving
// otherwise asks first.
Page {
    id: page

    // Position in the book of the recipe edited; -1 for a new one.
    property int recipePosition: -1
    // A new recipe filled in beforehand (title, products, steps, categories), as an import
    // from a web page gives it for review.
    property var draft: null
    readonly property bool isEditing: recipePosition >= 0
    property var recipesModel: RecipesModel
    property var editedId: -1
    property string titleText: ""
    property var preparation: []
    readonly property alias ingredients: ingredientModel
    readonly property alias categoryInput: categoryInput

    objectName: "createRecipe"
    focus: true
    Keys.onEscapePressed: askToLeave()
    Keys.onBackPressed: askToLeave()

    ListModel { id: ingredientModel }

    Component.onCompleted: {
        if (isEditing)
            loadRecipe(recipesModel.recipeAt(recipePosition))
        else if (draft)
            loadRecipe(draft)
        // A new recipe starts with one ingredient field, also when its page named none.
        if (!isEditing && ingredientModel.count === 0)
            ingredientModel.append({ text: "" })
    }
    function loadRecipe(recipe) {
        editedId = recipe.id
        titleText = recipe.title
        titleField.text = recipe.title
        for (let i = 0; i < recipe.products.length; ++i)
            ingredientModel.append({ text: recipe.products[i] })
        preparation = recipe.steps.slice()
        stepsField.text = recipe.steps.length > 0 ? recipe.steps[0] : ""
        categoryInput.chosen = recipe.categories.filter(function (n) { return n !== "Inne" })
    }

    function ingredientList() {
        const out = []
        for (let i = 0; i < ingredientModel.count; ++i)
            out.push(ingredientModel.get(i).text)
        return out
    }
    function onInputChanged(text, i) { ingredientModel.setProperty(i, "text", text) }
    function addNextField() { ingredientModel.append({ text: "" }) }
    function removeField(i) { ingredientModel.remove(i) }
    function onStepsChanged(text) { preparation = [text] }

    function save() {
        const categories = categoryInput.chosen.length > 0 ? categoryInput.chosen : ["Inne"]
        recipesModel.saveCustomRecipe(isEditing ? editedId : -1, titleText, ingredientList(),
                                      preparation, categories)
        close()
    }
    // Where the keyboard focus goes back to when the page closes.
    property Item returnFocusTo: null
    property int returnFocusReason: Qt.OtherFocusReason
    function close() { FocusReturn.closePage(page, returnFocusTo, returnFocusReason) }
    function askToLeave() {
        Dialogs.promptForBoolean(page, "Czy chcesz wyjść?",
                                 isEditing ? "Zmiany nie zostaną zapisane!"
                                           : "Przepis nie zostanie zapisany!")
            .then(function (yes) { if (yes) page.close() })
    }

    header: ToolBar {
        Material.background: page.Material.background
        Material.elevation: 0
        implicitHeight: 64
        Row {
            anchors.fill: parent
            anchors.leftMargin: 4
            spacing: 4
            IconButton {
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                iconSource: "qrc:/Pantrelo/icons/arrow_back.svg"
                iconColor: page.Material.foreground
                toolTip: KeyboardShortcuts.hint("Wstecz", "close")
                Accessible.name: "Wstecz"
                onClicked: page.askToLeave()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "editorTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: page.isEditing ? "Edytuj przepis" : "Stwórz przepis"
                font.pixelSize: 22
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        // Taps beside the fields take the focus away from them.
        MouseArea {
            width: flick.contentWidth
            height: flick.contentHeight
            onClicked: page.forceActiveFocus()
        }

        Column {
            id: body
            x: 24
            y: 16
            width: Math.min(flick.width - 48, 800)
            spacing: 12

            TextField {
                id: titleField
                objectName: "titleField"
                width: parent.width
                placeholderText: "Tytuł"
                Accessible.name: "Tytuł"
                selectByMouse: true
                onTextEdited: page.titleText = text
                TextFieldContextMenu {}
            }
            Label { textFormat: Text.PlainText; text: "Składniki:"; font.pixelSize: 22 }
            Column {
                x: 16
                width: parent.width - 16
                spacing: 8
                Repeater {
                    id: ingredientFields
                    model: ingredientModel
                    Item {
                        id: fieldRow
                        required property int index
                        required property string text
                        width: parent.width
                        height: ingredientField.implicitHeight
                        TextField {
                            id: ingredientField
                            objectName: "ingredientField" + fieldRow.index
                            anchors.left: parent.left
                            anchors.right: removeButton.visible ? removeButton.left : parent.right
                            placeholderText: "Składnik " + (fieldRow.index + 1)
                            Accessible.name: placeholderText
                            selectByMouse: true
                            Component.onCompleted: text = fieldRow.text
                            onTextEdited: page.onInputChanged(text, fieldRow.index)
                            TextFieldContextMenu {}
                            // Enter goes on to a new field.
                            onAccepted: {
                                page.addNextField()
                                Qt.callLater(function () {
                                    const next = ingredientFields.itemAt(ingredientModel.count - 1)
                                    if (next) next.children[0].forceActiveFocus()
                                })
                            }
                        }
                        IconButton {
                            id: removeButton
                            objectName: "removeField"
                            visible: fieldRow.index > 0
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            iconSource: "qrc:/Pantrelo/icons/delete.svg"
                            iconColor: AppColors.red
                            toolTip: "Usuń składnik"
                            Accessible.name: "Usuń składnik " + (fieldRow.index + 1)
                            onClicked: page.removeField(fieldRow.index)
                        }
                    }
                }
                Button {
                    objectName: "addIngredient"
                    width: parent.width
                    text: "Dodaj składnik"
                    icon.source: "qrc:/Pantrelo/icons/add.svg"
                    font.capitalization: Font.MixedCase
                    onClicked: page.addNextField()
                    FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
                }
            }
            Label { textFormat: Text.PlainText; text: "Sposób wykonania:"; font.pixelSize: 22 }
            TextArea {
                id: stepsField
                objectName: "stepsField"
                x: 16
                width: parent.width - 16
                placeholderText: "Jak wykonać " + page.titleText + "?"
                Accessible.name: "Sposób wykonania"
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                onTextChanged: if (activeFocus) page.onStepsChanged(text)
                TextFieldContextMenu {}
            }
            Label {
                id: categoriesHeading
                textFormat: Text.PlainText
                text: "Kategorie:"
                font.pixelSize: 22
            }
            CategoryInput {
                id: categoryInput
                x: 16
                width: parent.width - 16
                allCategories: page.recipesModel ? page.recipesModel.allCategories : []
                onFieldFocused: flick.contentY = Math.max(0, Math.min(
                    categoriesHeading.y + body.y - 8, flick.contentHeight - flick.height))
            }
        }
    }

    RoundButton {
        objectName: "saveButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        radius: 16
        icon.source: "qrc:/Pantrelo/icons/check.svg"
        highlighted: true
        Material.accent: Material.primary
        ToolTip.visible: hovered
        ToolTip.text: "Zapisz"
        Accessible.name: "Zapisz przepis"
        onClicked: page.save()
        FocusRing { objectName: "focusRing"; radius: 18; anchors.margins: -3 }
    }
}
