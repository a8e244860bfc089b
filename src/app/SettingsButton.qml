import QtQuick
import Pantrelo.Components

// The settings action of the narrow top bar: opens the full settings page.
IconButton {
    property var goToSettings: function () {}

    iconSource: "qrc:/Pantrelo/icons/settings.svg"
    toolTip: KeyboardShortcuts.hint("Ustawienia", "settings")
    Accessible.name: "Ustawienia"
    onClicked: goToSettings()
}
