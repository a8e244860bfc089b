// The application's record codecs.
#pragma once

#include "storage/varn.h"

namespace pantrelo {

// Registers Store, Recipe, UnitType, ListItem and GroceryList, in that order.
void registerRecordAdapters(varn::BoxStore& store);

}  // namespace pantrelo
