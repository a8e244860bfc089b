import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// The menu of an own recipe: "Edytuj" and, in red, "Usuń".
Menu {
    id: menu
    signal edit()
    signal remove()

    objectName: "recipeMenu"
    MenuItem {
        objectName: "editEntry"
        text: "Edytuj"
        icon.source: "qrc:/Pantrelo/icons/edit.svg"
        onTriggered: menu.edit()
    }
    MenuItem {
        id: removeEntry
        objectName: "removeEntry"
        text: "Usuń"
        icon.source: "qrc:/Pantrelo/icons/delete.svg"
        icon.color: AppColors.red
        Material.foreground: AppColors.red
        onTriggered: menu.remove()
    }
}
