import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// One row of the browser: the title opens the details; at its end the make-list button,
// the heart, and on the "Własne" tab a menu to edit or delete. From the keyboard the row
// opens with Enter or Space, the arrows move to the rows around it, and Menu or Shift+F10
// (or a right-click) shows the row's menu.
ItemDelegate {
    id: item

    // Position of the row in its list, and whether it is the list's current row: only the
    // current row and its buttons take the focus with Tab.
    property int row: 0
    property bool current: false
    property int recipeIndex: 0
    property string title
    property bool isFavorite: false
    property bool isCustom: false
    property int tab: 0
    // The RecipesList the row belongs to.
    property var owner: null
    readonly property alias menu: menu

    objectName: "recipeRow"
    height: 56
    text: title
    focusPolicy: current ? Qt.StrongFocus : Qt.ClickFocus
    Accessible.name: title
    onClicked: owner.showDetails(recipeIndex)
    onPressed: if (owner) owner.view.currentIndex = row

    function openContextMenu(x, y) {
        return owner.openRowMenu(item, x === undefined ? 16 : x, y === undefined ? height : y)
    }

    // Only the row's own Enter opens it; a button of the row that lets Enter through is
    // pressed by the shell.
    Keys.onReturnPressed: function (event) { if (activeFocus) clicked(); else event.accepted = false }
    Keys.onEnterPressed: function (event) { if (activeFocus) clicked(); else event.accepted = false }
    Keys.onUpPressed: owner.moveFocus(row, -1)
    Keys.onDownPressed: owner.moveFocus(row, 1)
    Keys.onMenuPressed: openContextMenu()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            openContextMenu()
            event.accepted = true
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function (point) { item.openContextMenu(point.position.x, point.position.y) }
    }
    FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }

    contentItem: Item {
        Label {
            textFormat: Text.PlainText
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
                focusPolicy: item.current ? Qt.TabFocus : Qt.NoFocus
                iconSource: "qrc:/Pantrelo/icons/playlist_add.svg"
                iconColor: item.Material.foreground
                toolTip: "Utwórz listę zakupów"
                Accessible.name: "Utwórz listę zakupów z przepisu " + item.title
                onClicked: item.owner.onCreateList(item.recipeIndex)
            }
            IconButton {
                objectName: "heartButton"
                focusPolicy: item.current ? Qt.TabFocus : Qt.NoFocus
                iconSource: item.isFavorite ? "qrc:/Pantrelo/icons/heart.svg"
                                            : "qrc:/Pantrelo/icons/heart_outline.svg"
                iconColor: item.isFavorite ? AppColors.red : item.Material.foreground
                toolTip: item.isFavorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                Accessible.name: toolTip + ": " + item.title
                onClicked: item.owner.recipesModel.toggleFavorites(item.recipeIndex)
            }
            IconButton {
                id: menuButton
                objectName: "menuButton"
                visible: item.tab === 1
                focusPolicy: item.current ? Qt.TabFocus : Qt.NoFocus
                iconSource: "qrc:/Pantrelo/icons/more_vert.svg"
                iconColor: item.Material.foreground
                toolTip: "Więcej"
                Accessible.name: "Więcej: " + item.title
                onClicked: menu.open()
                RecipeMenu {
                    id: menu
                    y: menuButton.height
                    onEdit: item.owner.editCustomRecipe(item.recipeIndex)
                    onRemove: item.owner.confirmRemoval(item.recipeIndex)
                }
            }
        }
    }
}
