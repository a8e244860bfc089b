// Appends frames and tagged values to one growable buffer. With the reader, the only code
// that touches the file's bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "storage/format.h"
#include "storage/key.h"
#include "storage/little_endian.h"
#include "storage/value.h"

namespace varn {

class TypeRegistry;
struct Frame;

class BinaryWriter {
public:
    explicit BinaryWriter(const TypeRegistry* registry = nullptr);
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    void writeByte(std::uint8_t byte) {
        reserve(1);
        m_data[m_size++] = byte;
    }
    void writeUint32(std::uint32_t v) {
        reserve(4);
        putUint32(m_size, v);
        m_size += 4;
    }
    void writeDouble(double v) {
        reserve(8);
        le::storeDouble(m_data.get() + m_size, v);
        m_size += 8;
    }
    // Integers travel as the nearest binary64.
    void writeInt(std::int64_t v) { writeDouble(static_cast<double>(v)); }
    void writeBool(bool v) { writeByte(v ? 1 : 0); }
    void writeRaw(const void* data, std::size_t size) {
        reserve(size);
        if (size) std::memcpy(m_data.get() + m_size, data, size);
        m_size += size;
    }
    // u32 byte length, then the UTF-8 bytes; fails on bytes that are not UTF-8.
    void writeText(std::string_view text);
    // One tagged value: the tag chosen by the value's kind (a record's by its codec).
    void writeValue(const Value& value);
    // A record as a tagged value: its codec's tag, then its payload.
    void writeRecord(const Object& record);
    // The tag and count that open a list of tagged values.
    void writeListHeader(std::size_t count) {
        writeByte(format::kTagList);
        writeCount(count);
    }

    // A whole frame: placeholder length, key, value unless it is a deletion, then the length
    // and the CRC. Sets frame.length. Keys outside the file's limits are rejected before a
    // byte is written.
    void writeFrame(Frame& frame);

    [[nodiscard]] const std::uint8_t* data() const { return m_data.get(); }
    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }
    // Drops everything from `size` on (used to take back a frame that failed to encode).
    void truncate(std::size_t size) { m_size = size < m_size ? size : m_size; }
    void clear() { m_size = 0; }
    // Empties the buffer and gives a grown one back, down to the initial capacity.
    void releaseMemory();

private:
    void reserve(std::size_t more) {
        if (m_capacity - m_size < more) grow(more);
    }
    void grow(std::size_t more);
    void putUint32(std::size_t at, std::uint32_t v) { le::store32(m_data.get() + at, v); }
    void writeCount(std::size_t count);

    const TypeRegistry* m_registry;
    int m_depth = 0;  // tagged values being written, one inside the other
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or code points > U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

}  // namespace varn
