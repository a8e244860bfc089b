// The store's own record codecs, under reserved tags. The application never stores these
// values; they are kept so that files holding them still open.
#pragma once

#include <memory>
#include <string>

#include "storage/type_adapter.h"
#include "storage/value.h"

namespace varn {

// A date-time without a time zone, as milliseconds since the epoch in local time.
struct LocalDateTime : Object {
    static constexpr std::string_view staticTypeName = "DateTime";
    std::int64_t millisecondsSinceEpoch = 0;
    [[nodiscard]] std::string typeName() const override { return "DateTime"; }
    [[nodiscard]] bool equals(const Object& other) const override;
};

// A date-time with its zone: UTC or local.
struct DateTimeWithZone : Object {
    static constexpr std::string_view staticTypeName = "DateTimeWithZone";
    std::int64_t millisecondsSinceEpoch = 0;
    bool isUtc = false;
    [[nodiscard]] std::string typeName() const override { return "DateTimeWithZone"; }
    [[nodiscard]] bool equals(const Object& other) const override;
};

// An arbitrary-precision integer in decimal.
struct BigIntValue : Object {
    static constexpr std::string_view staticTypeName = "BigInt";
    std::string decimal;
    [[nodiscard]] std::string typeName() const override { return "BigInt"; }
    [[nodiscard]] bool equals(const Object& other) const override;
};

std::shared_ptr<const TypeAdapter> makeLocalDateTimeAdapter();
std::shared_ptr<const TypeAdapter> makeDateTimeWithZoneAdapter();
std::shared_ptr<const TypeAdapter> makeBigIntAdapter();

}  // namespace varn
