#include "backup/backup_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "products/sections.h"
#include "records/box_names.h"
#include "records/coordinates.h"
#include "records/record_fields.h"
#include "storage/format.h"

namespace pantrelo::backup {

using varn::Key;
using varn::Kind;
using varn::Value;

namespace {

// JSON numbers are doubles to most readers: integers beyond 2^53 travel as decimal texts.
constexpr std::int64_t kLargestExactInteger = (std::int64_t{1} << 53) - 1;

[[noreturn]] void damaged(const QString& detail) {
    throw BackupError(
        QStringLiteral("Plik kopii zapasowej jest uszkodzony: %1. Dane nie zostały zmienione.")
            .arg(detail));
}

QString quoted(const QString& name) {
    return QStringLiteral("„%1”").arg(name);
}

// A file that is sound JSON but holds what Pantrelo cannot keep.
[[noreturn]] void refused(const QString& detail) {
    throw BackupError(
        QStringLiteral("Tej kopii zapasowej nie można wczytać: %1. Dane nie zostały zmienione.")
            .arg(detail));
}

QString thousands(qint64 n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > (n < 0 ? 1 : 0); at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}

// ---- writing ------------------------------------------------------------------------------

QJsonValue integerJson(std::int64_t value) {
    if (value >= -kLargestExactInteger && value <= kLargestExactInteger)
        return QJsonValue(static_cast<qint64>(value));
    return QString::number(value);
}

QJsonValue textJson(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue doubleJson(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return value;
}

template <class Range, class Element>
QJsonArray arrayJson(const Range& range, Element element) {
    QJsonArray out;
    for (const auto& v : range) out.append(element(v));
    return out;
}

// A value of any kind. Plain JSON stands for null, booleans, texts, integers and, for
// arrays, the kind `plainArray` the field usually holds; every other kind is tagged
// ({"double": 2}, {"textList": [...]}, ...), so that it reads back as the same kind.
QJsonValue anyValueJson(const Value& value, Kind plainArray) {
    auto tagged = [](const char* tag, QJsonValue inner) { return QJsonObject{{tag, inner}}; };
    QJsonValue plain;
    switch (value.kind()) {
        case Kind::Null:
            return QJsonValue(QJsonValue::Null);
        case Kind::Bool:
            return value.asBool();
        case Kind::Text:
            return textJson(value.asText());
        case Kind::Int:
            return integerJson(value.asInt());
        case Kind::Double: {
            const double d = value.asDouble();
            // An integral double would read back as an integer.
            if (std::isfinite(d) && d != std::trunc(d)) return d;
            return tagged("double", doubleJson(d));
        }
        case Kind::Bytes: {
            const std::string_view bytes = value.asBytes();
            return tagged(
                "bytes",
                QString::fromLatin1(
                    QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex()));
        }
        case Kind::IntList:
            plain = arrayJson(value.asIntList(), integerJson);
            break;
        case Kind::DoubleList:
            plain = arrayJson(value.asDoubleList(), doubleJson);
            break;
        case Kind::BoolList:
            plain = arrayJson(value.asBoolList(), [](bool b) { return QJsonValue(b); });
            break;
        case Kind::TextList:
            plain = arrayJson(value.asTextList(), textJson);
            break;
        case Kind::List:
            plain = arrayJson(value.asList(),
                              [plainArray](const Value& v) { return anyValueJson(v, Kind::List); });
            break;
        case Kind::Map: {
            QJsonArray pairs;
            for (const auto& [k, v] : value.asMap())
                pairs.append(QJsonArray{anyValueJson(k, Kind::List), anyValueJson(v, Kind::List)});
            return tagged("map", pairs);
        }
        case Kind::Record:
            throw BackupError(
                QStringLiteral(
                    "Dane zawierają wartość, której kopia zapasowa nie umie zapisać (rekord %1).")
                    .arg(QString::fromStdString(value.asRecord()->typeName())));
    }
    if (value.kind() == plainArray) return plain;
    static const std::map<Kind, const char*> tags = {{Kind::IntList, "intList"},
                                                     {Kind::DoubleList, "doubleList"},
                                                     {Kind::BoolList, "boolList"},
                                                     {Kind::TextList, "textList"},
                                                     {Kind::List, "list"}};
    return tagged(tags.at(value.kind()), plain);
}

QString textKeyName(const Key& key, const char* box) {
    if (!key.isText())
        throw BackupError(QStringLiteral("Pudełko „%1” zawiera nieoczekiwany klucz liczbowy.")
                              .arg(QString::fromLatin1(box)));
    return QString::fromStdString(std::string(key.asText()));
}

// A box of text keys and values of any kind, as one JSON object.
QJsonObject keyedValuesJson(const Entries& entries, const char* box) {
    QJsonObject out;
    for (const auto& [key, value] : entries)
        out.insert(textKeyName(key, box), anyValueJson(value, Kind::List));
    return out;
}

template <class Record>
const Record& recordIn(const Value& value, const char* box) {
    const auto record = value.kind() == Kind::Record ? value.record<Record>() : nullptr;
    if (!record)
        throw BackupError(QStringLiteral("Pudełko „%1” zawiera wpis nieoczekiwanego rodzaju.")
                              .arg(QString::fromLatin1(box)));
    return *record;
}

std::int64_t intKey(const Key& key, const char* box) {
    if (!key.isInt())
        throw BackupError(QStringLiteral("Pudełko „%1” zawiera nieoczekiwany klucz tekstowy.")
                              .arg(QString::fromLatin1(box)));
    return key.asInt();
}

template <class Record>
QJsonObject recordJson(const Record& record);

// One member of a record, by the C++ type that holds it.
template <class F, class Member>
QJsonValue memberJson(const F& f, const Member& v) {
    if constexpr (std::is_same_v<Member, std::string>) {
        return textJson(v);
    } else if constexpr (std::is_same_v<Member, bool>) {
        return v;
    } else if constexpr (std::is_same_v<Member, std::int64_t>) {
        return integerJson(v);
    } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
        return v ? textJson(*v) : QJsonValue(QJsonValue::Null);
    } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
        return arrayJson(v, textJson);
    } else if constexpr (std::is_same_v<Member, std::vector<double>>) {
        return arrayJson(v, doubleJson);
    } else if constexpr (std::is_same_v<Member, Value>) {
        return anyValueJson(v, f.plainArray);
    } else if constexpr (std::is_same_v<Member, UnitType>) {
        return QString::fromLatin1(unitTypeName(v));
    } else if constexpr (std::is_same_v<Member, records::ItemList>) {
        return arrayJson(v, [](const auto& item) { return recordJson(*item); });
    } else {
        static_assert(!sizeof(Member), "a member type the backup has no form for");
    }
}

// A record as the members of its field table; one written only when set is left out when not.
template <class Record>
QJsonObject recordJson(const Record& record) {
    QJsonObject out;
    records::forEachField<Record>([&](const auto& f) {
        if (records::isWritten(f, record))
            out.insert(QLatin1String(f.name), memberJson(f, f.of(record)));
    });
    return out;
}

// The records of a box, each with its key beside the fields.
template <class Record, class KeyJson>
QJsonArray recordsJson(const Entries& entries, const char* box, KeyJson keyJson) {
    QJsonArray out;
    for (const auto& [key, value] : entries) {
        QJsonObject json = recordJson(recordIn<Record>(value, box));
        json.insert("key", keyJson(key, box));
        out.append(json);
    }
    return out;
}

QJsonValue intKeyJson(const Key& key, const char* box) {
    return integerJson(intKey(key, box));
}

QJsonValue textKeyJson(const Key& key, const char* box) {
    return textKeyName(key, box);
}

// The one value a single-entry box holds under `key`; undefined when it holds none.
QJsonValue singleValueJson(const Entries& entries, const char* key, const char* box,
                           Kind plainArray) {
    QJsonValue out = QJsonValue(QJsonValue::Undefined);
    for (const auto& [k, value] : entries) {
        if (textKeyName(k, box) != QLatin1String(key))
            throw BackupError(QStringLiteral("Pudełko „%1” zawiera nieoczekiwany klucz.")
                                  .arg(QString::fromLatin1(box)));
        out = anyValueJson(value, plainArray);
    }
    return out;
}

// ---- reading ------------------------------------------------------------------------------

// Where in the document a value was found, for the message of a damaged file.
class Path {
public:
    explicit Path(QString text) : m_text(std::move(text)) {}
    [[nodiscard]] Path operator/(const QString& field) const {
        return Path(m_text.isEmpty() ? field : m_text + '.' + field);
    }
    [[nodiscard]] Path operator[](qsizetype index) const {
        return Path(m_text + '[' + QString::number(index) + ']');
    }
    [[nodiscard]] QString shown() const { return quoted(m_text); }

private:
    QString m_text;
};

[[noreturn]] void wrongKind(const Path& path, const char* expected) {
    damaged(
        QStringLiteral("pole %1 powinno być %2").arg(path.shown(), QString::fromUtf8(expected)));
}

QJsonValue field(const QJsonObject& object, const char* name, const Path& path) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined()) damaged(QStringLiteral("brak pola %1").arg((path / name).shown()));
    return value;
}

