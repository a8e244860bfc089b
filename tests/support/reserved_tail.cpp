#include "support/reserved_tail.h"

#include <algorithm>

namespace varn_test {

std::vector<std::uint8_t> withoutReservedTail(std::vector<std::uint8_t> bytes) {
    std::size_t offset = 0;
    while (bytes.size() - offset >= 4) {
        const std::uint32_t length =
            std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
            std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
        if (length == 0) {
            if (std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end(),
                            [](std::uint8_t b) { return b == 0; }))
                bytes.resize(offset);
            break;
        }
        if (length < 8 || length > bytes.size() - offset) break;
        offset += length;
    }
    return bytes;
}

}  // namespace varn_test
