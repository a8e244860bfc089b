// The backup document of a set of boxes holding every record field, set and absent, and values
// of every kind, against golden/backup.json: backups written by earlier versions must read the
// same and new ones must look the same. The refusals of a damaged record name the same field
// in the same words as golden/backup_errors.txt.
//
// PANTRELO_WRITE_GOLDEN=<directory> writes the current document and messages there instead
// (only for a deliberate change of the format, never to make this test pass).
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <limits>

#include "backup/backup_format.h"
#include "records/box_names.h"
#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/store_record.h"
#include "sample_records.h"

using namespace pantrelo;
using varn::Key;
using varn::Value;

namespace {

using samples::item;

// The last argument follows the parity of the id, so contents() covers both of its values: -2 and
// 10 give true, the odd 9007199254740993 gives false.
std::shared_ptr<const varn::Object> recipe(std::int64_t id, Value categories) {
    return samples::recipe(id, std::move(categories), id % 2 == 0);
}

// Builds new record objects on each call, so a test may change its copy freely. A changed value
// here changes the document, which then no longer matches the golden one. damages() also addresses
// this data by position, for instance the measure of item 0 in the first list.
backup::Contents contents() {
    backup::Contents c;
    // The second list has an empty name and no items, the smallest list there is. The quantities
    // go below zero and up to 2^60, which does not fit in 32 bits; the shift starts from an
    // int64_t because a plain int cannot be shifted that far.
    c.boxes[box_names::kGroceryLists] = {
        {Key(std::int64_t{0}),
         Value(std::make_shared<GroceryList>(
             "Sobota",
             std::vector<std::shared_ptr<ListItem>>{
                 item("Masło", false, 1, UnitType::count, "pół kostki"),
                 item("Cukier", true, 500, UnitType::grams),
                 item("Mąka", true, -1, UnitType::kilograms),
                 item("Mleko", false, std::int64_t{1} << 60, UnitType::liters),
                 item("Olej", false, 250, UnitType::milliliters, "3 łyżki")}))},
        {Key(std::int64_t{7}),
         Value(std::make_shared<GroceryList>("", std::vector<std::shared_ptr<ListItem>>{}))},
    };
    c.boxes[box_names::kLastOpenedList] = {
        {Key(box_names::kLastOpenedListKey), Value(std::int64_t{7})}};
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: passed through
    // one it would come back as 9007199254740992. The three recipes also carry categories of three
    // shapes: a text list, a list mixing text and a number, and an integer list.
    c.boxes[box_names::kCustomRecipes] = {
        {Key(std::int64_t{3}), Value(recipe(9007199254740993, Value::textList({"Obiad"})))},
        {Key(std::int64_t{4}),
         Value(recipe(-2, Value(varn::ValueList{Value("Obiad"), Value(std::int64_t{4})})))},
        {Key(std::int64_t{5}), Value(recipe(10, Value::intList({1, 2})))},
    };
    c.boxes[box_names::kFavoriteRecipes] = {
        {Key(box_names::kFavoriteRecipesKey), Value::intList({3, 100, 9007199254740993})}};
    // Latitude -90 and longitude 180 lie on the very edge of the range and must read back, while
    // damages() steps just past it with 90.5 and -181.
    auto bare = samples::bareStore("way/7", "Sklep");
    bare->location = {-90.0, 180.0};
    bare->types = Value::textList({"convenience"});
    auto nowhere = samples::bareStore("relation/1", "Bez miejsca");
    auto full = samples::fullStore();
    c.boxes[box_names::kFavoriteStores] = {{Key("node/123"), Value(full)},
                                           {Key("relation/1"), Value(nowhere)},
                                           {Key("way/7"), Value(bare)}};
    // The size is passed with the bytes because the first one is zero, where a C string would
    // already end. 0xff is there because it never occurs in UTF-8 text.
    const char raw[] = {'\x00', '\x7f', '\xff'};
    // One entry for each kind of value that JSON cannot hold plainly or could blur: infinity has
    // no JSON number, the map has an integer key where JSON names are text, and 2.0 is a double
    // that looks like an integer beside the real integer 1500.
    c.boxes[box_names::kSettings] = {
        {Key("bytes"), Value::bytes(raw, sizeof raw)},
        {Key("darkMode"), Value(true)},
        {Key("doubles"), Value::doubleList({1.0, 0.5, std::numeric_limits<double>::infinity()})},
        {Key("half"), Value(0.5)},
        {Key("map"), Value(varn::ValueMap{{Value("a"), Value(std::int64_t{1})},
                                          {Value(std::int64_t{2}), Value()}})},
        {Key("nested"), Value(varn::ValueList{Value(varn::ValueList{Value(false)}), Value()})},
        {Key("none"), Value()},
        {Key("radius"), Value(std::int64_t{1500})},
        {Key("two"), Value(2.0)},
        {Key("zoom"), Value::boolList({true, false})},
    };
    c.boxes[box_names::kChosenPlace] = {{Key("latitude"), Value(50.061)},
                                        {Key("longitude"), Value(19.937)},
                                        {Key("name"), Value("Kraków")}};
    // "mleko" stands before "chleb", out of key order. The document must come out the same from
    // this order and from the sorted one that fromJson returns, as two tests compare both with the
    // same golden bytes.
    c.boxes[box_names::kProductSections] = {
        {Key(box_names::kGroupBySectionKey), Value(true)},
        {Key(box_names::kSectionOrderKey),
         Value::intList({14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0})},
        {Key(std::string(box_names::kLearnedSectionPrefix) + "mleko"), Value(std::int64_t{2})},
        {Key(std::string(box_names::kLearnedSectionPrefix) + "chleb"), Value(std::int64_t{1})},
    };
    return c;
}

// A fixed moment, since the documents are compared byte for byte and the current time would make
// them differ on each run.
const QDateTime kExportedAt = QDateTime::fromString("2026-05-01T10:20:30Z", Qt::ISODate);

// A missing golden file ends the whole program through qFatal. QVERIFY cannot be used here,
// because it returns without a value when it fails.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// A damage to one record field of the golden document, named for the message it must bring.
struct Damage {
    // Stands before the tab in backup_errors.txt and is the key for looking the message up again,
    // so it must be unique and hold no tab or line break.
    const char* name;
    // Changes the object it is given in place; the callers pass a fresh copy of the document for
    // each damage.
    std::function<void(QJsonObject&)> apply;
};

// Sets root[array][index][member] (and deeper, through nested arrays of objects) to `value`;
// an undefined value removes the member.
void setMember(QJsonObject& root, const QStringList& path, const QJsonValue& value) {
    // Held in a std::function, captured by reference, so that the lambda can call itself.
    std::function<QJsonValue(QJsonValue, int)> set = [&](QJsonValue at, int depth) -> QJsonValue {
        // The path is used up, so the new value takes the place of whatever stood here, of
        // whatever kind.
        if (depth == path.size()) return value;
        bool isIndex = false;
        // A segment that reads as a number is an array index and must already exist in the array:
        // in "lists/0/items/1/unit" the 0 and the 1 are indexes, the rest are member names.
        const int index = path[depth].toInt(&isIndex);
        if (isIndex) {
            QJsonArray array = at.toArray();
            array[index] = set(array[index], depth + 1);
            return array;
        }
        QJsonObject object = at.toObject();
        // Removal happens one level above the end, where the member's parent is at hand:
        // "lists/0/name" has three segments and the name is removed at depth 2. In the other
        // branch a name not yet in the object is added, so paths must be spelled exactly as in the
        // document.
        if (depth + 1 == path.size() && value.isUndefined())
            object.remove(path[depth]);
        else
            object[path[depth]] = set(object[path[depth]], depth + 1);
        return object;
    };
    root = set(root, 0).toObject();
}

// The list is built on the first call and shared afterwards. Its order is the order of lines in a
// written backup_errors.txt. A new entry needs a line of the same name in the kept file, as the
// number of entries is compared too.
const std::vector<Damage>& damages() {
    // Captures the path and value by copy, since the functions live on in the static list after
    // the locals of the first call are gone.
    const auto to = [](QString path, QJsonValue value) {
        return [path, value](QJsonObject& root) { setMember(root, path.split('/'), value); };
    };
    const QJsonValue gone = QJsonValue(QJsonValue::Undefined);
    // One character over the limit, the shortest text that exceeds it.
    const QString longText(backup::kMaxTextChars + 1, QChar('a'));
    // The numbers sit just past a boundary: 2147483648 is one more than the largest signed 32-bit
    // integer, 4294967296 one more than the largest unsigned one.
    static const std::vector<Damage> all = {
        {"list-key-missing", to("lists/0/key", gone)},
        {"list-key-text", to("lists/0/key", "zero")},
        {"list-key-negative", to("lists/0/key", -1)},
        {"list-key-too-large", to("lists/0/key", 2147483648.0)},
        {"list-name-missing", to("lists/0/name", gone)},
        {"list-name-number", to("lists/0/name", 3)},
        {"list-name-too-long", to("lists/0/name", longText)},
        {"list-items-object", to("lists/0/items", QJsonObject())},
        {"list-item-not-object", to("lists/0/items/1", 5)},
        {"item-name-missing", to("lists/0/items/1/name", gone)},
        {"item-checked-text", to("lists/0/items/1/checked", "tak")},
        {"item-quantity-fraction", to("lists/0/items/1/quantity", 1.5)},
        {"item-quantity-missing", to("lists/0/items/1/quantity", gone)},
        {"item-unit-unknown", to("lists/0/items/1/unit", "cups")},
        {"item-unit-number", to("lists/0/items/1/unit", 2)},
        {"item-measure-number", to("lists/0/items/0/measure", 3)},
        {"item-measure-null", to("lists/0/items/0/measure", QJsonValue(QJsonValue::Null))},
        {"recipe-key-too-large", to("recipes/0/key", 4294967296.0)},
        {"recipe-id-text", to("recipes/0/id", "x")},
        {"recipe-title-missing", to("recipes/0/title", gone)},
        {"recipe-products-text", to("recipes/0/products", "mąka")},
        {"recipe-product-number", to("recipes/0/products/1", 2)},
        {"recipe-steps-missing", to("recipes/0/steps", gone)},
        {"recipe-favorite-number", to("recipes/0/isFavorite", 1)},
        {"recipe-custom-missing", to("recipes/0/isCustom", gone)},
        {"recipe-categories-missing", to("recipes/0/categories", gone)},
        {"recipe-categories-bad-tag", to("recipes/0/categories", QJsonObject{{"set", 1}})},
        {"store-key-number", to("favoriteStores/0/key", 1)},
        {"store-key-too-long", to("favoriteStores/0/key", QString(256, QChar('k')))},
        {"store-id-missing", to("favoriteStores/0/id", gone)},
        {"store-name-null", to("favoriteStores/0/name", QJsonValue(QJsonValue::Null))},
        {"store-address-missing", to("favoriteStores/0/address", gone)},
        {"store-phone-number", to("favoriteStores/0/phoneNumber", 48)},
        {"store-website-bool", to("favoriteStores/0/website", false)},
        {"store-location-one", to("favoriteStores/0/location", QJsonArray{50.0})},
        {"store-location-latitude", to("favoriteStores/0/location", QJsonArray{90.5, 19.0})},
        {"store-location-longitude", to("favoriteStores/0/location", QJsonArray{50.0, -181.0})},
        {"store-location-nan", to("favoriteStores/0/location", QJsonArray{"NaN", 19.0})},
        {"store-location-text", to("favoriteStores/0/location/1", "wschód")},
        {"store-types-missing", to("favoriteStores/0/types", gone)},
        {"chosen-latitude", to("chosenPlace/latitude", 91)},
        {"chosen-longitude-text", to("chosenPlace/longitude", "19.9")},
    };
    return all;
}

// Gives the refusal as text, so that a document accepted by mistake shows up as a differing
// message instead of passing unnoticed. Exceptions other than BackupError go on to the caller.
QString errorOf(const QByteArray& json) {
    try {
        (void)backup::fromJson(json);
    } catch (const backup::BackupError& e) {
        return e.message();
    }
    return QStringLiteral("(przyjęty)");
}

// A failed check returns from this function only; the calling test is marked as failed but
// continues with its next line.
void compareContents(const backup::Contents& got, const backup::Contents& want) {
    QCOMPARE(got.boxes.size(), want.boxes.size());
    for (const auto& [box, entries] : want.boxes) {
        const auto& read = got.entries(box);
        // Must come before the loop, which indexes both lists with the same i.
        QCOMPARE(read.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QVERIFY2(read[i].first == entries[i].first, box.c_str());
            // The two sides hold separate record objects, so this passes only if == compares what
            // the records contain, not their pointers.
            QVERIFY2(read[i].second == entries[i].second, box.c_str());
        }
    }
}

}  // namespace

