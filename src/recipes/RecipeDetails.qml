import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.Recipes
import Pantrelo.Components
import Pantrelo.Core
import Pantrelo.List

// One recipe in full: ingredients, preparation and tags; the heart, and for an own recipe
// the menu to edit or delete it; a button that makes a shopping list of it. Reads the
// recipe anew from its position at every notification of the book.
Page {
    id: page

    // Position of the recipe in the book.
    property int index: 0
    // The shell's section switch, for showing the new list. A function of the shell, not of
    // the browser that opened the page: the browser may be rebuilt while the page is open.
    property var changeTab: function (index) {}
    // Set while the page goes away after its recipe was removed: it shows what it showed.
    property bool closing: false
    readonly property alias menu: menu

    readonly property var recipesModel: RecipesModel
    readonly property var recipe: {
        RecipesModel.revision
        if (closing)
            return shownWhileClosing
        const r = recipesModel ? recipesModel.recipeAt(index) : {}
        return r.title === undefined ? noRecipe : r
    }
    readonly property var noRecipe: ({ title: "", products: [], steps: [], categories: [],
                                       isFavorite: false, isCustom: false, id: -1 })
    property var shownWhileClosing: noRecipe

    objectName: "recipeDetails"
    focus: true
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()


    // While the page is the one shown and no dialog covers it.
    Shortcut {
        sequence: KeyboardShortcuts.sequence("recipeMakeList")
        enabled: page.StackView.status === StackView.Active && Dialogs.openCount === 0
                 && !page.closing
        onActivated: page.makeList()
    }

    // Where the keyboard focus goes back to when the page closes.
    property Item returnFocusTo: null
    property int returnFocusReason: Qt.OtherFocusReason
    function close() { FocusReturn.closePage(page, returnFocusTo, returnFocusReason) }
    function editCustomRecipe() {
        const editor = StackView.view.push(Qt.createComponent("CreateRecipe.qml"),
                                           { recipePosition: index, returnFocusTo: page })
        if (editor)
            editor.forceActiveFocus()
    }
    function deleteCustomRecipe() {
        const id = recipe.id
        Dialogs.promptForBoolean(page, "Usunąć ten przepis?", "Tej czynności nie można cofnąć.")
            .then(function (yes) {
                if (!yes)
                    return
                // After the dialog has gone.
                Qt.callLater(function () {
                    page.shownWhileClosing = page.recipe
                    page.closing = true
                    page.recipesModel.removeCustomRecipe(id)
                    page.close()
                })
            })
    }
    // The recipe's products at the end of the current list, with "Cofnij".
    function addToCurrentList() {
        const lists = GroceryListModel
        const title = page.recipe.title
        if (RecipesModel.addToCurrentList(page.index, lists) < 0)
            return
        // "Dodano 6 produktów, 2 połączono z listą" when some joined rows already there.
        const joined = lists.lastAddMessage()
        MessageHostKey.show(joined !== "" ? joined
                                          : "Dodano produkty z przepisu „" + title + "” do listy „"
                                            + lists.currentListName + "”", MessageDurations.standard, "Cofnij", function () {
            ListUndo.undo()
        })
    }
    function makeList() {
        const index = page.index
        const changeTab = page.changeTab
        close()
        if (RecipesModel.makeShoppingList(index, GroceryListModel) >= 0)
            changeTab(1)
    }

    header: ToolBar {
        Material.background: page.Material.background
        Material.elevation: 0
        implicitHeight: 64
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 4
            IconButton {
                objectName: "backButton"
                iconSource: "qrc:/Pantrelo/icons/arrow_back.svg"
                iconColor: page.Material.foreground
                toolTip: KeyboardShortcuts.hint("Wstecz", "close")
                Accessible.name: "Wstecz"
                onClicked: page.close()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "detailsTitle"
                Layout.fillWidth: true
                text: page.recipe.title
                font.pixelSize: 22
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "heartButton"
                iconSource: page.recipe.isFavorite ? "qrc:/Pantrelo/icons/heart.svg"
                                                   : "qrc:/Pantrelo/icons/heart_outline.svg"
                iconColor: page.recipe.isFavorite ? AppColors.red : page.Material.foreground
                toolTip: page.recipe.isFavorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                Accessible.name: toolTip
                onClicked: page.recipesModel.toggleFavorites(page.index)
            }
            IconButton {
                id: menuButton
                objectName: "menuButton"
                visible: page.recipe.isCustom === true
                iconSource: "qrc:/Pantrelo/icons/more_vert.svg"
                iconColor: page.Material.foreground
                toolTip: "Więcej"
                onClicked: menu.open()
                RecipeMenu {
                    id: menu
                    y: menuButton.height
                    x: menuButton.width - width
                    onEdit: page.editCustomRecipe()
                    onRemove: page.deleteCustomRecipe()
                }
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 120
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: body
            x: 24
            y: 8
            width: Math.min(flick.width - 48, 900)
            spacing: 12
            Label {
                textFormat: Text.PlainText
                text: "Potrzebne składniki:"
                font.pixelSize: 22
            }
            BulletList {
                objectName: "products"
                Layout.fillWidth: true
                lines: page.recipe.products
            }
            Label {
                textFormat: Text.PlainText
                text: "Sposób przyrządzenia:"
                font.pixelSize: 22
                Layout.topMargin: 8
            }
            Repeater {
                model: page.recipe.steps
                Label {
                    textFormat: Text.PlainText
                    required property string modelData
                    objectName: "step"
                    Layout.fillWidth: true
                    text: modelData
                    font.pixelSize: 16
                    lineHeight: 1.3
                    wrapMode: Text.Wrap
                }
            }
            Label {
                textFormat: Text.PlainText
                objectName: "tags"
                Layout.topMargin: 24
                Layout.maximumWidth: page.width * 0.6
                Layout.preferredWidth: Math.min(implicitWidth, page.width * 0.6)
                text: "Tagi: " + page.recipe.categories.join(", ")
                font.italic: true
                opacity: 0.75
                wrapMode: Text.Wrap
            }
        }
    }

    Button {
        objectName: "addToCurrentListButton"
        anchors.right: makeListButton.left
        anchors.rightMargin: 12
        anchors.verticalCenter: makeListButton.verticalCenter
        height: 48
        text: "Dodaj do bieżącej listy"
        font.capitalization: Font.MixedCase
        icon.source: "qrc:/Pantrelo/icons/playlist_add.svg"
        ToolTip.visible: hovered
        ToolTip.text: "Dopisz produkty z przepisu na koniec bieżącej listy"
        onClicked: page.addToCurrentList()
        FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
    }
    RoundButton {
        id: makeListButton
        objectName: "makeListButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        radius: 16
        icon.source: "qrc:/Pantrelo/icons/playlist_add.svg"
        highlighted: true
        Material.accent: Material.primary
        ToolTip.visible: hovered
        ToolTip.text: KeyboardShortcuts.hint("Utwórz listę zakupów", "recipeMakeList")
        Accessible.name: "Utwórz listę zakupów"
        onClicked: page.makeList()
        FocusRing { objectName: "focusRing"; radius: 18; anchors.margins: -3 }
    }
}
