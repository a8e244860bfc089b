// Shared reading and writing of field records: a count of fields, then for each an index byte
// and a tagged value. Later occurrences of an index replace earlier ones; unknown indexes are
// ignored by the codecs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/errors.h"
#include "storage/value.h"

namespace pantrelo::records {

class FieldReader {
public:
    explicit FieldReader(varn::BinaryReader& reader, const char* recordName)
        : m_record(recordName) {
        const std::uint8_t count = reader.readByte();
        m_fields.reserve(count);
        for (std::uint8_t i = 0; i < count; ++i) {
            const std::uint8_t index = reader.readByte();
            varn::Value value = reader.readValue();
            if (varn::Value* existing = find(index))
                *existing = std::move(value);
            else
                m_fields.emplace_back(index, std::move(value));
        }
    }

    // Absent fields read as null.
    [[nodiscard]] const varn::Value& at(std::uint8_t index) const {
        static const varn::Value null;
        const varn::Value* v = const_cast<FieldReader*>(this)->find(index);
        return v ? *v : null;
    }
    [[nodiscard]] std::string text(std::uint8_t index, const char* field) const {
        return std::string(require(index, field, varn::Kind::Text).asText());
    }
    [[nodiscard]] std::optional<std::string> optionalText(std::uint8_t index,
                                                          const char* field) const {
        const varn::Value& v = at(index);
        if (v.isNull()) return std::nullopt;
        return std::string(require(index, field, varn::Kind::Text).asText());
    }
    [[nodiscard]] bool boolean(std::uint8_t index, const char* field) const {
        return require(index, field, varn::Kind::Bool).asBool();
    }
    [[nodiscard]] std::int64_t integer(std::uint8_t index, const char* field) const {
        return require(index, field, varn::Kind::Int).asInt();
    }
    // Any kind of list.
    [[nodiscard]] const varn::Value& list(std::uint8_t index, const char* field) const {
        const varn::Value& v = at(index);
        if (!v.isAnyList()) fail(field, "List<dynamic>", v);
        return v;
    }
    // A list whose elements must all be texts.
    [[nodiscard]] std::vector<std::string> textList(std::uint8_t index, const char* field) const {
        const varn::Value& v = list(index, field);
        if (v.kind() == varn::Kind::TextList) return v.asTextList();
        std::vector<std::string> out;
        out.reserve(v.listSize());
        for (std::size_t i = 0; i < v.listSize(); ++i) {
            varn::Value e = v.listAt(i);
            if (!e.isText()) fail(field, "String", e);
            out.emplace_back(e.asText());
        }
        return out;
    }
    // A list whose elements must all be doubles.
    [[nodiscard]] std::vector<double> doubleList(std::uint8_t index, const char* field) const {
        const varn::Value& v = list(index, field);
        if (v.kind() == varn::Kind::DoubleList) return v.asDoubleList();
        std::vector<double> out;
        for (std::size_t i = 0; i < v.listSize(); ++i) {
            varn::Value e = v.listAt(i);
            if (e.kind() != varn::Kind::Double) fail(field, "double", e);
            out.push_back(e.asDouble());
        }
        return out;
    }

    [[noreturn]] void fail(const char* field, const char* expected, const varn::Value& got) const {
        throw varn::TypeError(std::string(m_record) + "." + field + ": " +
                              varn::notSubtypeMessage(got.typeName(), expected));
    }

private:
    const varn::Value& require(std::uint8_t index, const char* field, varn::Kind kind) const {
        const varn::Value& v = at(index);
        if (v.kind() != kind) fail(field, varn::kindName(kind), v);
        return v;
    }

    varn::Value* find(std::uint8_t index) {
        for (auto& [i, v] : m_fields)
            if (i == index) return &v;
        return nullptr;
    }

    const char* m_record;
    std::vector<std::pair<std::uint8_t, varn::Value>> m_fields;  // a handful at most
};

}  // namespace pantrelo::records
