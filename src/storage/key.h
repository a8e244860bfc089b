// Box keys: integers or texts. Integer keys sort before text keys; texts sort by UTF-16
// code unit, so the order matches on every platform the files travel to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "value.h"

namespace varn {

class Key {
public:
    Key() noexcept : m_value(std::int64_t{0}) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Key(I k) noexcept : m_value(static_cast<std::int64_t>(k)) {}
    Key(std::string_view text) : m_value(text) {}
    Key(const char* text) : m_value(std::string_view(text)) {}
    Key(const std::string& text) : m_value(std::string_view(text)) {}

    [[nodiscard]] bool isInt() const noexcept { return m_value.isInt(); }
    [[nodiscard]] bool isText() const noexcept { return m_value.isText(); }
    [[nodiscard]] std::int64_t asInt() const { return m_value.asInt(); }
    [[nodiscard]] std::string_view asText() const { return m_value.asText(); }
    [[nodiscard]] const Value& toValue() const noexcept { return m_value; }
    [[nodiscard]] std::string toString() const;

    friend bool operator==(const Key& a, const Key& b) { return compareKeys(a, b) == 0; }
    friend bool operator<(const Key& a, const Key& b) { return compareKeys(a, b) < 0; }

    // defaultKeyComparator: negative, zero or positive.
    static int compareKeys(const Key& a, const Key& b) noexcept;

private:
    Value m_value;
};

// Lexicographic order by UTF-16 code unit of two UTF-8 texts.
int compareUtf16(std::string_view a, std::string_view b) noexcept;

}  // namespace varn
