import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.impl
import Pantrelo.Map
import Pantrelo.Components
import Pantrelo.Core

// A store's details page: name, website link, phone and address (both copyable), the
// favourite heart, and a button back to the map with the store centred.
Page {
    id: page

    property string storeId
    property QtObject storesModel
    property QtObject favoritesModel
    property var showStoreOnMap: function (id) {}
    // Closes the page (the stack's pop, given by who pushed it).
    property var close: function () {}

    readonly property QtObject results: storesModel ? storesModel.stores : null
    readonly property QtObject favourites: favoritesModel ? favoritesModel.stores : null
    // Where the store's row was found: among the results, failing that among the favourites,
    // whose own records hold every field shown here (so the page needs neither a position nor
    // the places service for a favourite).
    property QtObject source: null
    property int row: -1
    property var rows: []
    property bool favorite: false
    readonly property bool found: source !== null
    readonly property bool loading: !found && (!storesModel || (storesModel.loading
                                                                && !storesModel.failed))

    objectName: "storeDetails"
    focus: true
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    function refresh() {
        let src = null
        let at = results ? results.rowOf(storeId) : -1
        if (at >= 0) {
            src = results
        } else {
            at = favourites ? favourites.rowOf(storeId) : -1
            if (at >= 0) src = favourites
        }
        source = src
        row = at
        rows = src ? src.detailsAt(at) : []
        favorite = !!favoritesModel && favoritesModel.isFavorite(storeId)
    }
    onStoreIdChanged: refresh()
    onResultsChanged: refresh()
    onFavouritesChanged: refresh()
    Component.onCompleted: refresh()
    // Rows come, go and move in either list; a favourite mark changes.
    Connections {
        target: page.results
        function onModelReset() { page.refresh() }
        function onRowsInserted() { page.refresh() }
        function onRowsRemoved() { page.refresh() }
        function onDataChanged() { page.refresh() }
    }
    Connections {
        target: page.favourites
        function onModelReset() { page.refresh() }
        function onRowsInserted() { page.refresh() }
        function onRowsRemoved() { page.refresh() }
        function onDataChanged() { page.refresh() }
    }
    Connections {
        target: page.favoritesModel
        function onFavoriteChanged(id) { if (id === page.storeId) page.refresh() }
    }

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        Row {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                iconSource: "qrc:/Pantrelo/icons/arrow_back.svg"
                toolTip: KeyboardShortcuts.hint("Wstecz", "close")
                Accessible.name: "Wstecz"
                onClicked: page.close()
            }
            Label {
                objectName: "detailsTitle"
                width: parent.width - 96
                anchors.verticalCenter: parent.verticalCenter
                text: page.rows.length > 0 ? page.rows[0].value : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 20
            }
            IconButton {
                objectName: "detailsHeart"
                visible: page.found
                iconSource: page.favorite ? "qrc:/Pantrelo/icons/heart.svg"
                                          : "qrc:/Pantrelo/icons/heart_outline.svg"
                iconColor: page.favorite ? AppColors.favoriteStore : Material.foreground
                toolTip: page.favorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
                Accessible.name: toolTip
                onClicked: page.source.toggleFavorite(page.row)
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
        visible: page.found
        model: page.rows
        clip: true
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            // A website or the store's OpenStreetMap page, shown as a link when it can open.
            readonly property bool isLink: (modelData.kind === "website" || modelData.kind === "osm")
                                           && StoreFormat.isOpenableWebsite(modelData.value)
            objectName: "detailsRow_" + modelData.kind
            width: ListView.view.width
            height: modelData.kind === "hours"
                    ? Math.max(72, 48 + 20 * Math.min(8, modelData.value.split("\n").length)) : 72
            hoverEnabled: false
            // A row only shows; its link and copy button are what the keyboard reaches.
            focusPolicy: Qt.NoFocus
            Accessible.name: modelData.title + ": " + modelData.value
            contentItem: Item {
                IconImage {
                    id: rowIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    sourceSize: Qt.size(24, 24)
                    source: "qrc:/Pantrelo/icons/" + row.modelData.icon + ".svg"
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
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                    }
                    Label {
                        objectName: "rowValue"
                        visible: !row.isLink
                        width: parent.width
                        text: row.modelData.value
                        textFormat: Text.PlainText
                        color: Material.secondaryTextColor
                        elide: Text.ElideRight
                        // The week's hours take a line per group of days.
                        maximumLineCount: row.modelData.kind === "hours" ? 8 : 1
                        wrapMode: row.modelData.kind === "hours" ? Text.Wrap : Text.NoWrap
                    }
                    AbstractButton {
                        id: link
                        objectName: "websiteLink"
                        readonly property string linkText: !visible ? ""
                            : row.modelData.kind === "osm" ? "Zobacz w OpenStreetMap"
                            : StoreFormat.websiteLinkText(row.modelData.value)
                        visible: row.isLink
                        text: linkText
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Link
                        Accessible.name: "Otwórz stronę " + linkText
                        padding: 0
                        contentItem: Label {
                            text: link.linkText
                            textFormat: Text.PlainText
                            color: AppColors.link
                            font.underline: link.hovered || link.visualFocus
                        }
                        background: null
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: StoreFormat.openWebsite(row.modelData.value)
                        FocusRing { objectName: "focusRing"; anchors.margins: -3; radius: 4 }
                    }
                }
                IconButton {
                    id: copyButton
                    objectName: "copyButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.kind === "phone" || row.modelData.kind === "address"
                    width: visible ? 48 : 0
                    iconSource: "qrc:/Pantrelo/icons/copy.svg"
                    toolTip: "Kopiuj"
                    Accessible.name: "Kopiuj: " + row.modelData.title.toLowerCase()
                    onClicked: {
                        clipboardHelper.text = row.modelData.value
                        clipboardHelper.selectAll()
                        clipboardHelper.copy()
                        MessageHostKey.show("Skopiowano do schowka", MessageDurations.brief, "Ok",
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
        icon.source: "qrc:/Pantrelo/icons/location_pin.svg"
        Material.background: Material.primary
        Material.foreground: AppColors.white
        Accessible.name: "Pokaż na mapie"
        ToolTip.visible: hovered
        ToolTip.text: "Pokaż na mapie"
        ToolTip.delay: 600
        FocusRing { objectName: "focusRing"; radius: width / 2; anchors.margins: -3 }
        onClicked: {
            const id = page.storeId
            const show = page.showStoreOnMap
            page.close()
            show(id)
        }
    }
}
