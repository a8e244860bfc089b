#include "storage/binary_reader.h"

#include <cmath>

#include "storage/binary_writer.h"
#include "storage/format.h"
#include "storage/type_adapter.h"

namespace varn {

using namespace format;

std::int64_t BinaryReader::readInt() {
    const double d = readDouble();
    if (!std::isfinite(d)) throw TypeError("Unsupported operation: Infinity or NaN toInt");
    // Truncate toward zero; saturate what lies beyond the 64-bit range.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

std::string_view BinaryReader::readTextBytes(std::size_t n) {
    need(n);
    std::string_view text(reinterpret_cast<const char*>(m_data + m_pos), n);
    if (!isValidUtf8(text)) throw FormatError("Missing extension byte / unfinished UTF-8");
    m_pos += n;
    return text;
}

Key BinaryReader::readKey() {
    const std::uint8_t type = readByte();
    if (type == kIntKey) return Key(static_cast<std::int64_t>(readUint32()));
    if (type == kTextKey) return Key(readTextBytes(readByte()));
    throw VarnError("Unsupported key type. Frame might be corrupted.");
}

Value BinaryReader::readValue() {
    if (m_depth >= kMaxValueDepth)
        throw VarnError("Value nested too deeply. Frame might be corrupted.");
    struct Level {
        int& depth;
        explicit Level(int& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(m_depth);
    return readValueWithTag(readByte());
}

Value BinaryReader::readValueWithTag(std::uint8_t tag) {
    switch (tag) {
        case kTagNull:
            return Value();
        case kTagInt:
            return Value(readInt());
        case kTagDouble:
            return Value(readDouble());
        case kTagBool:
            return Value(readBool());
        case kTagText:
            return Value(readText());
        case kTagBytes: {
            const std::uint32_t n = readUint32();
            need(n);
            Value v = Value::bytes(m_data + m_pos, n);
            m_pos += n;
            return v;
        }
        case kTagIntList: {
            const std::uint32_t n = readUint32();
            need(std::size_t(n) * 8);
            std::vector<std::int64_t> list(n);
            for (auto& v : list) v = readInt();
            return Value::intList(std::move(list));
        }
        case kTagDoubleList: {
            const std::uint32_t n = readUint32();
            need(std::size_t(n) * 8);
            std::vector<double> list(n);
            for (auto& v : list) v = readDouble();
            return Value::doubleList(std::move(list));
        }
        case kTagBoolList: {
            const std::uint32_t n = readUint32();
            need(n);
            std::vector<bool> list(n);
            for (std::uint32_t i = 0; i < n; ++i) list[i] = m_data[m_pos + i] != 0;
            m_pos += n;
            return Value::boolList(std::move(list));
        }
        case kTagTextList: {
            const std::uint32_t n = readUint32();
            need(std::size_t(n) * 4);  // every text has at least its length
            std::vector<std::string> list;
            list.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) list.emplace_back(readText());
            return Value::textList(std::move(list));
        }
        case kTagList: {
            const std::uint32_t n = readUint32();
            need(n);  // every element has at least its tag
            ValueList list;
            list.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) list.push_back(readValue());
            return Value(std::move(list));
        }
        case kTagMap: {
            const std::uint32_t n = readUint32();
            need(std::size_t(n) * 2);
            ValueMap map;
            map.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                Value k = readValue();
                Value v = readValue();
                map.emplace_back(std::move(k), std::move(v));
            }
            return Value(std::move(map));
        }
        default:
            break;
    }
    const ResolvedAdapter* resolved = m_registry ? m_registry->findAdapterForTag(tag) : nullptr;
    if (!resolved)
        throw VarnError("Cannot read, unknown typeId: " + std::to_string(tag) +
                        ". Did you forget to register an adapter?");
    return resolved->adapter->read(*this);
}

}  // namespace varn
