import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Components

// The card above a pin: a heart that toggles the favourite and the store's name, address and
// opening status, which open its details. Names and addresses come from outside: plain text.
Pane {
    id: card

    // The store's row as its pin shows it.
    property string storeId
    property string name
    property string address
    // "Otwarte · do 22:00", …; empty when the hours are unknown or unreadable.
    property string hoursText
    // "open", "closed" or "".
    property string openState
    property bool favorite: false
    property var toggleFavorite: function () {}
    property var showStoreDetails: function (id) {}

    padding: 8
    Material.elevation: 4

    Row {
        spacing: 4
        IconButton {
            objectName: "cardHeart"
            width: 35
            height: 35
            anchors.verticalCenter: parent.verticalCenter
            iconSource: card.favorite ? "qrc:/Pantrelo/icons/heart.svg"
                                      : "qrc:/Pantrelo/icons/heart_outline.svg"
            iconColor: card.favorite ? AppColors.favoriteStore : Material.foreground
            toolTip: card.favorite ? "Usuń z ulubionych" : "Dodaj do ulubionych"
            Accessible.name: toolTip + ": " + card.name
            onClicked: card.toggleFavorite()
        }
        Item {
            objectName: "cardDescription"
            width: Math.max(100, Math.min(200, Math.max(nameText.implicitWidth,
                                                          addressText.implicitWidth,
                                                          hoursLine.implicitWidth)))
            height: description.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            Column {
                id: description
                width: parent.width
                spacing: 4
                Label {
                    id: nameText
                    objectName: "cardName"
                    width: parent.width
                    text: card.name
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                }
                Label {
                    id: addressText
                    objectName: "cardAddress"
                    width: parent.width
                    visible: card.address.length > 0
                    text: "Adres: " + card.address
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                HoursText {
                    id: hoursLine
                    objectName: "cardHours"
                    width: parent.width
                    visible: card.hoursText.length > 0
                    text: card.hoursText
                    openState: card.openState
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.showStoreDetails(card.storeId)
            }
        }
    }
}
