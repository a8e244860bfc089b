#include "records/list_records.h"

#include "records/record_fields.h"

namespace pantrelo {

using varn::Value;

const char* unitTypeName(UnitType unit) {
    switch (unit) {
        case UnitType::grams:
            return "grams";
        case UnitType::kilograms:
            return "kilograms";
        case UnitType::milliliters:
            return "milliliters";
        case UnitType::liters:
            return "liters";
        case UnitType::count:
            return "count";
    }
    return "count";
}

const char* unitTypeLabel(UnitType unit) {
    switch (unit) {
        case UnitType::grams:
            return "g";
        case UnitType::kilograms:
            return "kg";
        case UnitType::milliliters:
            return "ml";
        case UnitType::liters:
            return "l";
        case UnitType::count:
            return "szt.";
    }
    return "szt.";
}

UnitType unitTypeFromByte(std::uint8_t byte) {
    return byte >= 1 && byte <= 4 ? static_cast<UnitType>(byte) : UnitType::grams;
}

bool UnitTypeValue::equals(const varn::Object& other) const {
    auto* o = dynamic_cast<const UnitTypeValue*>(&other);
    return o && o->unit == unit;
}
std::vector<std::pair<std::string, Value>> UnitTypeValue::fields() const {
    return {{"value", Value(unitTypeName(unit))}};
}

bool ListItem::equals(const varn::Object& other) const {
    auto* o = dynamic_cast<const ListItem*>(&other);
    return o && records::fieldsEqual(*this, *o);
}
std::vector<std::pair<std::string, Value>> ListItem::fields() const {
    return records::fieldValues(*this);
}

std::shared_ptr<GroceryList> GroceryList::readFromRecipe(const Recipe& recipe) {
    auto list = std::make_shared<GroceryList>();
    list->name = recipe.title;
    for (const auto& line : recipe.products)
        list->items.push_back(std::make_shared<ListItem>(line, false, -1, UnitType::count));
    return list;
}

bool GroceryList::equals(const varn::Object& other) const {
    auto* o = dynamic_cast<const GroceryList*>(&other);
    return o && records::fieldsEqual(*this, *o);
}
std::vector<std::pair<std::string, Value>> GroceryList::fields() const {
    return records::fieldValues(*this);
}

namespace {

class UnitTypeAdapter final : public varn::TypeAdapterFor<UnitTypeValue> {
public:
    int typeId() const override { return 4; }

protected:
    std::shared_ptr<const UnitTypeValue> readRecord(varn::BinaryReader& r) const override {
        return std::make_shared<const UnitTypeValue>(unitTypeFromByte(r.readByte()));
    }
    void writeRecord(varn::BinaryWriter& w, const UnitTypeValue& v) const override {
        w.writeByte(static_cast<std::uint8_t>(v.unit));
    }
};

}  // namespace

std::shared_ptr<const varn::TypeAdapter> makeUnitTypeAdapter() {
    return std::make_shared<UnitTypeAdapter>();
}
std::shared_ptr<const varn::TypeAdapter> makeListItemAdapter() {
    return std::make_shared<records::TableAdapter<ListItem, 1>>();
}
std::shared_ptr<const varn::TypeAdapter> makeGroceryListAdapter() {
    return std::make_shared<records::TableAdapter<GroceryList, 2>>();
}

}  // namespace pantrelo
