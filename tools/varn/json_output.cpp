/*
 * Turns box keys and values into JSON text by appending to one string passed along by reference.
 * jsonEntry writes the key, then hands the value to appendJsonValue, which switches on its kind
 * and calls itself for the contents of generic lists, maps and records, so nesting in the data
 * becomes call depth. Text, type names and field names go through appendJsonString, whose escaping
 * of line breaks keeps an entry on one line. No state is kept between calls, and output lands
 * after whatever the string already holds.
 */
#include "json_output.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "storage/builtin_adapters.h"

namespace varntool {

using varn::Kind;
using varn::Value;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendInt(std::string& out, std::int64_t value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end must come from result.ptr.
    out.append(buffer, result.ptr);
}

void appendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

// The caller's `append` writes one element; this adds only brackets and separators. An empty range
// gives [].
template <class Range, class Append>
void appendArray(std::string& out, const Range& range, Append append) {
    out += '[';
    bool first = true;
    for (const auto& element : range) {
        if (!first) out += ", ";
        first = false;
        append(element);
    }
    out += ']';
}

// The store's own record types predate fields(); show their members all the same, so that
// a dump of an old file loses nothing.
std::vector<std::pair<std::string, Value>> recordFields(const varn::Object& record) {
    auto fields = record.fields();
    // Fields the record reports itself take precedence; the casts below are tried only when it
    // reports none.
    if (!fields.empty()) return fields;
    if (auto* r = dynamic_cast<const varn::LocalDateTime*>(&record))
        return {{"millisecondsSinceEpoch", Value(r->millisecondsSinceEpoch)}};
    if (auto* r = dynamic_cast<const varn::DateTimeWithZone*>(&record))
        return {{"millisecondsSinceEpoch", Value(r->millisecondsSinceEpoch)},
                {"isUtc", Value(r->isUtc)}};
    if (auto* r = dynamic_cast<const varn::BigIntValue*>(&record))
        return {{"decimal", Value(r->decimal)}};
    // Still empty here, so a record of another type prints as its type name with {}.
    return fields;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Plain char may be signed: without the cast, UTF-8 bytes from 0x80 up could be negative,
        // pass the < 0x20 test and give a bad index into kHexDigits.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHexDigits[byte >> 4];
                    out += kHexDigits[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendJsonDouble(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    char buffer[32];
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // double, whatever the locale; that is at most 24 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // 3.0 comes out as "3" and becomes 3.0, while 2.5 and 1e+30 already have a mark and stay as
    // they are.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void appendJsonValue(std::string& out, const Value& value) {
    switch (value.kind()) {
        case Kind::Null:
            out += "null";
            break;
        case Kind::Int:
            appendInt(out, value.asInt());
            break;
        case Kind::Double:
            appendJsonDouble(out, value.asDouble());
            break;
        case Kind::Bool:
            appendBool(out, value.asBool());
            break;
        case Kind::Text:
            appendJsonString(out, value.asText());
            break;
        case Kind::Bytes: {
            // Wrapped in an object so that bytes cannot be mistaken for a text value; the bytes
            // 0x0A 0xFF give {"bytes": "0aff"}.
            out += "{\"bytes\": \"";
            for (const char c : value.asBytes()) {
                const auto byte = static_cast<unsigned char>(c);
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 0xF];
            }
            out += "\"}";
            break;
        }
        case Kind::IntList:
            appendArray(out, value.asIntList(), [&](std::int64_t v) { appendInt(out, v); });
            break;
        case Kind::DoubleList:
            appendArray(out, value.asDoubleList(), [&](double v) { appendJsonDouble(out, v); });
            break;
        case Kind::BoolList:
            appendArray(out, value.asBoolList(), [&](bool v) { appendBool(out, v); });
            break;
        case Kind::TextList:
            appendArray(out, value.asTextList(),
                        [&](const std::string& v) { appendJsonString(out, v); });
            break;
        case Kind::List:
            appendArray(out, value.asList(), [&](const Value& v) { appendJsonValue(out, v); });
            break;
        case Kind::Map:
            // Map keys may be values of other kinds than text, which a JSON object cannot hold as
            // names, so entries are written as [key, value] pairs in the order the map yields
            // them.
            out += "{\"map\": ";
            appendArray(out, value.asMap(), [&](const std::pair<Value, Value>& entry) {
                out += '[';
                appendJsonValue(out, entry.first);
                out += ", ";
                appendJsonValue(out, entry.second);
                out += ']';
            });
            out += '}';
            break;
        case Kind::Record: {
            const varn::Object& record = *value.asRecord();
            out += '{';
            appendJsonString(out, record.typeName());
            out += ": {";
            bool first = true;
            for (const auto& [name, field] : recordFields(record)) {
                if (!first) out += ", ";
                first = false;
                appendJsonString(out, name);
                out += ": ";
                appendJsonValue(out, field);
            }
            out += "}}";
            break;
        }
    }
}

// Integer keys stay bare and text keys are quoted, so 1 and "1" remain distinct.
void appendJsonKey(std::string& out, const varn::Key& key) {
    if (key.isInt())
        appendInt(out, key.asInt());
    else
        appendJsonString(out, key.asText());
}

std::string jsonEntry(const varn::Key& key, const Value& value) {
    std::string out = "{\"key\": ";
    appendJsonKey(out, key);
    out += ", \"value\": ";
    appendJsonValue(out, value);
    out += '}';
    return out;
}

}  // namespace varntool
