import QtQuick
import Pantrelo.Components
import Pantrelo.Settings

// The settings action of the narrow top bar: opens the full settings page.
IconButton {
    property var goToSettings: function () {}

    iconSource: "qrc:/Pantrelo/assets/icons/settings.png"
    toolTip: KeyboardShortcuts.hint("Ustawienia", "settings")
    Accessible.name: "Ustawienia"
    onClicked: goToSettings()
}