class BackupGoldenTest : public QObject {
    Q_OBJECT
private slots:
    // Runs only when the variable is set and not empty; QSKIP leaves the function otherwise. The
    // directory must exist, as QFile does not create it, and files already there are overwritten.
    void writeOnRequest() {
        const QByteArray dir = qgetenv("PANTRELO_WRITE_GOLDEN");
        if (dir.isEmpty()) QSKIP("golden files are only written on request");
        const QByteArray json = backup::toJson(contents(), kExportedAt);
        QFile out(dir + "/backup.json");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(json);
        QFile errors(dir + "/backup_errors.txt");
        QVERIFY(errors.open(QIODevice::WriteOnly));
        // The damages are applied to the document just written, not to the kept one, so the two
        // new files belong together.
        QJsonObject root = QJsonDocument::fromJson(json).object();
        for (const auto& d : damages()) {
            // A copy for each damage, so that they do not add up.
            QJsonObject damaged = root;
            d.apply(damaged);
            // One line per damage, name, tab, message. The reading test splits at line breaks, so
            // a message has to stay on one line.
            errors.write(QByteArray(d.name) + '\t' +
                         errorOf(QJsonDocument(damaged).toJson()).toUtf8() + '\n');
        }
    }

    // Compares bytes, so indentation and the order of members count as part of the format.
    void documentIsTheKeptOne() {
        const QByteArray golden = readFile(PANTRELO_GOLDEN_DIR "/backup.json");
        QCOMPARE(backup::toJson(contents(), kExportedAt), golden);
    }

