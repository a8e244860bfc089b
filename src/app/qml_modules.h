// The application's QML modules are static plugins: an executable that loads the screens
// includes this once to link them in.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PantreloPlatformPlugin)
Q_IMPORT_QML_PLUGIN(PantreloCorePlugin)
Q_IMPORT_QML_PLUGIN(PantreloComponentsPlugin)
Q_IMPORT_QML_PLUGIN(PantreloBackupPlugin)
Q_IMPORT_QML_PLUGIN(PantreloSettingsPlugin)
Q_IMPORT_QML_PLUGIN(PantreloNavigationPlugin)
Q_IMPORT_QML_PLUGIN(PantreloListPlugin)
Q_IMPORT_QML_PLUGIN(PantreloRecipesPlugin)
Q_IMPORT_QML_PLUGIN(PantreloMapPlugin)
Q_IMPORT_QML_PLUGIN(PantreloPlugin)
