#include "records/store_record.h"

#include "records/field_record.h"

namespace pantrelo {

using records::FieldReader;
using records::writeField;
using varn::Value;

namespace {
Value optionalText(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}
}  // namespace

bool Store::equals(const varn::Object& other) const {
    auto* o = dynamic_cast<const Store*>(&other);
    return o && o->id == id && o->name == name && o->address == address &&
           o->phoneNumber == phoneNumber && o->website == website && o->location == location &&
           o->types == types;
}

std::vector<std::pair<std::string, Value>> Store::fields() const {
    return {{"id", Value(id)},
            {"name", Value(name)},
            {"address", optionalText(address)},
            {"phoneNumber", optionalText(phoneNumber)},
            {"website", optionalText(website)},
            {"location", Value::doubleList(location)},
            {"types", types}};
}

namespace {

class StoreAdapter final : public varn::TypeAdapterFor<Store> {
public:
    int typeId() const override { return 0; }

protected:
    std::shared_ptr<const Store> readRecord(varn::BinaryReader& r) const override {
        FieldReader f(r, "Store");
        auto store = std::make_shared<Store>();
        store->id = f.text(0, "id");
        store->name = f.text(1, "name");
        store->address = f.optionalText(2, "address");
        store->phoneNumber = f.optionalText(3, "phoneNumber");
        store->website = f.optionalText(4, "website");
        store->location = f.doubleList(7, "location");
        store->types = f.list(6, "types");
        return store;
    }
    void writeRecord(varn::BinaryWriter& w, const Store& v) const override {
        w.writeByte(7);
        writeField(w, 0, Value(v.id));
        writeField(w, 1, Value(v.name));
        writeField(w, 2, optionalText(v.address));
        writeField(w, 3, optionalText(v.phoneNumber));
        writeField(w, 4, optionalText(v.website));
        // Location goes before types; readers do not depend on the order.
        writeField(w, 7, Value::doubleList(v.location));
        writeField(w, 6, v.types);
    }
};

}  // namespace

std::shared_ptr<const varn::TypeAdapter> makeStoreAdapter() {
    return std::make_shared<StoreAdapter>();
}

}  // namespace pantrelo
