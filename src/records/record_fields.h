// One table of fields per record: for each field its index in the frame, its name (in the
// codec's messages, in what fields() lists and as the backup's JSON member), its C++ member
// and how it may be missing. The binary codecs below and the backup's JSON
// (backup/backup_format.cpp) both walk these tables, so a field is named once. The value's
// kind follows from the member's type.
//
// What the tables leave to their users: the frame's record type ids (the adapters), the
// UnitType record (one byte, no fields), the keys a backup stores records under and the
// boxes that hold no records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/field_record.h"
#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/store_record.h"

namespace pantrelo::records {

enum class Presence : std::uint8_t {
    // Always written; required on reading, by the frame and by the backup (an optional text
    // may still be null).
    always,
    // Always written; a frame without it (or with null) keeps the member's default, as frames
    // older than the field do. The backup requires it.
    defaulted,
    // Written, to the frame and to the backup, only when not empty, so that records without
    // it keep their bytes and their form; absent reads as empty.
    whenSet,
};

enum class Check : std::uint8_t {
    none,
    coordinates,  // a latitude and a longitude within their ranges, or nothing (backup import)
};

template <class Record, class Member>
struct Field {
    using Type = Member;
    std::uint8_t index;
    const char* name;
    Member Record::*member;
    Presence presence = Presence::always;
    // For a member that holds a list of any kind: the kind the backup writes as a plain array.
    varn::Kind plainArray = varn::Kind::List;
    Check check = Check::none;

    [[nodiscard]] constexpr Field defaulted() const {
        return with(&Field::presence, Presence::defaulted);
    }
    [[nodiscard]] constexpr Field whenSet() const {
        return with(&Field::presence, Presence::whenSet);
    }
    [[nodiscard]] constexpr Field plainArraysOf(varn::Kind kind) const {
        return with(&Field::plainArray, kind);
    }
    [[nodiscard]] constexpr Field coordinates() const {
        return with(&Field::check, Check::coordinates);
    }

    [[nodiscard]] const Member& of(const Record& record) const { return record.*member; }
    [[nodiscard]] Member& of(Record& record) const { return record.*member; }

private:
    template <class T>
    [[nodiscard]] constexpr Field with(T Field::*option, T value) const {
        Field out = *this;
        out.*option = value;
        return out;
    }
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::uint8_t index, const char* name,
                                      Member Record::*member) {
    return {index, name, member};
}

template <class Record>
struct Fields;

// Each table lists its fields in the order they are written and read. The tables are kept
// one field a line, as columns.
// clang-format off

// Indexes 2 and 3 are not used.
template <>
struct Fields<ListItem> {
    static constexpr auto all = std::make_tuple(
        field(0, "name",     &ListItem::name),
        field(1, "checked",  &ListItem::checked),
        field(4, "quantity", &ListItem::quantity).defaulted(),
        field(5, "unit",     &ListItem::unit).defaulted(),
        field(6, "measure",  &ListItem::measure).whenSet());
};

template <>
struct Fields<GroceryList> {
    static constexpr auto all = std::make_tuple(
        field(0, "name",  &GroceryList::name),
        field(1, "items", &GroceryList::items));
};

// Index 6 is not used.
template <>
struct Fields<Recipe> {
    static constexpr auto all = std::make_tuple(
        field(0, "id",         &Recipe::id),
        field(1, "title",      &Recipe::title),
        field(2, "products",   &Recipe::products),
        field(3, "steps",      &Recipe::steps),
        field(4, "isFavorite", &Recipe::isFavorite),
        field(5, "isCustom",   &Recipe::isCustom),
        field(7, "categories", &Recipe::categories).plainArraysOf(varn::Kind::TextList));
};

// Location goes before types, as it always has; readers do not depend on the order.
template <>
struct Fields<Store> {
    static constexpr auto all = std::make_tuple(
        field(0, "id",          &Store::id),
        field(1, "name",        &Store::name),
        field(2, "address",     &Store::address),
        field(3, "phoneNumber", &Store::phoneNumber),
        field(4, "website",     &Store::website),
        field(7, "location",    &Store::location).coordinates(),
        field(6, "types",       &Store::types));
};

// clang-format on

// Calls `each` with every field of Record, in the table's order.
template <class Record, class Each>
void forEachField(Each&& each) {
    std::apply([&](const auto&... f) { (each(f), ...); }, Fields<Record>::all);
}

template <class Member>
[[nodiscard]] bool isEmptyMember(const Member& value) {
    if constexpr (std::is_same_v<Member, std::string>)
        return value.empty();
    else
        return false;
}

// Whether the field goes out for this record at all.
template <class F, class Record>
[[nodiscard]] bool isWritten(const F& f, const Record& record) {
    return f.presence != Presence::whenSet || !isEmptyMember(f.of(record));
}

using ItemList = std::vector<std::shared_ptr<ListItem>>;

// ---- values: what fields() lists and what the frame holds ----------------------------------

template <class Member>
[[nodiscard]] varn::Value memberValue(const Member& v) {
    using varn::Value;
    if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
        return v ? Value(*v) : Value();
    } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
        return Value::textList(v);
    } else if constexpr (std::is_same_v<Member, std::vector<double>>) {
        return Value::doubleList(v);
    } else if constexpr (std::is_same_v<Member, UnitType>) {
        return Value(std::make_shared<const UnitTypeValue>(v));
    } else if constexpr (std::is_same_v<Member, ItemList>) {
        varn::ValueList list;
        list.reserve(v.size());
        for (const auto& item : v) list.emplace_back(std::shared_ptr<const varn::Object>(item));
        return Value(std::move(list));
    } else {
        return Value(v);
    }
}