QJsonObject objectAt(const QJsonValue& value, const Path& path) {
    if (!value.isObject()) wrongKind(path, "obiektem");
    return value.toObject();
}

QJsonArray arrayAt(const QJsonValue& value, const Path& path) {
    if (!value.isArray()) wrongKind(path, "tablicą");
    return value.toArray();
}

void checkLength(const QString& text, const Path& path) {
    if (text.size() > kMaxTextChars)
        refused(QStringLiteral("tekst w polu %1 jest za długi (%2 znaków, najwyżej %3)")
                    .arg(path.shown(), thousands(text.size()), thousands(kMaxTextChars)));
}

std::string textAt(const QJsonValue& value, const Path& path) {
    if (!value.isString()) wrongKind(path, "tekstem");
    const QString text = value.toString();
    checkLength(text, path);
    return text.toStdString();
}

// A text key of the store: at most 255 bytes of UTF-8.
std::string textKeyAt(const QString& text, const Path& path) {
    std::string key = text.toStdString();
    if (key.size() > varn::format::kMaxTextKeyBytes)
        refused(QStringLiteral("klucz w polu %1 jest za długi (%2 bajtów UTF-8, najwyżej %3)")
                    .arg(path.shown())
                    .arg(key.size())
                    .arg(varn::format::kMaxTextKeyBytes));
    return key;
}

