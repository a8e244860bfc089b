#include "storage/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VARN_CRC_CLMUL 1
#endif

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
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

#ifdef VARN_CRC_CLMUL
#define VARN_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

VARN_CLMUL_TARGET inline __m128i load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// 128 bits moved on by the distance of `k` and added to the next 128.
VARN_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folding with carry-less multiplication (the reflected form of Intel's "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ"): the same CRC as the tables, several times faster
// on a frame; the tables were a fifth of a large replay's samples. The constants are x^n mod P for
// the fold distances (4 x 128, 128 and 64 bits), and the Barrett reduction's P and
// floor(x^64 / P), each bit-reflected. Takes the register (not inverted) and at least 64
// bytes; consumes a multiple of 16 of them and returns the register after those.
VARN_CLMUL_TARGET std::uint32_t foldClmul(std::uint32_t c, const unsigned char*& p,
                                          std::size_t& size) noexcept {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {  // four lanes, so that the multiplications overlap
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
        p += 64;
        size -= 64;
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    while (size >= 16) {
        x1 = fold(x1, k3k4, load(p));
        p += 16;
        size -= 16;
    }
    // 128 bits to 64, to 32, then the remainder by Barrett reduction.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00),
                       _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

// Asked once, before main (hence the explicit init: other constructors may run first).
const bool kHasClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}();
#endif

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t size) noexcept {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = ~crc;
#ifdef VARN_CRC_CLMUL
    if (size >= 64 && kHasClmul) c = foldClmul(c, p, size);
#endif
    while (size >= 16) {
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
    // The tail four bytes at a time: a frame's CRC ends in up to 15 bytes, and byte steps
    // wait on each other.
    while (size >= 4) {
        const std::uint32_t w = load32(p) ^ c;
        c = kTables[3][w & 0xFF] ^ kTables[2][(w >> 8) & 0xFF] ^ kTables[1][(w >> 16) & 0xFF] ^
            kTables[0][w >> 24];
        p += 4;
        size -= 4;
    }
    while (size--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return ~c;
}

}  // namespace varn
