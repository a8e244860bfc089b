import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A yes/no dialog: the title is the question, `text` a further line under it. The answer
// starts false; only "Tak" makes it true.
Dialog {
    id: dialog

    property string text
    property bool answer: false
    signal finished(bool result)

    objectName: "promptForBoolean"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(implicitWidth, parent ? parent.width - 48 : implicitWidth)

    Label {
        objectName: "promptText"
        visible: dialog.text.length > 0
        text: dialog.text
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 480)
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "noButton"
            text: "Nie"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: {
                dialog.answer = false
                dialog.close()
            }
        }
        Button {
            objectName: "yesButton"
            text: "Tak"
            flat: true
            font.capitalization: Font.MixedCase
            Layout.rightMargin: 16
            onClicked: {
                dialog.answer = true
                dialog.close()
            }
        }
    }

    onClosed: finished(answer)
}
