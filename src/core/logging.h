// The application's diagnostics, one Qt logging category per area, so that QT_LOGGING_RULES
// turns an area on or off ("pantrelo.save.warning=false", "pantrelo.position.debug=true").
// Debug messages are off unless a rule turns them on; warnings are on.
//
// What goes here is for a report, never the user's data: box names, counts and causes, but no
// list items, recipe texts, keys or the places key. What the command line tells the person at
// the terminal is not logging and does not come through these.
#pragma once

#include <QLoggingCategory>

// pantrelo.app: the window's start, the registry, the configuration, the word-form cache

namespace pantrelo {

Q_DECLARE_LOGGING_CATEGORY(lcApp)
// pantrelo.storage: the box store's start and mended boxes
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
// pantrelo.save: failed writes, boxes that did not open
Q_DECLARE_LOGGING_CATEGORY(lcSave)
// pantrelo.position: the device's position, live location
Q_DECLARE_LOGGING_CATEGORY(lcPosition)
// pantrelo.places: the chosen place, the built-in towns
Q_DECLARE_LOGGING_CATEGORY(lcPlaces)
// pantrelo.stores: the nearby stores and their sources
Q_DECLARE_LOGGING_CATEGORY(lcStores)
// pantrelo.recipes: the recipe book, imported recipes
Q_DECLARE_LOGGING_CATEGORY(lcRecipes)
// pantrelo.lists: shopping lists, quick add
Q_DECLARE_LOGGING_CATEGORY(lcLists)
// pantrelo.backup: backup and restore
Q_DECLARE_LOGGING_CATEGORY(lcBackup)

}  // namespace pantrelo
