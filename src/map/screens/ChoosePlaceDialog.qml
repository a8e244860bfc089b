import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.Components

// "Wybierz miejscowość": a search field over the offline list of towns; a town taken from
// the list becomes the place the stores are searched around. "Użyj mojej lokalizacji" goes
// back to the device's position.
Dialog {
    id: dialog

    // The TownSearchModel searched.
    property QtObject towns
    // A place is chosen now, so going back to the device makes sense.
    property bool canUseDevice: false
    readonly property alias field: field
    readonly property alias results: results
    signal townChosen(string name, real latitude, real longitude)
    signal deviceChosen()

    objectName: "choosePlaceDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(440, parent ? parent.width - 48 : 440)
    height: Math.min(520, parent ? parent.height - 48 : 520)
    title: "Wybierz miejscowość"

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        TextField {
            id: field
            objectName: "townField"
            Layout.fillWidth: true
            placeholderText: "Nazwa miejscowości, np. Kraków"
            Accessible.name: "Nazwa miejscowości"
            TextFieldContextMenu {}
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: if (dialog.towns) dialog.towns.query = text
            // Enter takes the first town found.
            onAccepted: if (results.count > 0) results.itemAtIndex(0).choose()
        }
        Label {
            objectName: "noTowns"
            Layout.fillWidth: true
            visible: field.text.trim().length > 0 && results.count === 0
            text: "Nie znaleziono miejscowości o tej nazwie."
            color: Material.secondaryTextColor
            wrapMode: Text.Wrap
        }
        ListView {
            id: results
            objectName: "townResults"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.towns
            ScrollIndicator.vertical: ScrollIndicator {}
            delegate: ItemDelegate {
                id: town
                required property int index
                required property string name
                required property string region
                required property real latitude
                required property real longitude
                objectName: "town_" + index
                width: ListView.view.width
                text: name
                Accessible.name: region.length > 0 ? name + ", " + region : name
                function choose() {
                    dialog.townChosen(name, latitude, longitude)
                    dialog.close()
                }
                contentItem: ColumnLayout {
                    spacing: 0
                    Label {
                        text: town.name
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                    }
                    Label {
                        visible: town.region.length > 0
                        text: "woj. " + town.region
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Material.secondaryTextColor
                    }
                }
                onClicked: choose()
            }
        }
    }

    footer: DialogFooter {
        extra.objectName: "useDeviceInDialog"
        extra.text: "Użyj mojej lokalizacji"
        extra.visible: dialog.canUseDevice
        reject.objectName: "cancelPlace"
        reject.text: "Anuluj"
        onExtraClicked: {
            dialog.deviceChosen()
            dialog.close()
        }
        onRejectClicked: dialog.close()
    }

    onOpened: {
        field.text = ""
        field.forceActiveFocus()
    }
}
