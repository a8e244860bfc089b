// CRC-32 of ISO-HDLC (zlib, PNG, Ethernet): reflected polynomial 0xEDB88320, initial register
// and final XOR 0xFFFFFFFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varn {

// Continues a CRC: crc32(crc32(0, a), b) == crc32 of a followed by b. Start with 0.
[[nodiscard]] std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) noexcept;

[[nodiscard]] inline std::uint32_t crc32(const void* data, std::size_t size) noexcept {
    return crc32(0, data, size);
}

}  // namespace varn