bool boolAt(const QJsonValue& value, const Path& path) {
    if (!value.isBool()) wrongKind(path, "wartością logiczną");
    return value.toBool();
}

std::int64_t integerAt(const QJsonValue& value, const Path& path) {
    if (value.isDouble()) {
        // toInteger() falls back to its argument when the number is not an exact integer.
        const qint64 a = value.toInteger(0), b = value.toInteger(1);
        if (a == b) return a;
    } else if (value.isString()) {
        const std::string text = value.toString().toStdString();
        std::int64_t out = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return out;
    }
    wrongKind(path, "liczbą całkowitą");
}

double doubleAt(const QJsonValue& value, const Path& path) {
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) {
        const QString text = value.toString();
        if (text == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
        if (text == QLatin1String("Infinity")) return std::numeric_limits<double>::infinity();
        if (text == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
    }
    wrongKind(path, "liczbą");
}

template <class Element>
auto elementsAt(const QJsonValue& value, const Path& path, Element element) {
    const QJsonArray array = arrayAt(value, path);
    std::vector<decltype(element(QJsonValue(), path))> out;
    out.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) out.push_back(element(array.at(i), path[i]));
    return out;
}

Value anyValueAt(const QJsonValue& json, const Path& path, Kind plainArray, int depth = 0);

Value arrayValue(const QJsonValue& json, const Path& path, Kind kind, int depth) {
    switch (kind) {
        case Kind::IntList:
            return Value::intList(elementsAt(json, path, integerAt));
        case Kind::DoubleList:
            return Value::doubleList(elementsAt(json, path, doubleAt));
        case Kind::BoolList: {
            const auto bools = elementsAt(json, path, boolAt);
            return Value::boolList(std::vector<bool>(bools.begin(), bools.end()));
        }
        case Kind::TextList:
            return Value::textList(elementsAt(json, path, textAt));
        default:
            return Value(elementsAt(json, path, [depth](const QJsonValue& v, const Path& p) {
                return anyValueAt(v, p, Kind::List, depth + 1);
            }));
    }
}