// The fields the record writes, by name, for Object::fields().
template <class Record>
[[nodiscard]] std::vector<std::pair<std::string, varn::Value>> fieldValues(const Record& record) {
    std::vector<std::pair<std::string, varn::Value>> out;
    forEachField<Record>([&](const auto& f) {
        if (isWritten(f, record)) out.emplace_back(f.name, memberValue(f.of(record)));
    });
    return out;
}

// Field by field; items compare by their contents.
template <class Record>
[[nodiscard]] bool fieldsEqual(const Record& a, const Record& b) {
    bool equal = true;
    forEachField<Record>([&](const auto& f) {
        const auto& x = f.of(a);
        const auto& y = f.of(b);
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, ItemList>) {
            equal = equal && x.size() == y.size();
            for (std::size_t i = 0; equal && i < x.size(); ++i) equal = x[i]->equals(*y[i]);
        } else {
            equal = equal && x == y;
        }
    });
    return equal;
}

// ---- the frame ------------------------------------------------------------------------------

template <class Record>
void writeFields(varn::BinaryWriter& w, const Record& record) {
    std::uint8_t count = 0;
    forEachField<Record>([&](const auto& f) { count += isWritten(f, record) ? 1 : 0; });
    w.writeByte(count);
    forEachField<Record>([&](const auto& f) {
        if (!isWritten(f, record)) return;
        using Member = typename std::decay_t<decltype(f)>::Type;
        const Member& v = f.of(record);
        w.writeByte(f.index);
        // Units and items go out as records directly, without a value around each.
        if constexpr (std::is_same_v<Member, UnitType>) {
            w.writeRecord(UnitTypeValue(v));
        } else if constexpr (std::is_same_v<Member, ItemList>) {
            w.writeListHeader(v.size());
            for (const auto& item : v) w.writeRecord(*item);
        } else {
            w.writeValue(memberValue(v));
        }
    });
}

template <class Record>
void readFields(const FieldReader& r, Record& record) {
    forEachField<Record>([&](const auto& f) {
        using Member = typename std::decay_t<decltype(f)>::Type;
        const std::uint8_t i = f.index;
        if (f.presence != Presence::always && r.at(i).isNull()) return;
        Member& out = f.of(record);
        if constexpr (std::is_same_v<Member, std::string>) {
            out = r.text(i, f.name);
        } else if constexpr (std::is_same_v<Member, bool>) {
            out = r.boolean(i, f.name);
        } else if constexpr (std::is_same_v<Member, std::int64_t>) {
            out = r.integer(i, f.name);
        } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
            out = r.optionalText(i, f.name);
        } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
            out = r.textList(i, f.name);
        } else if constexpr (std::is_same_v<Member, std::vector<double>>) {
            out = r.doubleList(i, f.name);
        } else if constexpr (std::is_same_v<Member, varn::Value>) {
            out = r.list(i, f.name);
        } else if constexpr (std::is_same_v<Member, UnitType>) {
            const varn::Value& u = r.at(i);
            auto unit = u.kind() == varn::Kind::Record ? u.record<UnitTypeValue>() : nullptr;
            if (!unit) r.fail(f.name, "UnitType", u);
            out = unit->unit;
        } else if constexpr (std::is_same_v<Member, ItemList>) {
            const varn::Value& items = r.list(i, f.name);
            out.reserve(items.listSize());
            for (std::size_t k = 0; k < items.listSize(); ++k) {
                varn::Value e = items.listAt(k);
                auto item = e.kind() == varn::Kind::Record ? e.record<ListItem>() : nullptr;
                if (!item) r.fail(f.name, "ListItem", e);
                // The list owns its items and edits them in place.
                out.push_back(std::const_pointer_cast<ListItem>(item));
            }
        } else {
            static_assert(!sizeof(Member), "a member type the frame has no kind for");
        }
    });
}

// An adapter that is the table: only the type id is its own.
template <class Record, int TypeId>
class TableAdapter final : public varn::TypeAdapterFor<Record> {
public:
    int typeId() const override { return TypeId; }

protected:
    std::shared_ptr<const Record> readRecord(varn::BinaryReader& r) const override {
        FieldReader fields(r, Record::staticTypeName.data());
        auto record = std::make_shared<Record>();
        readFields(fields, *record);
        return record;
    }
    void writeRecord(varn::BinaryWriter& w, const Record& v) const override { writeFields(w, v); }
};

}  // namespace pantrelo::records
