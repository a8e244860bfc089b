// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
// The one check behind the store's texts and keys and the recipe book's reader.
#pragma once

#include <cstddef>

namespace varn {

// The length (2 to 4) of the well-formed multi-byte sequence at `p`, of which `left` bytes
// are readable; 0 when there is none there (an ASCII byte included).
[[nodiscard]] inline std::size_t utf8SequenceLength(const unsigned char* p,
                                                    std::size_t left) noexcept {
    if (left == 0) return 0;
    const unsigned c = p[0];
    auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace varn