Value anyValueAt(const QJsonValue& json, const Path& path, Kind plainArray, int depth) {
    if (depth >= kMaxNesting)
        refused(QStringLiteral("wartość w polu %1 jest zagnieżdżona zbyt głęboko (najwyżej %2 "
                               "poziomów)")
                    .arg(path.shown())
                    .arg(kMaxNesting));
    switch (json.type()) {
        case QJsonValue::Null:
            return Value();
        case QJsonValue::Bool:
            return Value(json.toBool());
        case QJsonValue::String:
            return Value(textAt(json, path));
        case QJsonValue::Double: {
            const qint64 a = json.toInteger(0), b = json.toInteger(1);
            if (a == b) return Value(static_cast<std::int64_t>(a));
            return Value(json.toDouble());
        }
        case QJsonValue::Array:
            return arrayValue(json, path, plainArray, depth);
        case QJsonValue::Object:
            break;
        case QJsonValue::Undefined:
            damaged(QStringLiteral("brak pola %1").arg(path.shown()));
    }
    const QJsonObject object = json.toObject();
    if (object.size() != 1) wrongKind(path, "wartością lub obiektem z jednym polem rodzaju");
    const QString tag = object.begin().key();
    const QJsonValue inner = object.begin().value();
    const Path innerPath = path / tag;
    static const std::map<QString, Kind> lists = {{"intList", Kind::IntList},
                                                  {"doubleList", Kind::DoubleList},
                                                  {"boolList", Kind::BoolList},
                                                  {"textList", Kind::TextList},
                                                  {"list", Kind::List}};
    if (const auto it = lists.find(tag); it != lists.end())
        return arrayValue(inner, innerPath, it->second, depth + 1);
    if (tag == QLatin1String("int")) return Value(integerAt(inner, innerPath));
    if (tag == QLatin1String("double")) return Value(doubleAt(inner, innerPath));
    if (tag == QLatin1String("bytes")) {
        if (!inner.isString()) wrongKind(innerPath, "tekstem szesnastkowym");
        const QByteArray hex = inner.toString().toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        if (bytes.toHex() != hex.toLower()) wrongKind(innerPath, "tekstem szesnastkowym");
        return Value::bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (tag == QLatin1String("map")) {
        varn::ValueMap map;
        const QJsonArray pairs = arrayAt(inner, innerPath);
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const QJsonArray pair = arrayAt(pairs.at(i), innerPath[i]);
            if (pair.size() != 2) wrongKind(innerPath[i], "parą [klucz, wartość]");
            map.emplace_back(anyValueAt(pair.at(0), innerPath[i][0], Kind::List, depth + 1),
                             anyValueAt(pair.at(1), innerPath[i][1], Kind::List, depth + 1));
        }
        return Value(std::move(map));
    }
    damaged(QStringLiteral("nieznany rodzaj wartości %1").arg(quoted(tag)));
}

UnitType unitAt(const QJsonValue& value, const Path& path) {
    const std::string name = textAt(value, path);
    for (const UnitType unit : {UnitType::grams, UnitType::kilograms, UnitType::milliliters,
                                UnitType::liters, UnitType::count})
        if (name == unitTypeName(unit)) return unit;
    damaged(QStringLiteral("nieznana jednostka %1 w polu %2")
                .arg(quoted(QString::fromStdString(name)), path.shown()));
}

std::optional<std::string> optionalTextAt(const QJsonValue& value, const Path& path) {
    if (value.isNull()) return std::nullopt;
    return textAt(value, path);
}

// The members of one object of an array, each read by its reader at its own path.
class Members {
public:
    Members(const QJsonObject& object, const Path& at) : m_object(object), m_at(at) {}
    template <class Read>
    auto operator()(const char* name, Read read) const {
        return read(field(m_object, name, m_at), m_at / name);
    }
    [[nodiscard]] bool has(const char* name) const {
        return !m_object.value(QLatin1String(name)).isUndefined();
    }

private:
    const QJsonObject& m_object;
    const Path& m_at;
};

// Calls `each` with the members of every object of the array at `path`.
template <class Each>
void forEachObject(const QJsonValue& json, const Path& path, Each each) {
    const QJsonArray array = arrayAt(json, path);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const Path at = path[i];
        const QJsonObject object = objectAt(array.at(i), at);
        each(Members(object, at));
    }
}

// An integer key as the store keeps it: 0 to 2^32 - 1.
std::int64_t storeKeyAt(const QJsonValue& value, const Path& path) {
    const std::int64_t key = integerAt(value, path);
    if (key < 0 || key > varn::format::kMaxIntKey)
        refused(QStringLiteral("klucz w polu %1 powinien być liczbą od 0 do %2, a jest %3")
                    .arg(path.shown())
                    .arg(varn::format::kMaxIntKey)
                    .arg(key));
    return key;
}

