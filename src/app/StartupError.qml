import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Pantrelo.Components

// The short message shown when Pantrelo cannot start; closing it ends the application.
ApplicationWindow {
    id: window

    required property string message

    title: "Pantrelo"
    width: 460
    height: 220
    minimumWidth: 320
    minimumHeight: 180
    visible: false
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    locale: Qt.locale("en_US")
    Material.primary: AppColors.seed
    Material.accent: AppColors.accent(false)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Label {
            textFormat: Text.PlainText
            text: "Nie można uruchomić Pantrelo"
            font.pixelSize: 20
            font.weight: Font.Medium
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Label {
            textFormat: Text.PlainText
            objectName: "startupErrorMessage"
            text: window.message
            font.pixelSize: 15
            Layout.fillWidth: true
            Layout.fillHeight: true
            wrapMode: Text.Wrap
        }
        Button {
            text: "Zamknij"
            highlighted: true
            font.capitalization: Font.MixedCase
            Layout.alignment: Qt.AlignRight
            focus: true
            onClicked: window.close()
            Keys.onReturnPressed: window.close()
            Keys.onEscapePressed: window.close()
        }
    }
}
