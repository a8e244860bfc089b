/*
 * Turns two kinds of date-time and a decimal big integer into record bytes and back, with one
 * stateless adapter per type. In each adapter, readRecord must visit the fields in the order
 * writeRecord put them, since the record body neither names nor separates them. The adapter
 * classes stay local here, and the make functions hand them out as TypeAdapter pointers.
 */
#include "storage/builtin_adapters.h"

#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/format.h"

namespace varn {

bool LocalDateTime::equals(const Object& other) const {
    // The pointer form of dynamic_cast gives null for an object of another type, so a mismatch
    // compares unequal instead of throwing.
    auto* o = dynamic_cast<const LocalDateTime*>(&other);
    return o && o->millisecondsSinceEpoch == millisecondsSinceEpoch;
}
bool DateTimeWithZone::equals(const Object& other) const {
    auto* o = dynamic_cast<const DateTimeWithZone*>(&other);
    // The same milliseconds with a different isUtc count as different values.
    return o && o->millisecondsSinceEpoch == millisecondsSinceEpoch && o->isUtc == isUtc;
}
bool BigIntValue::equals(const Object& other) const {
    auto* o = dynamic_cast<const BigIntValue*>(&other);
    // Compares text, not number: "7" and "07" are unequal.
    return o && o->decimal == decimal;
}

namespace {

class LocalDateTimeAdapter final : public TypeAdapterFor<LocalDateTime> {
public:
    int typeId() const override { return format::kTagDateTime; }

protected:
    std::shared_ptr<const LocalDateTime> readRecord(BinaryReader& r) const override {
        auto v = std::make_shared<LocalDateTime>();
        v->millisecondsSinceEpoch = r.readInt();
        return v;
    }
    void writeRecord(BinaryWriter& w, const LocalDateTime& v) const override {
        w.writeInt(v.millisecondsSinceEpoch);
    }
};

class DateTimeWithZoneAdapter final : public TypeAdapterFor<DateTimeWithZone> {
public:
    int typeId() const override { return format::kTagDateTimeWithZone; }

protected:
    std::shared_ptr<const DateTimeWithZone> readRecord(BinaryReader& r) const override {
        auto v = std::make_shared<DateTimeWithZone>();
        v->millisecondsSinceEpoch = r.readInt();
        v->isUtc = r.readBool();
        return v;
    }
    void writeRecord(BinaryWriter& w, const DateTimeWithZone& v) const override {
        w.writeInt(v.millisecondsSinceEpoch);
        w.writeBool(v.isUtc);
    }
};

class BigIntAdapter final : public TypeAdapterFor<BigIntValue> {
public:
    int typeId() const override { return format::kTagBigInt; }

protected:
    std::shared_ptr<const BigIntValue> readRecord(BinaryReader& r) const override {
        auto v = std::make_shared<BigIntValue>();
        // The length byte must be read first: "-12" is stored as 3, then its three characters.
        v->decimal = std::string(r.readTextBytes(r.readByte()));
        return v;
    }
    void writeRecord(BinaryWriter& w, const BigIntValue& v) const override {
        // Checked before the cast, which would narrow a length of 256 to 0 and leave the digits to
        // be read as whatever follows.
        if (v.decimal.size() > 255) throw VarnError("BigInt too large.");
        w.writeByte(static_cast<std::uint8_t>(v.decimal.size()));
        w.writeRaw(v.decimal.data(), v.decimal.size());
    }
};

}  // namespace

std::shared_ptr<const TypeAdapter> makeLocalDateTimeAdapter() {
    return std::make_shared<LocalDateTimeAdapter>();
}
std::shared_ptr<const TypeAdapter> makeDateTimeWithZoneAdapter() {
    return std::make_shared<DateTimeWithZoneAdapter>();
}
std::shared_ptr<const TypeAdapter> makeBigIntAdapter() {
    return std::make_shared<BigIntAdapter>();
}

}  // namespace varn
