import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import Pantrelo

// A store's details page: name, website link, phone and address (both copyable), the
// favourite heart, and a button back to the map with the store centred.
Page {
    id: page

    property string storeId
    property QtObject storesModel
    property QtObject favoritesModel
    property int favoritesRevision: 0
    property var showStoreOnMap: function (id) {}
    // Closes the page (the stack's pop, given by who pushed it).
    property var close: function () {}

    readonly property bool loading: !storesModel || storesModel.loading
    // The store among the results; failing that the favourite's own record, which holds every
    // field shown here.
    readonly property var store: {
        if (loading) return ({})
        const found = storesModel.getStoreById(storeId)
        if (found && found.id) return found
        const favourite = favoritesModel ? favoritesModel.favorites.find(s => s.id === storeId)
                                         : undefined
        return favourite || ({})
    }
    readonly property bool favorite: favoritesRevision >= 0 && !!favoritesModel
                                     && favoritesModel.isFavorite(storeId)
    readonly property var rows: store.id ? StoreFormat.getDetails(store) : []

    Connections {
        target: page.favoritesModel
        function onChanged() { page.favoritesRevision++ }
    }

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        Row {
            anchors.fill: parent
            IconButton {
                iconSource: "src/map/icons/arrow_back.svg"
                toolTip: "Wstecz"
                onClicked: page.close()
            }
            Label {
                objectName: "detailsTitle"
                width: parent.width - 96
                anchors.verticalCenter: parent.verticalCenter
                text: page.store.name || ""
                elide: Text.ElideRight
                font.pixelSize: 20
            }
            IconButton {
                objectName: "detailsHeart"
                visible: !page.loading
                iconSource: page.favorite ? "src/map/icons/heart.svg" : "src/map/icons/heart_outline.svg"
                iconColor: page.favorite ? "#e53935" : Material.foreground
                toolTip: page.favorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                onClicked: page.favoritesModel.toggleFavorite(page.store)
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.loading
        visible: page.loading
    }

    ListView {
        id: details
        objectName: "detailsRows"
        anchors.fill: parent
        visible: !page.loading
        model: page.rows
        clip: true
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            objectName: "detailsRow_" + modelData.kind
            width: ListView.view.width
            height: 72
            hoverEnabled: false
            contentItem: Item {
                IconImage {
                    id: rowIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    sourceSize: Qt.size(24, 24)
                    source: "src/map/icons/" + row.modelData.icon + ".svg"
                    color: Material.foreground
                }
                Column {
                    anchors.left: rowIcon.right
                    anchors.leftMargin: 24
                    anchors.right: copyButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        text: row.modelData.title
                        font.pixelSize: 16
                    }
                    Label {
                        objectName: "rowValue"
                        visible: row.modelData.kind !== "website"
                                 || !StoreFormat.isOpenableWebsite(row.modelData.value)
                        width: parent.width
                        text: row.modelData.value
                        color: Material.secondaryTextColor
                        elide: Text.ElideRight
                    }
                    Label {
                        id: link
                        objectName: "websiteLink"
                        visible: row.modelData.kind === "website"
                                 && StoreFormat.isOpenableWebsite(row.modelData.value)
                        text: visible ? StoreFormat.websiteLinkText(row.modelData.value) : ""
                        color: "#1e88e5"
                        font.underline: linkArea.containsMouse
                        MouseArea {
                            id: linkArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: StoreFormat.openWebsite(row.modelData.value)
                        }
                    }
                }
                IconButton {
                    id: copyButton
                    objectName: "copyButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.kind === "phone" || row.modelData.kind === "address"
                    width: visible ? 48 : 0
                    iconSource: "src/map/icons/copy.svg"
                    toolTip: "Kopiuj"
                    onClicked: {
                        clipboardHelper.text = row.modelData.value
                        clipboardHelper.selectAll()
                        clipboardHelper.copy()
                        MessageHostKey.show("Skopiowano do schowka", 4000, "Ok",
                                            function () { MessageHostKey.hide() })
                    }
                }
            }
        }
    }

    // The clipboard through a hidden text field: QML has no clipboard type of its own.
    TextEdit {
        id: clipboardHelper
        visible: false
    }

    RoundButton {
        objectName: "detailsShowOnMap"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        icon.source: "src/map/icons/location_pin.svg"
        Material.background: Material.primary
        Material.foreground: "white"
        onClicked: {
            const id = page.storeId
            const show = page.showStoreOnMap
            page.close()
            show(id)
        }
    }
}
