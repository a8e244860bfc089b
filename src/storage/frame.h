// One change to a box: a key set to a value, or a key removed.
#pragma once

#include <cstdint>

#include "storage/key.h"
#include "storage/value.h"

namespace varn {

struct Frame {
    Key key;
    Value value;               // null and unused in a deletion frame
    bool deleted = false;      // a deletion frame
    bool lazy = false;         // during a replay only: the value is still in the file
    std::uint32_t length = 0;  // L, set when the frame is written or read
    std::int64_t offset = -1;  // first byte in the box file; -1 until written

    [[nodiscard]] static Frame put(Key key, Value value) {
        Frame f;
        f.key = std::move(key);
        f.value = std::move(value);
        return f;
    }
    [[nodiscard]] static Frame deletion(Key key) {
        Frame f;
        f.key = std::move(key);
        f.deleted = true;
        return f;
    }
};

}  // namespace varn
