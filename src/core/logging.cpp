#include "core/logging.h"

namespace pantrelo {

Q_LOGGING_CATEGORY(lcApp, "pantrelo.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "pantrelo.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSave, "pantrelo.save", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPosition, "pantrelo.position", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlaces, "pantrelo.places", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStores, "pantrelo.stores", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecipes, "pantrelo.recipes", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLists, "pantrelo.lists", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBackup, "pantrelo.backup", QtInfoMsg)

}  // namespace pantrelo
