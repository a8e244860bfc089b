#include "application_adapters.h"

#include "records/records.h"
#include "storage/varn.h"

namespace varntool {

void registerApplicationAdapters(varn::BoxStore& store) {
    // The same codecs, in the same order, as the application registers at start-up, so that
    // records show with their field names.
    pantrelo::registerRecordAdapters(store);
}

}  // namespace varntool
