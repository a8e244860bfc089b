#include "storage/binary_writer.h"

#include <bit>
#include <string>

#include "storage/crc32.h"
#include "storage/errors.h"
#include "storage/frame.h"
#include "storage/type_adapter.h"
#include "storage/utf8.h"

namespace varn {

using namespace format;

BinaryWriter::BinaryWriter(const TypeRegistry* registry)
    : m_registry(registry),
      m_data(new std::uint8_t[kWriterInitialCapacity]),
      m_capacity(kWriterInitialCapacity) {}

void BinaryWriter::grow(std::size_t more) {
    // The smallest power of two not below twice what is written plus the new field.
    const std::size_t capacity = std::bit_ceil(2 * (m_size + more));
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[capacity]);
    if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

void BinaryWriter::releaseMemory() {
    m_data.reset(new std::uint8_t[kWriterInitialCapacity]);
    m_capacity = kWriterInitialCapacity;
    m_size = 0;
}

void BinaryWriter::writeCount(std::size_t count) {
    if (count > UINT32_MAX) throw VarnError("Cannot write, collection too large.");
    writeUint32(static_cast<std::uint32_t>(count));
}

void BinaryWriter::writeText(std::string_view text) {
    if (!isValidUtf8(text)) throw FormatError("Invalid UTF-8 in text.");
    writeCount(text.size());
    writeRaw(text.data(), text.size());
}

void BinaryWriter::writeRecord(const Object& record) {
    const ResolvedAdapter* resolved =
        m_registry ? m_registry->findAdapterForValue(record) : nullptr;
    if (!resolved)
        throw VarnError("Cannot write, unknown type: " + record.typeName() +
                        ". Did you forget to register an adapter?");
    writeByte(static_cast<std::uint8_t>(resolved->tag));
    resolved->adapter->write(*this, record);
}

void BinaryWriter::writeValue(const Value& value) {
    // What the reader would refuse never reaches the file.
    if (m_depth >= kMaxValueDepth) throw VarnError("Cannot write, value nested too deeply.");
    struct Level {
        int& depth;
        explicit Level(int& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(m_depth);
    switch (value.kind()) {
        case Kind::Null:
            writeByte(kTagNull);
            return;
        case Kind::Int:
            writeByte(kTagInt);
            writeInt(value.asInt());
            return;
        case Kind::Double:
            writeByte(kTagDouble);
            writeDouble(value.asDouble());
            return;
        case Kind::Bool:
            writeByte(kTagBool);
            writeBool(value.asBool());
            return;
        case Kind::Text:
            writeByte(kTagText);
            writeText(value.asText());
            return;
        case Kind::Bytes: {
            auto bytes = value.asBytes();
            writeByte(kTagBytes);
            writeCount(bytes.size());
            writeRaw(bytes.data(), bytes.size());
            return;
        }
        case Kind::IntList: {
            const auto& list = value.asIntList();
            writeByte(kTagIntList);
            writeCount(list.size());
            reserve(list.size() * 8);
            for (auto v : list) writeInt(v);
            return;
        }
        case Kind::DoubleList: {
            const auto& list = value.asDoubleList();
            writeByte(kTagDoubleList);
            writeCount(list.size());
            reserve(list.size() * 8);
            for (auto v : list) writeDouble(v);
            return;
        }
        case Kind::BoolList: {
            const auto& list = value.asBoolList();
            writeByte(kTagBoolList);
            writeCount(list.size());
            reserve(list.size());
            for (bool v : list) writeBool(v);
            return;
        }
        case Kind::TextList: {
            const auto& list = value.asTextList();
            writeByte(kTagTextList);
            writeCount(list.size());
            for (const auto& s : list) writeText(s);
            return;
        }
        case Kind::List: {
            const auto& list = value.asList();
            writeByte(kTagList);
            writeCount(list.size());
            for (const auto& v : list) writeValue(v);
            return;
        }
        case Kind::Map: {
            const auto& map = value.asMap();
            writeByte(kTagMap);
            writeCount(map.size());
            for (const auto& [k, v] : map) {
                writeValue(k);
                writeValue(v);
            }
            return;
        }
        case Kind::Record:
            writeRecord(*value.asRecord());
            return;
    }
}

void BinaryWriter::writeFrame(Frame& frame) {
    // Check the key first, so that a key the file cannot hold never reaches it truncated.
    if (frame.key.isInt()) {
        const auto k = frame.key.asInt();
        if (k < 0 || k > kMaxIntKey)
            throw VarnError("Integer key " + std::to_string(k) + " is outside 0 to 4294967295.");
    } else {
        const auto text = frame.key.asText();
        if (text.size() > kMaxTextKeyBytes)
            throw VarnError("Text key of " + std::to_string(text.size()) +
                            " bytes is longer than 255 UTF-8 bytes.");
        if (!isValidUtf8(text)) throw FormatError("Invalid UTF-8 in key.");
    }
    const std::size_t start = m_size;
    try {
        writeUint32(0);  // length, filled in below
        if (frame.key.isInt()) {
            writeByte(kIntKey);
            writeUint32(static_cast<std::uint32_t>(frame.key.asInt()));
        } else {
            const auto text = frame.key.asText();
            writeByte(kTextKey);
            writeByte(static_cast<std::uint8_t>(text.size()));
            writeRaw(text.data(), text.size());
        }
        if (!frame.deleted) writeValue(frame.value);
        const std::size_t length = m_size - start + kCrcSize;
        if (length > UINT32_MAX) throw VarnError("Cannot write, frame too large.");
        putUint32(start, static_cast<std::uint32_t>(length));
        writeUint32(crc32(m_data.get() + start, m_size - start));
        frame.length = static_cast<std::uint32_t>(length);
    } catch (...) {
        m_size = start;
        throw;
    }
}

bool isValidUtf8(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = utf8SequenceLength(p, static_cast<std::size_t>(end - p));
        if (n == 0) return false;
        p += n;
    }
    return true;
}

}  // namespace varn
