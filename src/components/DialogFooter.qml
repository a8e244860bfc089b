import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The footer of the application's dialogs: flat buttons in the text's own case, the one that
// answers no ("Anuluj", "Nie") and the one that answers yes at the right, and a button of
// another kind at the left. A button without text is left out. Each is reached as `reject`,
// `accept` and `extra` (their text, objectName, enabled); a click comes as the signal of its
// name.
RowLayout {
    id: footer

    readonly property alias reject: rejectButton
    readonly property alias accept: acceptButton
    readonly property alias extra: extraButton

    signal rejectClicked()
    signal acceptClicked()
    signal extraClicked()

    spacing: 8

    component FooterButton: Button {
        visible: text.length > 0
        flat: true
        font.capitalization: Font.MixedCase
    }

    FooterButton {
        id: extraButton
        Layout.leftMargin: 16
        onClicked: footer.extraClicked()
    }
    Item { Layout.fillWidth: true }
    FooterButton {
        id: rejectButton
        Layout.rightMargin: acceptButton.visible ? 0 : 16
        onClicked: footer.rejectClicked()
    }
    FooterButton {
        id: acceptButton
        Layout.rightMargin: 16
        onClicked: footer.acceptClicked()
    }
}
