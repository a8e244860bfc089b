import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Pantrelo
import Pantrelo.Components
import Pantrelo.Core

// The root: the window titled "Pantrelo", its theme following the settings model (Material,
// light or dark, from the seed green; a change animated over 200 ms), US English for the
// toolkit's own texts, and the shell.
ApplicationWindow {
    id: window
    property alias currentTab: shell.currentTab

    function showSettings() { shell.showSettings() }

    title: "Pantrelo"
    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 480
    visible: false
    locale: Qt.locale("en_US")

    // The theme's own colours move to the new brightness over 200 ms; the shell's fixed
    // colours follow at once.
    property color themeBackground: AppColors.background()
    property color themeForeground: AppColors.foreground()
    Behavior on themeBackground { ColorAnimation { duration: 200 } }
    Behavior on themeForeground { ColorAnimation { duration: 200 } }

    Material.theme: AppColors.dark() ? Material.Dark : Material.Light
    Material.primary: AppColors.seed
    Material.accent: AppColors.accent()
    Material.background: themeBackground
    Material.foreground: themeForeground
    color: themeBackground

    AppShell {
        id: shell
        anchors.fill: parent
        surfaceColor: window.themeBackground
    }

    // Closing waits for the writes in flight and tries unsaved changes once more; if they
    // still cannot be written, the user decides.
    property bool closeApproved: false
    onClosing: function (close) {
        if (closeApproved || !SaveStatus.checkBeforeClose())
            return
        close.accepted = false
    }
    function askBeforeClosing() {
        Dialogs.open(Qt.resolvedUrl("UnsavedChangesDialog.qml"), shell, {}).then(function (answer) {
            if (answer === "close") {
                window.closeApproved = true
                window.close()
            } else if (answer === "retry" && !SaveStatus.checkBeforeClose()) {
                window.closeApproved = true
                window.close()
            }
        })
    }
    Connections {
        target: SaveStatus
        function onCloseChecked(saved) {
            if (saved) {
                window.closeApproved = true
                window.close()
            } else {
                window.askBeforeClosing()
            }
        }
    }
}
