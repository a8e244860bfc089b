import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.Components

// The stores around the search centre (or the favourites) as rows: the name, the address
// and the opening status under it and the distance from the centre, a heart that toggles the
// favourite and a pin that shows the store on the map; the row opens the details. The stores'
// list can be ordered by distance instead of the service's order, and shown open ones only.
// Every text of a store is shown as plain text: anyone can edit a shop's name on OpenStreetMap.
Item {
    id: list

    property bool favoritesOnly: false
    // The rows (StoreListModel); null while there are none to show (the section then shows
    // the search's state over this tab).
    property QtObject stores: null
    property var showStoreOnMap: function (id) {}
    property var showStoreDetails: function (id) {}

    readonly property int count: stores ? stores.count : 0
    // Before the "Tylko otwarte" filter.
    readonly property int totalCount: stores ? (stores.totalCount !== undefined ? stores.totalCount
                                                                              : stores.count) : 0
    // The order and the filter chosen here; kept for the stores of the next search too.
    property bool orderByDistance: false
    property bool openOnly: false
    function applyOrder() {
        if (stores && !favoritesOnly && stores.orderByDistance !== orderByDistance)
            stores.orderByDistance = orderByDistance
        if (stores && !favoritesOnly && stores.openOnly !== undefined
                && stores.openOnly !== openOnly)
            stores.openOnly = openOnly
    }
    onStoresChanged: applyOrder()
    onOrderByDistanceChanged: applyOrder()
    onOpenOnlyChanged: applyOrder()
    // The opening status is evaluated again whenever the list is shown (and each minute).
    function refreshHours() {
        if (stores && typeof stores.refreshHours === "function") stores.refreshHours()
    }
    readonly property bool shown: visible && (!SwipeView.view || SwipeView.isCurrentItem)
    onShownChanged: if (shown) refreshHours()

    // The order of the stores found; the favourites keep theirs.
    RowLayout {
        id: orderBar
        objectName: "orderBar"
        visible: !list.favoritesOnly && list.totalCount > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        height: visible ? 48 : 0
        Label {
            text: "Kolejność:"
            color: Material.secondaryTextColor
        }
        ComboBox {
            id: orderChoice
            objectName: "orderChoice"
            Layout.preferredWidth: 220
            flat: true
            model: ["jak podaje serwis", "od najbliższego"]
            Accessible.name: "Kolejność sklepów"
            FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
            enabled: !!list.stores && list.stores.hasCentre
            currentIndex: list.orderByDistance ? 1 : 0
            onActivated: index => list.orderByDistance = index === 1
        }
        CheckBox {
            objectName: "openOnly"
            text: "Tylko otwarte"
            // Only where some store's hours can be read; kept shown while it is on.
            visible: list.openOnly || (!!list.stores && !!list.stores.hasHours)
            checked: list.openOnly
            font.capitalization: Font.MixedCase
            onToggled: list.openOnly = checked
            FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }
        }
        Item { Layout.fillWidth: true }
    }

    Empty {
        objectName: "storesEmpty"
        anchors.top: orderBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !!list.stores && list.count === 0
        image: "qrc:/Pantrelo/assets/shops.png"
        text: list.favoritesOnly ? "Brak polubionych sklepów"
              : list.totalCount > 0 ? "Żaden z tych sklepów nie jest teraz otwarty."
              : "Brak danych do wyświetlenia"
    }

    ListView {
        id: view
        objectName: list.favoritesOnly ? "favoriteStoresView" : "storesView"
        anchors.top: orderBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: list.count > 0
        model: list.stores
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}
        // One tab stop for the whole list: the current row takes the focus, the arrows move
        // it, and Tab goes on to that row's buttons.
        keyNavigationEnabled: false
        currentIndex: 0
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string storeId
            required property string name
            required property string address
            required property string distanceText
            required property string hoursText
            required property string openState
            required property bool favorite
            readonly property bool current: ListView.isCurrentItem
            objectName: "storeRow_" + storeId
            width: ListView.view.width
            height: hoursText.length > 0 && address.length > 0 ? 80 : 64
            text: name
            rightPadding: 112
            focusPolicy: current ? Qt.StrongFocus : Qt.ClickFocus
            Accessible.name: [name, address, hoursText].filter(t => t.length > 0).join(", ")
            onClicked: list.showStoreDetails(storeId)
            onPressed: view.currentIndex = index

            function openContextMenu(x, y) {
                return list.openRowMenu(row, x === undefined ? 16 : x, y === undefined ? height : y)
            }
            // Only the row's own Enter opens it; a button of the row that lets Enter through
            // is pressed by the shell.
            Keys.onReturnPressed: function (event) {
                if (activeFocus) clicked(); else event.accepted = false
            }
            Keys.onEnterPressed: function (event) {
                if (activeFocus) clicked(); else event.accepted = false
            }
            Keys.onUpPressed: list.focusRow(index - 1)
            Keys.onDownPressed: list.focusRow(index + 1)
            Keys.onMenuPressed: openContextMenu()
            Keys.onPressed: function (event) {
                if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                    openContextMenu()
                    event.accepted = true
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: function (point) { row.openContextMenu(point.position.x, point.position.y) }
            }
            FocusRing { objectName: "focusRing"; anchors.margins: 2; radius: 6 }

            contentItem: RowLayout {
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "rowName"
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "rowAddress"
                        Layout.fillWidth: true
                        visible: row.address.length > 0
                        text: row.address
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Material.secondaryTextColor
                        elide: Text.ElideRight
                    }
                    HoursText {
                        objectName: "rowHours"
                        Layout.fillWidth: true
                        visible: row.hoursText.length > 0
                        text: row.hoursText
                        openState: row.openState
                        font.pixelSize: 13
                    }
                }
                Label {
                    objectName: "rowDistance"
                    visible: row.distanceText.length > 0
                    text: row.distanceText
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Material.secondaryTextColor
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                IconButton {
                    objectName: "heart"
                    focusPolicy: row.current ? Qt.TabFocus : Qt.NoFocus
                    iconSource: row.favorite ? "qrc:/Pantrelo/icons/heart.svg"
                                             : "qrc:/Pantrelo/icons/heart_outline.svg"
                    iconColor: row.favorite ? AppColors.favoriteStore : Material.foreground
                    toolTip: row.favorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                    Accessible.name: toolTip + ": " + row.name
                    onClicked: list.stores.toggleFavorite(row.index)
                }
                IconButton {
                    objectName: "showOnMap"
                    focusPolicy: row.current ? Qt.TabFocus : Qt.NoFocus
                    iconSource: "qrc:/Pantrelo/icons/location_pin.svg"
                    toolTip: "Pokaż na mapie"
                    Accessible.name: "Pokaż na mapie: " + row.name
                    onClicked: list.showStoreOnMap(row.storeId)
                }
            }
        }
    }

    // Gives the keyboard focus to the row at `at`, scrolled into view; nothing beyond the ends.
    function focusRow(at) {
        if (at < 0 || at >= view.count)
            return false
        view.positionViewAtIndex(at, ListView.Contain)
        const item = view.itemAtIndex(at)
        if (!item)
            return false
        // The focus moves first: the row it leaves stops taking it with Tab only then.
        item.forceActiveFocus(Qt.TabFocusReason)
        view.currentIndex = at
        return true
    }

    // The menu of a row, by right-click or from the keyboard; one for the whole list.
    StoreRowMenu {
        id: rowMenu
        onShowOnMap: list.showStoreOnMap(storeId)
        onShowDetails: list.showStoreDetails(storeId)
        onToggleFavorite: {
            const at = list.stores ? list.stores.rowOf(storeId) : -1
            if (at >= 0)
                list.stores.toggleFavorite(at)
        }
    }
    readonly property alias rowMenu: rowMenu
    function openRowMenu(rowItem, x, y) {
        rowMenu.storeId = rowItem.storeId
        rowMenu.row = rowItem.index
        rowMenu.favorite = rowItem.favorite
        menuRow = rowItem
        menuRowReason = rowItem.activeFocus ? rowItem.focusReason : Qt.MouseFocusReason
        rowMenu.popup(rowItem, x, y)
        return rowMenu
    }
    // A closed menu leaves the focus on the window: it goes back to the row it was opened
    // for, unless an entry has put it somewhere else.
    property Item menuRow: null
    property int menuRowReason: Qt.OtherFocusReason
    Connections {
        target: rowMenu
        function onClosed() { Qt.callLater(list.focusMenuRow) }
    }
    function focusMenuRow() {
        if (FocusReturn.isLost(list.Window.activeFocusItem, list))
            FocusReturn.giveBack(menuRow, menuRowReason)
    }
}
