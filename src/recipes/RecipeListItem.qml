import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo

// One row of the browser: the title opens the details; at its end the make-list button,
// the heart, and on the "Własne" tab a menu to edit or delete.
ItemDelegate {
    id: item

    property int recipeIndex: 0
    property string title
    property bool isFavorite: false
    property int tab: 0
    // The RecipesList the row belongs to.
    property var owner: null
    readonly property alias menu: menu

    objectName: "recipeRow"
    height: 56
    onClicked: owner.showDetails(recipeIndex)

    contentItem: Item {
        Label {
            objectName: "recipeTitle"
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: item.title
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            IconButton {
                objectName: "makeListButton"
                iconSource: "src/recipes/icons/playlist_add.png"
                iconColor: item.Material.foreground
                toolTip: "Utwórz listę zakupów"
                onClicked: item.owner.onCreateList(item.recipeIndex)
            }
            IconButton {
                objectName: "heartButton"
                iconSource: item.isFavorite ? "src/recipes/icons/favorite.png"
                                            : "src/recipes/icons/favorite_border.png"
                iconColor: item.isFavorite ? "#f44336" : item.Material.foreground
                toolTip: item.isFavorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                onClicked: item.owner.recipesModel.toggleFavorites(item.recipeIndex)
            }
            IconButton {
                id: menuButton
                objectName: "menuButton"
                visible: item.tab === 1
                iconSource: "src/recipes/icons/more_vert.png"
                iconColor: item.Material.foreground
                toolTip: "Więcej"
                onClicked: menu.open()
                RecipeMenu {
                    id: menu
                    y: menuButton.height
                    onEdit: item.owner.editCustomRecipe(item.recipeIndex)
                    onRemove: item.confirmRemoval()
                }
            }
        }
    }

    function confirmRemoval() {
        const model = owner.recipesModel
        const id = model.recipeAt(recipeIndex).id
        Dialogs.promptForBoolean(owner, "Usunąć ten przepis?", "Tej czynności nie można cofnąć.")
            .then(function (yes) {
                if (yes)
                    model.removeCustomRecipe(id)
            })
    }
}
