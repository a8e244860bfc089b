#include "records/records.h"

#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/store_record.h"

namespace pantrelo {

void registerRecordAdapters(varn::BoxStore& store) {
    store.registerAdapter(makeStoreAdapter());
    store.registerAdapter(makeRecipeAdapter());
    store.registerAdapter(makeUnitTypeAdapter());
    store.registerAdapter(makeListItemAdapter());
    store.registerAdapter(makeGroceryListAdapter());
}

}  // namespace pantrelo