// A list's key, with room left above it for the lists made after the restore.
std::int64_t listKeyAt(const QJsonValue& value, const Path& path) {
    const std::int64_t key = integerAt(value, path);
    if (key < 0 || key > kMaxListKey)
        refused(QStringLiteral("klucz listy w polu %1 powinien być liczbą od 0 do %2, a jest %3")
                    .arg(path.shown())
                    .arg(kMaxListKey)
                    .arg(key));
    return key;
}

// A place on the map: latitude and longitude within their ranges, or none at all.
std::vector<double> locationAt(const QJsonValue& value, const Path& path) {
    std::vector<double> location = elementsAt(value, path, doubleAt);
    if (location.empty()) return location;
    if (location.size() != 2 || !isValidCoordinate(location[0], location[1]))
        refused(QStringLiteral("pole %1 powinno zawierać szerokość geograficzną (od -90 do 90) "
                               "i długość geograficzną (od -180 do 180)")
                    .arg(path.shown()));
    return location;
}

std::vector<std::string> textsAt(const QJsonValue& value, const Path& path) {
    return elementsAt(value, path, textAt);
}

template <class Record>
void readRecordAt(const Members& members, Record& record);

// One member of a record, by the C++ type that holds it, with the field's checks.
template <class F, class Member>
void memberAt(const F& f, const QJsonValue& value, const Path& at, Member& out) {
    if constexpr (std::is_same_v<Member, std::string>) {
        out = textAt(value, at);
    } else if constexpr (std::is_same_v<Member, bool>) {
        out = boolAt(value, at);
    } else if constexpr (std::is_same_v<Member, std::int64_t>) {
        out = integerAt(value, at);
    } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
        out = optionalTextAt(value, at);
    } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
        out = textsAt(value, at);
    } else if constexpr (std::is_same_v<Member, std::vector<double>>) {
        out = f.check == records::Check::coordinates ? locationAt(value, at)
                                                     : elementsAt(value, at, doubleAt);
    } else if constexpr (std::is_same_v<Member, Value>) {
        out = anyValueAt(value, at, f.plainArray);
    } else if constexpr (std::is_same_v<Member, UnitType>) {
        out = unitAt(value, at);
    } else if constexpr (std::is_same_v<Member, records::ItemList>) {
        forEachObject(value, at, [&](const Members& members) {
            auto item = std::make_shared<ListItem>();
            readRecordAt(members, *item);
            out.push_back(std::move(item));
        });
    } else {
        static_assert(!sizeof(Member), "a member type the backup has no form for");
    }
}

// Every field of the table is required, but one written only when set.
template <class Record>
void readRecordAt(const Members& members, Record& record) {
    records::forEachField<Record>([&](const auto& f) {
        if (f.presence == records::Presence::whenSet && !members.has(f.name)) return;
        members(f.name, [&](const QJsonValue& value, const Path& at) {
            memberAt(f, value, at, f.of(record));
            return 0;
        });
    });
}

// The records of a box, each read from its fields and then its key.
template <class Record, class KeyAt>
Entries recordsAt(const QJsonValue& json, const Path& path, KeyAt keyAt) {
    Entries out;
    forEachObject(json, path, [&](const Members& members) {
        auto record = std::make_shared<Record>();
        readRecordAt(members, *record);
        Key key(members("key", keyAt));
        out.emplace_back(std::move(key),
                         Value(std::shared_ptr<const varn::Object>(std::move(record))));
    });
    return out;
}

std::string storeTextKeyAt(const QJsonValue& value, const Path& at) {
    return textKeyAt(QString::fromStdString(textAt(value, at)), at);
}

Entries keyedValuesAt(const QJsonValue& json, const Path& path) {
    Entries out;
    const QJsonObject object = objectAt(json, path);
    // QJsonObject iterates in key order, which for texts is the boxes' order too.
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace_back(Key(textKeyAt(it.key(), path / it.key())),
                         anyValueAt(it.value(), path / it.key(), Kind::List));
    return out;
}

Entries singleValueAt(const QJsonObject& root, const char* name, const char* key, Kind plainArray) {
    const QJsonValue value = root.value(QLatin1String(name));
    if (value.isUndefined()) return {};
    return {{Key(key), anyValueAt(value, Path(QString::fromLatin1(name)), plainArray)}};
}

