// Fixed-width little-endian fields of the box file, the one place where their byte order is
// spelled out; the reader, the writer and the replay all use it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace varn::le {

inline std::uint32_t load32(const std::uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
}

inline std::uint64_t load64(const std::uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else {
        return std::uint64_t(load32(p)) | std::uint64_t(load32(p + 4)) << 32;
    }
}

inline void store32(std::uint8_t* p, std::uint32_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline void store64(std::uint8_t* p, std::uint64_t v) noexcept {
    store32(p, static_cast<std::uint32_t>(v));
    store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// IEEE 754 binary64, as the file stores every number.
inline double loadDouble(const std::uint8_t* p) noexcept {
    return std::bit_cast<double>(load64(p));
}
inline void storeDouble(std::uint8_t* p, double v) noexcept {
    store64(p, std::bit_cast<std::uint64_t>(v));
}

}  // namespace varn::le
