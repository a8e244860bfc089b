// The one place where the tool learns the application's record types. Every command calls
// this before it reads a box, so pointing it at the application's codecs is enough for
// dump, verify and stat to read records.
#pragma once

namespace varn {
class BoxStore;
}

namespace varntool {

void registerApplicationAdapters(varn::BoxStore& store);

}  // namespace varntool