// The chosen place's coordinates, where the store search and the map start from.
void checkChosenPlace(Entries& entries) {
    for (auto& [key, value] : entries) {
        const bool latitude = key == Key("latitude"), longitude = key == Key("longitude");
        if (!latitude && !longitude) continue;
        const Path at =
            Path("chosenPlace") / QString::fromUtf8(latitude ? "latitude" : "longitude");
        const bool number = value.kind() == Kind::Double || value.kind() == Kind::Int;
        const double d = value.kind() == Kind::Double ? value.asDouble()
                         : number                     ? static_cast<double>(value.asInt())
                                                      : 0.0;
        if (!number || (latitude ? !isValidLatitude(d) : !isValidLongitude(d)))
            refused(latitude ? QStringLiteral("pole %1 powinno być szerokością geograficzną od "
                                              "-90 do 90")
                                   .arg(at.shown())
                             : QStringLiteral("pole %1 powinno być długością geograficzną od "
                                              "-180 do 180")
                                   .arg(at.shown()));
        value = Value(d);  // the model reads coordinates as doubles only
    }
}

void sortByKey(Entries& entries, const char* box) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!(entries[i - 1].first < entries[i].first))
            damaged(QStringLiteral("dwa wpisy pudełka „%1” mają ten sam klucz")
                        .arg(QString::fromLatin1(box)));
}

// ---- shop sections ------------------------------------------------------------------------

// The box "productSections" as three members: "sectionOrder" (the sections' names in the
// walking order), "groupBySection" and "learnedSections" (product key -> section name).
// Sections go by name, so that the numbers stay the box's business.
void sectionsToJson(const Entries& entries, QJsonObject& root) {
    const std::string prefix = box_names::kLearnedSectionPrefix;
    QJsonObject learned;
    for (const auto& [key, value] : entries) {
        if (!key.isText()) continue;
        const std::string name(key.asText());
        if (name == box_names::kSectionOrderKey && value.kind() == Kind::IntList) {
            QJsonArray order;
            for (const std::int64_t id : value.asIntList())
                if (const auto section = products::sectionFromInt(id))
                    order.append(QString::fromUtf8(products::sectionName(*section)));
            root.insert("sectionOrder", order);
        } else if (name == box_names::kGroupBySectionKey && value.kind() == Kind::Bool) {
            root.insert("groupBySection", value.asBool());
        } else if (name.rfind(prefix, 0) == 0 && value.isInt()) {
            if (const auto section = products::sectionFromInt(value.asInt()))
                learned.insert(QString::fromStdString(name.substr(prefix.size())),
                               QString::fromUtf8(products::sectionName(*section)));
        }
    }
    if (!learned.isEmpty()) root.insert("learnedSections", learned);
}

products::Section sectionAt(const QJsonValue& value, const Path& path) {
    const std::string name = textAt(value, path);
    const auto section = products::sectionFromName(name);
    if (!section)
        damaged(QStringLiteral("nieznany dział %1 w polu %2")
                    .arg(quoted(QString::fromStdString(name)), path.shown()));
    return *section;
}

Entries sectionsAt(const QJsonObject& root) {
    Entries out;
    if (const QJsonValue order = root.value(QLatin1String("sectionOrder")); !order.isUndefined()) {
        const Path path("sectionOrder");
        const QJsonArray names = arrayAt(order, path);
        std::vector<std::int64_t> ids;
        std::vector<bool> seen(products::kSectionCount, false);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const auto section = sectionAt(names.at(i), path[i]);
            if (seen[std::size_t(section)])
                damaged(QStringLiteral("dział powtórzony w polu %1").arg(path[i].shown()));
            seen[std::size_t(section)] = true;
            ids.push_back(static_cast<std::int64_t>(section));
        }
        if (ids.size() != std::size_t(products::kSectionCount))
            damaged(QStringLiteral("pole sectionOrder powinno wymieniać każdy dział raz"));
        out.emplace_back(Key(box_names::kSectionOrderKey), Value::intList(std::move(ids)));
    }
    if (const QJsonValue grouped = root.value(QLatin1String("groupBySection"));
        !grouped.isUndefined())
        out.emplace_back(Key(box_names::kGroupBySectionKey),
                         Value(boolAt(grouped, Path("groupBySection"))));
    if (const QJsonValue learned = root.value(QLatin1String("learnedSections"));
        !learned.isUndefined()) {
        const Path path("learnedSections");
        const QJsonObject object = objectAt(learned, path);
        for (auto it = object.begin(); it != object.end(); ++it)
            out.emplace_back(
                Key(box_names::kLearnedSectionPrefix + it.key().toStdString()),
                Value(static_cast<std::int64_t>(sectionAt(it.value(), path / it.key()))));
    }
    return out;
}

}  // namespace

