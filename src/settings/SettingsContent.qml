import QtQuick
import QtQuick.Layouts
import Pantrelo

// The settings controls, as tall as their content: the theme, the recipe order, the
// backup, the list of keyboard shortcuts and the About section. Every choice goes straight
// into the settings model.
ColumnLayout {
    id: content

    ModelDependency { id: settings; type: "SettingsModel" }

    objectName: "settingsContent"
    spacing: 0

    ThemeTile {
        Layout.fillWidth: true
        settings: settings.model
    }
    RecipesSortTile {
        Layout.fillWidth: true
        settings: settings.model
    }
    BackupSection {
        Layout.fillWidth: true
    }
    ShortcutsSection {
        Layout.fillWidth: true
    }
    AboutApp {
        Layout.fillWidth: true
    }
}
