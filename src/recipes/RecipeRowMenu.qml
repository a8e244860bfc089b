import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// The context menu of a recipe row: make a shopping list, mark or unmark the favourite,
// and for an own recipe edit or delete it (the delete entry in red).
Menu {
    id: menu

    // The recipe the menu was opened for.
    property int recipeIndex: -1
    property bool isFavorite: false
    property bool isCustom: false

    signal makeList()
    signal toggleFavorite()
    signal edit()
    signal remove()

    objectName: "recipeRowMenu"
    // Wide enough for its longest entry, "Dodaj do ulubionych".
    width: 260

    MenuItem {
        objectName: "makeListEntry"
        text: "Utwórz listę"
        icon.source: "qrc:/Pantrelo/icons/playlist_add.svg"
        onTriggered: menu.makeList()
    }
    MenuItem {
        objectName: "favoriteEntry"
        text: menu.isFavorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
        icon.source: menu.isFavorite ? "qrc:/Pantrelo/icons/heart.svg"
                                     : "qrc:/Pantrelo/icons/heart_outline.svg"
        onTriggered: menu.toggleFavorite()
    }
    // Only an own recipe can be edited or deleted; hidden entries take no room.
    MenuItem {
        objectName: "editEntry"
        visible: menu.isCustom
        height: visible ? implicitHeight : 0
        text: "Edytuj"
        icon.source: "qrc:/Pantrelo/icons/edit.svg"
        onTriggered: menu.edit()
    }
    MenuItem {
        objectName: "removeEntry"
        visible: menu.isCustom
        height: visible ? implicitHeight : 0
        text: "Usuń"
        icon.source: "qrc:/Pantrelo/icons/delete.svg"
        icon.color: AppColors.red
        Material.foreground: AppColors.red
        onTriggered: menu.remove()
    }
}
