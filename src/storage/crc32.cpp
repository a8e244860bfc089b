/*
 * Folds a buffer into a running checksum sixteen bytes at a time, through tables built at compile
 * time, then takes the remaining bytes singly. Both loops advance the same register, so 35 bytes
 * take two wide steps and three single ones.
 */
#include "storage/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace varn {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Slicing-by-16: table[k][b] is the CRC of byte b followed by k zero bytes, so sixteen bytes
// are folded per step with sixteen independent lookups.
constexpr auto makeTables() {
    std::array<std::array<std::uint32_t, 256>, 16> t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][b] = c;
    }
    // Each row extends the one before by one zero byte, so rows must be filled in ascending order.
    for (std::size_t k = 1; k < 16; ++k)
        for (std::uint32_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr auto kTables = makeTables();

static_assert(kTables[0][1] == 0x77073096u, "first entry of the reflected CRC-32 table");

inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    // memcpy lets p have any alignment.
    std::memcpy(&v, p, 4);
    // The lookups expect the first byte in memory in the low bits.
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    // Undoes the inversion that ended the previous call; a starting 0 becomes all ones. With size
    // 0 the two inversions cancel and crc comes back unchanged.
    std::uint32_t c = ~crc;
    while (size >= 16) {
        // The register is four bytes wide, so it mixes into the first word only. Byte 0 has
        // fifteen bytes after it and uses row 15; byte 15 uses row 0.
        const std::uint32_t w0 = load32(p) ^ c;
        const std::uint32_t w1 = load32(p + 4);
        const std::uint32_t w2 = load32(p + 8);
        const std::uint32_t w3 = load32(p + 12);
        c = kTables[15][w0 & 0xFF] ^ kTables[14][(w0 >> 8) & 0xFF] ^
            kTables[13][(w0 >> 16) & 0xFF] ^ kTables[12][w0 >> 24] ^ kTables[11][w1 & 0xFF] ^
            kTables[10][(w1 >> 8) & 0xFF] ^ kTables[9][(w1 >> 16) & 0xFF] ^ kTables[8][w1 >> 24] ^
            kTables[7][w2 & 0xFF] ^ kTables[6][(w2 >> 8) & 0xFF] ^ kTables[5][(w2 >> 16) & 0xFF] ^
            kTables[4][w2 >> 24] ^ kTables[3][w3 & 0xFF] ^ kTables[2][(w3 >> 8) & 0xFF] ^
            kTables[1][(w3 >> 16) & 0xFF] ^ kTables[0][w3 >> 24];
        p += 16;
        size -= 16;
    }
    while (size--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return ~c;
}

}  // namespace varn
