// Box content as JSON, one entry per line, for people who read or diff box files.
#pragma once

#include <string>
#include <string_view>

#include "storage/key.h"
#include "storage/value.h"

namespace varntool {

// A JSON string literal; control characters escaped, other UTF-8 kept as it is.
void appendJsonString(std::string& out, std::string_view text);
// Always with a fraction or an exponent, so that a double never reads back as an integer;
// NaN and the infinities, which JSON lacks, as the strings "NaN", "Infinity", "-Infinity".
void appendJsonDouble(std::string& out, double value);
void appendJsonValue(std::string& out, const varn::Value& value);
void appendJsonKey(std::string& out, const varn::Key& key);

// {"key": K, "value": V}, no line break.
[[nodiscard]] std::string jsonEntry(const varn::Key& key, const varn::Value& value);

}  // namespace varntool
