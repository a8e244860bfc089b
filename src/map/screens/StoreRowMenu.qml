import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The context menu of a store row: show it on the map, open its details, and its favourite
// mark as a check box.
Menu {
    id: menu

    // The store the menu was opened for, and its row.
    property string storeId
    property int row: -1
    property bool favorite: false

    signal showOnMap()
    signal showDetails()
    signal toggleFavorite()

    objectName: "storeRowMenu"
    width: 240

    MenuItem {
        objectName: "showOnMapEntry"
        text: "Pokaż na mapie"
        icon.source: "qrc:/Pantrelo/icons/location_pin.svg"
        onTriggered: menu.showOnMap()
    }
    MenuItem {
        objectName: "detailsEntry"
        text: "Szczegóły"
        icon.source: "qrc:/Pantrelo/icons/letters.svg"
        onTriggered: menu.showDetails()
    }
    // Checking it toggles its own mark, which would break a binding: set on each opening.
    onAboutToShow: favoriteEntry.checked = favorite
    MenuItem {
        id: favoriteEntry
        objectName: "favoriteEntry"
        text: "Ulubiony"
        checkable: true
        onTriggered: menu.toggleFavorite()
    }
}
