import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo.Core

// A lasting strip over the top of the window while changes are not in the files: what
// happened, that the writes are tried again, and a button to try now.
Rectangle {
    id: notice


    visible: SaveStatus.unsaved
    height: visible ? Math.max(48, row.implicitHeight + 16) : 0
    z: 90
    color: AppColors.errorContainer()

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        Label {
            id: message
            textFormat: Text.PlainText
            objectName: "unsavedMessage"
            width: row.width - retry.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            color: AppColors.onErrorContainer()
            text: "Nie wszystkie zmiany są zapisane (" + SaveStatus.cause
                  + "). Zapis jest ponawiany co kilka sekund."
        }
        Button {
            id: retry
            objectName: "unsavedRetryButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Ponów teraz"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: SaveStatus.retryNow()
        }
    }
}
