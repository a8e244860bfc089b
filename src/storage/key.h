// Box keys: integers or texts. Integer keys sort before text keys; texts sort by UTF-16
// code unit, so the order matches on every platform the files travel to.
#pragma once

#include <atomic>
#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "storage/value.h"

namespace varn {

// The key order's one rule for texts: UTF-16 code unit order, which for valid UTF-8 is the
// byte order with each byte passed through this map. Only the lead bytes of four-byte
// sequences (surrogate pairs in UTF-16) move, to between U+D7FF (0xED) and U+E000 (0xEE);
// the first byte where two texts differ decides. Bytes below kUtf16OrderMoved keep their
// place, so a comparison where either byte is below it needs no map.
inline constexpr unsigned char kUtf16OrderMoved = 0xEE;
[[nodiscard]] constexpr unsigned char utf16OrderByte(unsigned char b) noexcept {
    if (b < kUtf16OrderMoved) return b;
    if (b >= 0xF0) return static_cast<unsigned char>(b - 2);  // F0..F4 -> EE..F2
    return static_cast<unsigned char>(b + 5);                 // EE, EF -> F3, F4
}

// Lexicographic order by UTF-16 code unit of two UTF-8 texts.
int compareUtf16(std::string_view a, std::string_view b) noexcept;

// A key holds a text of up to kInlineBytes UTF-8 bytes in itself, so that most keys cost no
// allocation and an index compares them without following a pointer; longer texts share
// one immutable heap block between copies.
class Key {
public:
    static constexpr std::size_t kInlineBytes = 22;

    Key() noexcept { setInt(0); }
    template <std::integral I>
    requires(!std::same_as<I, bool>) Key(I k)
    noexcept { setInt(static_cast<std::int64_t>(k)); }
    Key(std::string_view text);
    Key(const char* text) : Key(std::string_view(text)) {}
    Key(const std::string& text) : Key(std::string_view(text)) {}

    Key(const Key& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        if (isLong()) longText()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Key(Key&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.setInt(0);
    }
    Key& operator=(const Key& other) noexcept {
        if (this != &other) {
            Key copy(other);
            swap(copy);
        }
        return *this;
    }
    Key& operator=(Key&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.setInt(0);
        }
        return *this;
    }
    ~Key() { release(); }
    void swap(Key& other) noexcept {
        unsigned char t[sizeof m_bytes];
        std::memcpy(t, m_bytes, sizeof t);
        std::memcpy(m_bytes, other.m_bytes, sizeof t);
        std::memcpy(other.m_bytes, t, sizeof t);
    }

    [[nodiscard]] bool isInt() const noexcept { return kind() == kIntKind; }
    [[nodiscard]] bool isText() const noexcept { return kind() != kIntKind; }
    // TypeError (errors.h) when the key is of the other kind.
    [[nodiscard]] std::int64_t asInt() const;
    [[nodiscard]] std::string_view asText() const;
    // The key as a box value: an int or a text.
    [[nodiscard]] Value toValue() const;
    [[nodiscard]] std::string toString() const;

    friend bool operator==(const Key& a, const Key& b) noexcept {
        // Inline keys are equal exactly when their bytes are (unused bytes are zero).
        if (!a.isLong() && !b.isLong())
            return std::memcmp(a.m_bytes, b.m_bytes, sizeof a.m_bytes) == 0;
        return compareKeys(a, b) == 0;
    }
    friend bool operator<(const Key& a, const Key& b) noexcept { return compareKeys(a, b) < 0; }

    // defaultKeyComparator: negative, zero or positive. Two inline texts are compared a
    // word at a time, the index's most frequent operation.
    static int compareKeys(const Key& a, const Key& b) noexcept {
        if (a.kind() == kShortText && b.kind() == kShortText) {
            for (std::size_t at : {2u, 10u, 16u}) {
                std::uint64_t x = bigEndianWord(a.m_bytes + at);
                std::uint64_t y = bigEndianWord(b.m_bytes + at);
                if (at == 16) {  // bytes 16 and 17 were in the second word
                    x &= 0x0000FFFFFFFFFFFFull;
                    y &= 0x0000FFFFFFFFFFFFull;
                }
                if (x == y) continue;
                const int shift = 56 - (std::countl_zero(x ^ y) & ~7);
                const auto bx = static_cast<unsigned>(x >> shift) & 0xFF;
                const auto by = static_cast<unsigned>(y >> shift) & 0xFF;
                // Byte order where either byte keeps its place (utf16OrderByte); the rare
                // rest out of line, so that this loop stays small.
                if (bx < kUtf16OrderMoved || by < kUtf16OrderMoved) return x < y ? -1 : 1;
                return compareUtf16(a.textView(), b.textView());
            }
            // Equal up to the zero padding: the shorter text comes first.
            return a.m_bytes[1] < b.m_bytes[1] ? -1 : (a.m_bytes[1] > b.m_bytes[1] ? 1 : 0);
        }
        return compareSlow(a, b);
    }
    // A hash of the key, equal for equal keys.
    [[nodiscard]] std::uint64_t hash() const noexcept;

private:
    static constexpr unsigned char kIntKind = 0;
    static constexpr unsigned char kShortText = 1;
    static constexpr unsigned char kLongText = 2;
    struct LongText {
        std::atomic<std::uint32_t> refs;
        std::uint32_t size;
        [[nodiscard]] const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    };

    [[nodiscard]] unsigned char kind() const noexcept { return m_bytes[0]; }
    [[nodiscard]] bool isLong() const noexcept { return kind() == kLongText; }
    [[nodiscard]] LongText* longText() const noexcept {
        LongText* p;
        std::memcpy(&p, m_bytes + 8, sizeof p);
        return p;
    }
    [[nodiscard]] std::int64_t intValue() const noexcept {
        std::int64_t v;
        std::memcpy(&v, m_bytes + 8, sizeof v);
        return v;
    }
    [[nodiscard]] std::string_view textView() const noexcept {
        if (kind() == kShortText) return {reinterpret_cast<const char*>(m_bytes + 2), m_bytes[1]};
        const LongText* t = longText();
        return {t->data(), t->size};
    }
    void setInt(std::int64_t v) noexcept {
        std::memset(m_bytes, 0, sizeof m_bytes);
        std::memcpy(m_bytes + 8, &v, sizeof v);
    }
    void release() noexcept;
    static int compareSlow(const Key& a, const Key& b) noexcept;
    static std::uint64_t bigEndianWord(const unsigned char* p) noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::little) {
            v = (v & 0x00000000FFFFFFFFull) << 32 | (v & 0xFFFFFFFF00000000ull) >> 32;
            v = (v & 0x0000FFFF0000FFFFull) << 16 | (v & 0xFFFF0000FFFF0000ull) >> 16;
            v = (v & 0x00FF00FF00FF00FFull) << 8 | (v & 0xFF00FF00FF00FF00ull) >> 8;
        }
        return v;
    }

    // [0] kind; int: value at [8, 16); short text: size at [1], bytes at [2, 24);
    // long text: LongText* at [8, 16).
    alignas(8) unsigned char m_bytes[24];
};

static_assert(sizeof(Key) == 24);

}  // namespace varn
