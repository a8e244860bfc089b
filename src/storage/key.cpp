/*
 * Orders, hashes and converts keys, and manages the heap block that texts over kInlineBytes share.
 * Ordering enters through compareKeys in the header, which settles two inline texts itself and
 * passes other pairs to compareSlow. Texts of either storage form are read through textView, so
 * the code working on them need not know where the bytes lie.
 */
#include "storage/key.h"

#include <bit>
#include <cstring>
#include <new>

#include "storage/errors.h"

namespace varn {

int compareUtf16(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    // The common prefix a word at a time: every step of an index lookup compares keys, and
    // keys often share long prefixes ("item-000123"). On a mismatch, i lands on the first
    // differing byte, and the byte loop below stops at once.
    while (i + 8 <= n) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            // The lowest set bit on little endian, or the highest on big endian, lies in the first
            // differing byte: a lowest bit at 16 gives 16 / 8 = byte 2.
            const std::uint64_t d = x ^ y;
            i += static_cast<std::size_t>(std::endian::native == std::endian::little
                                              ? std::countr_zero(d)
                                              : std::countl_zero(d)) /
                 8;
            break;
        }
        i += 8;
    }
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    // Plain char may be signed, which would put bytes from 0x80 up before ASCII.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca < kUtf16OrderMoved || cb < kUtf16OrderMoved) return ca < cb ? -1 : 1;
    // A lead byte 0xF0 maps to 0xEE and 0xEF to 0xF4, so U+1F600 sorts before U+FFFD.
    return utf16OrderByte(ca) < utf16OrderByte(cb) ? -1 : 1;
}

Key::Key(std::string_view text) {
    // Equality of inline keys compares all 24 bytes, so unused ones must be zero.
    std::memset(m_bytes, 0, sizeof m_bytes);
    if (text.size() <= kInlineBytes) {
        m_bytes[0] = kShortText;
        m_bytes[1] = static_cast<unsigned char>(text.size());
        if (!text.empty()) std::memcpy(m_bytes + 2, text.data(), text.size());
        return;
    }
    // Header and characters share one allocation; the count starts at 1, for this key.
    void* mem = ::operator new(sizeof(LongText) + text.size());
    auto* t = new (mem) LongText{{1}, static_cast<std::uint32_t>(text.size())};
    std::memcpy(const_cast<char*>(t->data()), text.data(), text.size());
    m_bytes[0] = kLongText;
    std::memcpy(m_bytes + 8, &t, sizeof t);
}

void Key::release() noexcept {
    if (!isLong()) return;
    LongText* t = longText();
    if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        t->~LongText();
        ::operator delete(t);
    }
    // Now an integer key, so releasing again does nothing.
    setInt(0);
}

std::int64_t Key::asInt() const {
    if (!isInt()) return toValue().asInt();  // throws the value's own TypeError
    return intValue();
}

// The view points into this key or its shared block, so it must not outlive the key or a change to
// it.
std::string_view Key::asText() const {
    if (isInt()) (void)toValue().asText();  // throws the value's own TypeError
    return textView();
}

Value Key::toValue() const {
    if (isInt()) return Value(intValue());
    return Value(textView());
}

int Key::compareSlow(const Key& a, const Key& b) noexcept {
    const bool ai = a.isInt();
    const bool bi = b.isInt();
    if (ai && bi) {
        const auto x = a.intValue();
        const auto y = b.intValue();
        // Compared, not subtracted, since a difference could overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ai != bi) return ai ? -1 : 1;
    return compareUtf16(a.textView(), b.textView());
}

std::uint64_t Key::hash() const noexcept {
    // FNV-1a over the kind and the bytes, then a final mix.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    if (isInt()) {
        std::uint64_t v = static_cast<std::uint64_t>(intValue());
        h ^= v + 0x9E3779B97F4A7C15ull;
    } else {
        const std::string_view t = textView();
        h ^= 1;
        std::size_t i = 0;
        for (; i + 8 <= t.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, t.data() + i, 8);
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
            // Multiplication carries bits only upwards; the shift brings high ones back down.
            h ^= h >> 29;
        }
        mix(reinterpret_cast<const unsigned char*>(t.data()) + i, t.size() - i);
        h ^= t.size();
    }
    // Each step here is reversible, so two different integer keys never share a hash.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Integer 5 and text "5" give the same string, so the result cannot tell keys apart.
std::string Key::toString() const {
    if (isInt()) return std::to_string(intValue());
    return std::string(textView());
}

}  // namespace varn