const std::vector<BoxKind>& userBoxes() {
    static const std::vector<BoxKind> boxes = {
        {box_names::kGroceryLists, "GroceryList"},
        {box_names::kLastOpenedList, ""},
        {box_names::kCustomRecipes, "Recipe"},
        {box_names::kFavoriteRecipes, ""},
        {box_names::kFavoriteStores, ""},
        {box_names::kSettings, ""},
        {box_names::kChosenPlace, ""},
        {box_names::kProductSections, ""},
    };
    return boxes;
}

const Entries& Contents::entries(const std::string& box) const {
    static const Entries none;
    const auto it = boxes.find(box);
    return it == boxes.end() ? none : it->second;
}

namespace {

QString counted(int n, const char* one, const char* few, const char* many) {
    const int tens = n % 100, units = n % 10;
    const char* form = n == 1                                                   ? one
                       : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? few
                                                                                : many;
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(form));
}

}  // namespace

QString Summary::text() const {
    return QStringList{
        counted(lists, "lista", "listy", "list") + QStringLiteral(" (") +
            counted(items, "produkt", "produkty", "produktów") + QStringLiteral(")"),
        counted(recipes, "własny przepis", "własne przepisy", "własnych przepisów"),
        counted(favoriteRecipes, "ulubiony przepis", "ulubione przepisy", "ulubionych przepisów"),
        counted(favoriteStores, "ulubiony sklep", "ulubione sklepy", "ulubionych sklepów"),
    }
        .join(QStringLiteral(", "));
}

Summary summarize(const Contents& contents) {
    Summary summary;
    for (const auto& [key, value] : contents.entries(box_names::kGroceryLists)) {
        ++summary.lists;
        if (const auto list = value.kind() == Kind::Record ? value.record<GroceryList>() : nullptr)
            summary.items += static_cast<int>(list->items.size());
    }
    summary.recipes = static_cast<int>(contents.entries(box_names::kCustomRecipes).size());
    for (const auto& [key, value] : contents.entries(box_names::kFavoriteRecipes))
        if (value.kind() == Kind::IntList)
            summary.favoriteRecipes += static_cast<int>(value.asIntList().size());
    summary.favoriteStores = static_cast<int>(contents.entries(box_names::kFavoriteStores).size());
    return summary;
}

