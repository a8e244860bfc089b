// Compiled with nothing but the source folder on the include path: the public header stands
// on its own, and what callers reach for is declared through it.
#include "storage/varn.h"

namespace {

[[maybe_unused]] std::int64_t intKeys(const varn::BoxBase& box) {
    std::int64_t count = 0;
    box.forEachEntry([&count](const varn::Key& key, const varn::Value&) {
        if (key.isInt()) ++count;
    });
    return count + box.stats().deadFrames + box.lastIntKey();
}

[[maybe_unused]] bool sound(varn::File& file, const varn::TypeRegistry& registry) {
    return varn::checkBoxFile(file, file.size(), &registry).fault == varn::FileCheck::Fault::None;
}

}  // namespace