    void keptDocumentReadsBackToTheBoxes() {
        const QByteArray golden = readFile(PANTRELO_GOLDEN_DIR "/backup.json");
        // fromJson gives each box in key order, as the boxes hold them.
        backup::Contents want = contents();
        for (auto& [box, entries] : want.boxes)
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
        compareContents(backup::fromJson(golden), want);
        // Reading and writing again must lose nothing, down to the byte.
        QCOMPARE(backup::toJson(backup::fromJson(golden), kExportedAt), golden);
    }

    void damagedFieldsAreRefusedInTheKeptWords() {
        const QByteArray golden = readFile(PANTRELO_GOLDEN_DIR "/backup.json");
        const QJsonObject root = QJsonDocument::fromJson(golden).object();
        std::map<QString, QString> kept;
        // The piece after the last line break is empty and has no tab, so it is skipped.
        for (const QByteArray& line :
             readFile(PANTRELO_GOLDEN_DIR "/backup_errors.txt").split('\n'))
            if (const qsizetype tab = line.indexOf('\t'); tab > 0)
                kept[QString::fromUtf8(line.left(tab))] = QString::fromUtf8(line.mid(tab + 1));
        // Finds kept lines whose damage is gone, and repeated names, which the map would merge
        // into one.
        QCOMPARE(kept.size(), damages().size());
        for (const auto& d : damages()) {
            QJsonObject damaged = root;
            d.apply(damaged);
            // at() throws for a name the kept file lacks, which the count alone would miss if a
            // damage were renamed.
            QCOMPARE(errorOf(QJsonDocument(damaged).toJson()), kept.at(QString::fromUtf8(d.name)));
        }
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(BackupGoldenTest)
#include "tst_backup_golden.moc"