QByteArray toJson(const Contents& contents, const QDateTime& exportedAt) {
    QJsonObject root{
        {"format", QString::fromLatin1(kFormatName)},
        {"version", kFormatVersion},
        {"exportedAt", exportedAt.toUTC().toString(Qt::ISODate)},
        {"lists", recordsJson<GroceryList>(contents.entries(box_names::kGroceryLists),
                                           box_names::kGroceryLists, intKeyJson)},
        {"recipes", recordsJson<Recipe>(contents.entries(box_names::kCustomRecipes),
                                        box_names::kCustomRecipes, intKeyJson)},
        {"favoriteStores", recordsJson<Store>(contents.entries(box_names::kFavoriteStores),
                                              box_names::kFavoriteStores, textKeyJson)},
        {"settings", keyedValuesJson(contents.entries(box_names::kSettings), box_names::kSettings)},
        {"chosenPlace",
         keyedValuesJson(contents.entries(box_names::kChosenPlace), box_names::kChosenPlace)},
    };
    const QJsonValue current =
        singleValueJson(contents.entries(box_names::kLastOpenedList), box_names::kLastOpenedListKey,
                        box_names::kLastOpenedList, Kind::List);
    if (!current.isUndefined()) root.insert("currentList", current);
    const QJsonValue favorites =
        singleValueJson(contents.entries(box_names::kFavoriteRecipes),
                        box_names::kFavoriteRecipesKey, box_names::kFavoriteRecipes, Kind::IntList);
    if (!favorites.isUndefined()) root.insert("favoriteRecipes", favorites);
    sectionsToJson(contents.entries(box_names::kProductSections), root);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString fileTooLargeMessage(qint64 bytes) {
    return QStringLiteral(
               "Plik jest za duży na kopię zapasową Pantrelo (%1 MB, najwyżej %2 MB). Dane nie "
               "zostały zmienione.")
        .arg((bytes + (1 << 20) - 1) >> 20)
        .arg(kMaxFileBytes >> 20);
}

namespace {

// What is wrong with a backup that does not parse, in words that match the cause.
QString parseProblem(const QJsonParseError& error) {
    switch (error.error) {
        case QJsonParseError::UnterminatedObject:
        case QJsonParseError::UnterminatedArray:
        case QJsonParseError::UnterminatedString:
        case QJsonParseError::MissingObject:
            return QStringLiteral("plik jest niekompletny (urywa się przy znaku %1)")
                .arg(error.offset);
        case QJsonParseError::IllegalNumber:
            return QStringLiteral(
                       "liczba przy znaku %1 jest zapisana błędnie albo jest zbyt "
                       "duża")
                .arg(error.offset);
        case QJsonParseError::DeepNesting:
            return QStringLiteral("wartości są zagnieżdżone zbyt głęboko (znak %1)")
                .arg(error.offset);
        case QJsonParseError::DocumentTooLarge:
            return QStringLiteral("plik jest zbyt duży");
        default:
            return QStringLiteral("plik ma błąd w zapisie JSON przy znaku %1").arg(error.offset);
    }
}

}  // namespace

Contents fromJson(const QByteArray& json) {
    if (json.size() > kMaxFileBytes) throw BackupError(fileTooLargeMessage(json.size()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QLatin1String("format")).toString() != QLatin1String(kFormatName)) {
        // A backup cut short is still recognisably ours: say it is damaged, not foreign.
        if (error.error != QJsonParseError::NoError &&
            json.contains(QByteArray("\"") + kFormatName + '"'))
            damaged(parseProblem(error));
        throw BackupError(
            QStringLiteral("Ten plik nie jest kopią zapasową Pantrelo. Wybierz plik zapisany przez "
                           "„Eksportuj…”. Dane nie zostały zmienione."));
    }
    const std::int64_t version = integerAt(field(root, "version", Path("")), Path("version"));
    if (version > kFormatVersion)
        throw BackupError(
            QStringLiteral(
                "Ta kopia zapasowa pochodzi z nowszej wersji Pantrelo (format %1, ta wersja zna "
                "format %2). Zaktualizuj Pantrelo, aby ją wczytać. Dane nie zostały zmienione.")
                .arg(version)
                .arg(kFormatVersion));
    if (version < 1) wrongKind(Path("version"), "numerem wersji od 1 wzwyż");

    Contents contents;
    contents.boxes[box_names::kGroceryLists] =
        recordsAt<GroceryList>(field(root, "lists", Path("")), Path("lists"), listKeyAt);
    contents.boxes[box_names::kCustomRecipes] =
        recordsAt<Recipe>(field(root, "recipes", Path("")), Path("recipes"), storeKeyAt);
    contents.boxes[box_names::kFavoriteStores] = recordsAt<Store>(
        field(root, "favoriteStores", Path("")), Path("favoriteStores"), storeTextKeyAt);
    contents.boxes[box_names::kSettings] =
        keyedValuesAt(field(root, "settings", Path("")), Path("settings"));
    contents.boxes[box_names::kChosenPlace] =
        keyedValuesAt(field(root, "chosenPlace", Path("")), Path("chosenPlace"));
    contents.boxes[box_names::kLastOpenedList] =
        singleValueAt(root, "currentList", box_names::kLastOpenedListKey, Kind::List);
    contents.boxes[box_names::kFavoriteRecipes] =
        singleValueAt(root, "favoriteRecipes", box_names::kFavoriteRecipesKey, Kind::IntList);
    contents.boxes[box_names::kProductSections] = sectionsAt(root);
    checkChosenPlace(contents.boxes[box_names::kChosenPlace]);
    for (const auto& [key, value] : contents.boxes[box_names::kLastOpenedList])
        if (value.kind() != Kind::Int || value.asInt() < -1 || value.asInt() > INT32_MAX)
            wrongKind(Path("currentList"), "numerem listy");
    for (const auto& [key, value] : contents.boxes[box_names::kFavoriteRecipes])
        if (value.kind() != Kind::IntList) wrongKind(Path("favoriteRecipes"), "tablicą liczb");
    for (auto& [name, entries] : contents.boxes) sortByKey(entries, name.c_str());
    return contents;
}

}  // namespace pantrelo::backup
