// Reads tagged values from the key and value bytes of one frame, never beyond them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "storage/errors.h"
#include "storage/key.h"
#include "storage/little_endian.h"
#include "storage/value.h"

namespace varn {

class TypeRegistry;

class BinaryReader {
public:
    BinaryReader(const std::uint8_t* data, std::size_t size, const TypeRegistry* registry = nullptr)
        : m_data(data), m_size(size), m_registry(registry) {}

    [[nodiscard]] std::size_t remaining() const { return m_size - m_pos; }
    [[nodiscard]] std::size_t position() const { return m_pos; }

    std::uint8_t readByte() {
        need(1);
        return m_data[m_pos++];
    }
    std::uint32_t readUint32() {
        need(4);
        const std::uint32_t v = le::load32(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    double readDouble() {
        need(8);
        const double v = le::loadDouble(m_data + m_pos);
        m_pos += 8;
        return v;
    }
    // Passes over n bytes.
    void skip(std::size_t n) {
        need(n);
        m_pos += n;
    }
    // A binary64 truncated toward zero.
    std::int64_t readInt();
    bool readBool() { return readByte() != 0; }
    // n bytes of UTF-8; fails with FormatError on malformed bytes.
    std::string_view readTextBytes(std::size_t n);
    // u32 length, then the text.
    std::string_view readText() { return readTextBytes(readUint32()); }
    // One tagged value.
    Value readValue();
    // The key of a frame: key type, then the integer or the text.
    Key readKey();

private:
    void need(std::size_t n) const {
        if (m_size - m_pos < n) throw RangeError(kNotEnoughBytes);
    }
    Value readValueWithTag(std::uint8_t tag);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    const TypeRegistry* m_registry;
    int m_depth = 0;  // tagged values being read, one inside the other
};

}  // namespace varn
