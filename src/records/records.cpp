#include "records.h"

#include "list/list_records.h"
#include "map/stores/store_record.h"
#include "recipes/recipe_record.h"

namespace pantrelo {

void registerRecordAdapters(varn::VarnImpl& store) {
    store.registerAdapter(makeStoreAdapter());
    store.registerAdapter(makeRecipeAdapter());
    store.registerAdapter(makeUnitTypeAdapter());
    store.registerAdapter(makeListItemAdapter());
    store.registerAdapter(makeGroceryListAdapter());
}

}  // namespace pantrelo
