// Backup and restore: a rich set of boxes survives export and import unchanged, as the varn
// tool dumps them; bad files change nothing; the command line refuses while the boxes are
// held; a restore interrupted half-way is finished on the next start.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "app/app_runtime.h"
#include "backup/backup_cli.h"
#include "backup/backup_files.h"
#include "backup/backup_format.h"
#include "core/startup.h"
#include "platform/platform_brightness.h"
#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/store_record.h"
#include "run_pantrelo.h"
#include "test_support.h"

using namespace pantrelo;
using varn::Key;
using varn::Value;

namespace {

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

std::shared_ptr<const varn::Object> list(std::string name,
                                         std::vector<std::shared_ptr<ListItem>> items) {
    return std::make_shared<GroceryList>(std::move(name), std::move(items));
}

std::shared_ptr<ListItem> item(std::string name, bool checked, std::int64_t quantity,
                               UnitType unit) {
    return std::make_shared<ListItem>(std::move(name), checked, quantity, unit);
}

std::shared_ptr<ListItem> measured(std::shared_ptr<ListItem> item, std::string measure) {
    item->measure = std::move(measure);
    return item;
}

std::shared_ptr<const varn::Object> recipe(std::int64_t id, std::string title, Value categories) {
    auto r = std::make_shared<Recipe>();
    r->id = id;
    r->title = std::move(title);
    r->products = {"200 g mąki", "2 jajka"};
    r->steps = {"Wymieszaj.", "Usmaż na złoto."};
    r->isCustom = true;
    r->categories = std::move(categories);
    return r;
}

std::shared_ptr<const varn::Object> store(std::string id, std::optional<std::string> address) {
    auto s = std::make_shared<Store>();
    s->id = std::move(id);
    s->name = "Żabka „Pod Zegarem”";
    s->address = std::move(address);
    s->phoneNumber = std::nullopt;
    s->website = "https://example.invalid/sklep";
    s->location = {50.0, 19.937};
    s->types = Value(varn::ValueList{Value("supermarket"), Value("food")});
    return s;
}

// Every user box filled the way the application fills it, with the awkward cases in it.
void writeFixture(const QString& home) {
    EventLoopStore s(home);
    registerAdapters(s.store);
    auto put = [&](const char* box, varn::ValueType type,
                   std::vector<std::pair<Key, Value>> entries) {
        auto b = await(s.store.openBox(box, std::move(type)));
        for (auto& [k, v] : entries) await(b->put(k, std::move(v)));
    };
    put("groceryLists", varn::ValueType::of<GroceryList>(),
        {{Key(0), Value(list("Zakupy na weekend",
                             {item("żółty ser", false, 250, UnitType::grams),
                              item("Mąka", true, 2, UnitType::kilograms),
                              item("Śmietana 18%", false, 330, UnitType::milliliters),
                              item("Mleko", true, 1, UnitType::liters),
                              item("Jajka", false, kHuge, UnitType::count),
                              item("Sól \"kamienna\"\n", false, -1, UnitType::count),
                              measured(item("oliwy", false, -1, UnitType::count), "3 łyżki")}))},
         {Key(3), Value(list("Pusta", {}))}});
    put("lastOpenedList", varn::ValueType::dynamic(), {{Key("index"), Value(1)}});
    put("customRecipes", varn::ValueType::of<Recipe>(),
        {{Key(4294967000LL),
          Value(recipe(4294967000LL, "Placki ziemniaczane", Value::textList({})))},
         {Key(7), Value(recipe(7, "Naleśniki", Value::textList({"Śniadanie", "Słodkie"})))}});
    put("favoriteRecipes", varn::ValueType::dynamic(),
        {{Key("favorite"), Value::intList({3, 7, 4294967000LL, kHuge})}});
    put("favorite_stores", varn::ValueType::dynamic(),
        {{Key("ChIJ-ąę"), Value(store("ChIJ-ąę", std::nullopt))},
         {Key("b2"), Value(store("b2", "ul. Floriańska 1, Kraków"))}});
    put("settings", varn::ValueType::dynamic(),
        {{Key("theme"), Value("dark")},
         {Key("distance"), Value(5000)},
         {Key("recipesSort"), Value("alphabetical")}});
    // The shop's sections: Nabiał moved first, one product taught its section.
    std::vector<std::int64_t> order = {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    put("productSections", varn::ValueType::dynamic(),
        {{Key("order"), Value::intList(order)},
         {Key("grouped"), Value(true)},
         {Key("product:papryka"), Value(7)},
         {Key("product:pierś kurczak"), Value(3)}});
    put("chosen_place", varn::ValueType::dynamic(),
        {{Key("name"), Value("Kraków")},
         {Key("latitude"), Value(50.0)},
         {Key("longitude"), Value(19.94)}});
}

// What the varn tool prints for every user box of `home`, box by box.
QByteArray dumps(const QString& home) {
    QByteArray out;
    for (const auto& box : backup::userBoxes()) {
        const QString file =
            QDir(home).filePath(QString::fromStdString(varn::lowerBoxName(box.name)) + ".varn");
        out += QByteArray("== ") + box.name + '\n';
        if (!QFile::exists(file)) continue;
        QProcess tool;
        tool.start(VARN_TOOL_PATH, {"dump", file});
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
            qFatal("varn dump failed: %s", tool.readAllStandardError().constData());
        out += tool.readAllStandardOutput();
    }
    return out;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void exportThenImportOnAFreshHomeGivesTheSameBoxes() {
        QTemporaryDir machineA, machineB, files;
        const QString homeA = machineA.path() + "/Documents";
        const QString homeB = machineB.path() + "/Documents";
        QDir().mkpath(homeA);
        writeFixture(homeA);
        const QString file = files.filePath("kopia.json");

        const Run exported = runPantrelo(machineA.path(), {"--export", file});
        QCOMPARE(exported.exitCode, 0);
        QVERIFY2(exported.out.contains("2 listy (7 produktów), 2 własne przepisy, 4 ulubione "
                                       "przepisy, 2 ulubione sklepy"),
                 qPrintable(exported.out));
        // The 64-bit quantities are exact in the file, not rounded by JSON readers.
        QVERIFY(readAll(file).contains("\"9223372036854775807\""));
        // The sections by name, in new members; the measure beside its item.
        const QJsonObject root = QJsonDocument::fromJson(readAll(file)).object();
        QCOMPARE(root.value("sectionOrder").toArray().first().toString(),
                 QStringLiteral("Nabiał i jajka"));
        QCOMPARE(root.value("groupBySection").toBool(false), true);
        QCOMPARE(root.value("learnedSections").toObject().value("papryka").toString(),
                 QStringLiteral("Przyprawy i dodatki"));
        QCOMPARE(root.value("version").toInt(), 1);
        QVERIFY(readAll(file).contains("\"measure\": \"3 łyżki\""));

        const Run imported = runPantrelo(machineB.path(), {"--import", file});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        QVERIFY(imported.out.contains("zaimportowano"));
        QCOMPARE(dumps(homeB), dumps(homeA));
        QVERIFY(!QDir(homeB).exists(".pantrelo-restore"));

        // And the restored boxes export to the same document, apart from the time stamp.
        const QString again = files.filePath("znowu.json");
        QCOMPARE(runPantrelo(machineB.path(), {"--export", again}).exitCode, 0);
        auto withoutTime = [](QByteArray json) {
            return json.left(json.indexOf("\"exportedAt\"")) +
                   json.mid(json.indexOf('\n', json.indexOf("\"exportedAt\"")));
        };
        QCOMPARE(withoutTime(readAll(again)), withoutTime(readAll(file)));
    }

    // A changed byte in the middle of the lists' file costs one list, not the nine others;
    // the export says so on stderr, in the words the window uses, and keeps the copy.
    void exportOfADamagedBoxKeepsTheRestAndSaysSo() {
        QTemporaryDir machine, files;
        const QString home = machine.path() + "/Documents";
        QDir().mkpath(home);
        {
            EventLoopStore s(home);
            registerAdapters(s.store);
            auto lists = await(s.store.openBox("groceryLists", varn::ValueType::of<GroceryList>()));
            for (int k = 0; k < 10; ++k)
                await(lists->put(Key(k), Value(list("Lista " + std::to_string(k), {}))));
        }
        const QString box = home + "/grocerylists.varn";
        QByteArray damaged = readAll(box);
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x40);
        writeFile(box, damaged);

        const QString file = files.filePath("kopia.json");
        const Run run = runPantrelo(machine.path(), {"--export", file});
        QCOMPARE(run.exitCode, 0);
        const QString told =
            QStringLiteral(
                "pantrelo: Plik z listami zakupów był uszkodzony. Odzyskano 9 z 10 zmian; kopię "
                "uszkodzonego pliku zachowano w %1.\n")
                .arg(QDir::toNativeSeparators(box + ".damaged"));
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY2(run.out.contains("9 list"), qPrintable(run.out));
        QCOMPARE(readAll(box + ".damaged"), damaged);
        QCOMPARE(backup::fromJson(readAll(file)).entries("groceryLists").size(), 9u);
    }

    void importReplacesWhatWasThere() {
        QTemporaryDir from, into;
        writeFixture(from.path());
        {
            EventLoopStore s(into.path());
            registerAdapters(s.store);
            auto lists = await(s.store.openBox("groceryLists", varn::ValueType::of<GroceryList>()));
            for (int k : {0, 1, 2, 9}) await(lists->put(Key(k), Value(list("stara", {}))));
            auto settings = await(s.store.openBox("settings", varn::ValueType::dynamic()));
            await(settings->put(Key("obsolete"), Value(true)));
        }
        const QString file = into.filePath("kopia.json");
        QCOMPARE(backup::exportToFile(file, from.path()), 0);
        QCOMPARE(backup::importFromFile(file, into.path()), 0);
        QCOMPARE(dumps(into.path()), dumps(from.path()));
    }

    void badFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("Lista zakupów:\n- mleko\n")
                                  << "nie jest kopią zapasową";
        QTest::newRow("empty file") << QByteArray() << "nie jest kopią zapasową";
        QTest::newRow("other JSON") << QByteArray(R"({"lists": []})") << "nie jest kopią zapasową";
        QTest::newRow("newer version")
            << QByteArray(R"({"format": "pantrelo-backup", "version": 2})") << "nowszej wersji";
        QTest::newRow("no version")
            << QByteArray(R"({"format": "pantrelo-backup"})") << "brak pola „version”";
        QTest::newRow("missing lists")
            << QByteArray(R"({"format": "pantrelo-backup", "version": 1, "recipes": [],
                "favoriteStores": [], "settings": {}, "chosenPlace": {}})")
            << "brak pola „lists”";
        QTest::newRow("items not a list") << validWith(R"("items": [)", R"("items": 5, "x": [)")
                                          << "„lists[0].items” powinno być tablicą";
        QTest::newRow("quantity not an integer")
            << validWith(R"("quantity": 250)", R"("quantity": 2.5)")
            << "„lists[0].items[0].quantity” powinno być liczbą całkowitą";
        QTest::newRow("quantity text not a number")
            << validWith(R"("quantity": "9223372036854775807")", R"("quantity": "dużo")")
            << "powinno być liczbą całkowitą";
        QTest::newRow("unknown unit") << validWith(R"("unit": "grams")", R"("unit": "pounds")")
                                      << "nieznana jednostka „pounds”";
        QTest::newRow("text where a flag belongs")
            << validWith(R"("isCustom": true)", R"("isCustom": "tak")")
            << "powinno być wartością logiczną";
        QTest::newRow("unknown section")
            << validWith(R"("papryka": "Przyprawy i dodatki")", R"("papryka": "Owoce")")
            << "nieznany dział „Owoce”";
        QTest::newRow("a section twice in the order")
            << validWith(R"("Nabiał i jajka",)", R"("Pieczywo",)") << "dział powtórzony";
        QTest::newRow("two lists under one key")
            << validWith(R"("key": 3)", R"("key": 0)") << "ten sam klucz";
        const QByteArray valid = validWith("", "");
        QTest::newRow("truncated") << valid.left(valid.size() / 2) << "niekompletny";
        // What the store and the models could not continue from is refused before anything
        // is staged, naming the field.
        QTest::newRow("list key leaving no room for new lists")
            << validWith(R"("key": 3)", R"("key": 4294967295)")
            << "klucz listy w polu „lists[1].key” powinien być liczbą od 0 do 2147483647";
        QTest::newRow("negative list key") << validWith(R"("key": 3)", R"("key": -3)")
                                           << "„lists[1].key” powinien być liczbą od 0";
        QTest::newRow("recipe key past the store's range")
            << validWith(R"("key": 4294967000)", R"("key": "4294967296")")
            << "„recipes[1].key” powinien być liczbą od 0 do 4294967295";
        QTest::newRow("store key over 255 bytes")
            << validWith(R"("key": "b2")",
                         "\"key\": \"" + QByteArray(128, 'x') + "ą" + QByteArray(127, 'x') + "\"")
            << "„favoriteStores[1].key” jest za długi (257 bajtów UTF-8, najwyżej 255)";
        QTest::newRow("setting name over 255 bytes")
            << validWith(R"("theme": "dark")", "\"" + QByteArray(256, 't') + "\": \"dark\"")
            << "jest za długi (256 bajtów UTF-8, najwyżej 255)";
        QTest::newRow("value nested past the store's limit")
            << validWith(R"("theme": "dark")",
                         "\"theme\": " + QByteArray(300, '[') + QByteArray(300, ']'))
            << "„settings.theme[0][0]";
        QTest::newRow("value nested past the reader's limit")
            << validWith(R"("theme": "dark")",
                         "\"theme\": " + QByteArray(5000, '[') + QByteArray(5000, ']'))
            << "zagnieżdżone zbyt głęboko";
        QTest::newRow("number too large for a double")
            << validWith(R"("distance": 5000)", R"("distance": 1e400)")
            << "jest zapisana błędnie albo jest zbyt duża";
        QTest::newRow("name over the text cap")
            << validWith(R"("name": "Pusta")", "\"name\": \"" + QByteArray(100001, 'x') + "\"")
            << "tekst w polu „lists[1].name” jest za długi (100\u00a0001 znaków, najwyżej "
               "100\u00a0000)";
        QTest::newRow("chosen place far east")
            << validWith(R"("longitude": 19.94)", R"("longitude": 1.5e300)")
            << "pole „chosenPlace.longitude” powinno być długością geograficzną od -180 do 180";
        QTest::newRow("chosen place latitude as text")
            << validWith(R"("latitude": {)", R"("latitude": "50", "x": {)")
            << "pole „chosenPlace.latitude” powinno być szerokością geograficzną od -90 do 90";
        QTest::newRow("chosen place latitude not finite")
            << validWith(R"("double": 50)", R"("double": "NaN")")
            << "„chosenPlace.latitude” powinno być szerokością";
        QTest::newRow("favourite store off the globe")
            << validWith("19.937", "1e308")
            << "pole „favoriteStores[0].location” powinno zawierać szerokość geograficzną";
        QTest::newRow("current list as text")
            << validWith(R"("currentList": 1)", R"("currentList": "1")")
            << "„currentList” powinno być numerem listy";
        QTest::newRow("favourite recipes as texts")
            << validWith(R"("favoriteRecipes": [)",
                         R"("favoriteRecipes": {"textList": ["a"]}, "x": [)")
            << "„favoriteRecipes” powinno być tablicą liczb";
        QTest::newRow("file over the cap")
            << valid + QByteArray(backup::kMaxFileBytes + 1 - valid.size(), ' ')
            << "Plik jest za duży na kopię zapasową Pantrelo (65 MB, najwyżej 64 MB)";
    }

    // The caps are generous: a recipe taken from a web page fits.
    void aRecipeOfAHundredThousandCharactersFits() {
        const QByteArray step(backup::kMaxTextChars, 's');
        const auto contents = backup::fromJson(validWith(R"("Wymieszaj.")", "\"" + step + "\""));
        const auto& recipes = contents.entries("customRecipes");
        QCOMPARE(recipes.size(), 2u);
        QCOMPARE(recipes[0].second.record<Recipe>()->steps.at(0).size(),
                 static_cast<std::size_t>(backup::kMaxTextChars));
    }

    // Integers keep their 64 bits, whether written as texts or as numbers.
    void integersKeepTheirSixtyFourBits_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<qint64>("value");
        QTest::newRow("text past 2^53")
            << QByteArray(R"("9007199254740993")") << qint64(9007199254740993);
        QTest::newRow("number past 2^53")
            << QByteArray("9007199254740993") << qint64(9007199254740993);
        QTest::newRow("largest") << QByteArray(R"("9223372036854775807")")
                                 << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray(R"("-9223372036854775808")")
                                  << std::numeric_limits<qint64>::min();
    }
    void integersKeepTheirSixtyFourBits() {
        QFETCH(QByteArray, written);
        QFETCH(qint64, value);
        const auto contents = backup::fromJson(
            validWith(R"("quantity": 250)", "\"quantity\": " + written)
                .replace(R"("distance": 5000)", "\"distance\": {\"int\": " + written + "}"));
        const auto list = contents.entries("groceryLists")[0].second.record<GroceryList>();
        QCOMPARE(list->items.at(0)->quantity, value);
        for (const auto& [key, v] : contents.entries("settings"))
            if (key == Key("distance")) QCOMPARE(v.asInt(), value);
        // And they go out as they came in.
        const auto again = backup::fromJson(backup::toJson(contents, QDateTime()));
        QCOMPARE(
            again.entries("groceryLists")[0].second.record<GroceryList>()->items.at(0)->quantity,
            value);
    }
    void badFilesChangeNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir home;
        writeFixture(home.path());
        const QByteArray before = dumps(home.path());
        try {
            (void)backup::fromJson(bytes);
            QFAIL("a bad file was read as a backup");
        } catch (const backup::BackupError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        const QString file = home.filePath("zla.json");
        writeFile(file, bytes);
        QCOMPARE(backup::importFromFile(file, home.path()), 1);
        QCOMPARE(dumps(home.path()), before);
        QVERIFY(!QDir(home.path()).exists(".pantrelo-restore"));
    }

    void theCommandLineRefusesWhileTheBoxesAreHeld() {
        QTemporaryDir machine, files;
        const QString home = machine.path() + "/Documents";
        QDir().mkpath(home);
        writeFixture(home);
        const QString file = files.filePath("kopia.json");
        QCOMPARE(runPantrelo(machine.path(), {"--export", file}).exitCode, 0);
        const QByteArray before = dumps(home);
        {
            // What a running Pantrelo holds: the boxes it opened at start.
            EventLoopStore running(home);
            registerAdapters(running.store);
            await(openStartupBoxes(running.store));
            for (const QString& command :
                 {QStringLiteral("--import"), QStringLiteral("--export")}) {
                const Run refused = runPantrelo(machine.path(), {command, file});
                QCOMPARE(refused.exitCode, 1);
                QVERIFY2(refused.err.contains("uruchomionym Pantrelo"), qPrintable(refused.err));
            }
        }
        QCOMPARE(dumps(home), before);
        QCOMPARE(runPantrelo(machine.path(), {"--import", file}).exitCode, 0);
    }

    void wrongUsageIsTold_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no file") << QStringList{"--export"};
        QTest::newRow("both") << QStringList{"--export", "a.json", "--import", "b.json"};
        QTest::newRow("extra") << QStringList{"--import", "a.json", "b.json"};
    }
    void wrongUsageIsTold() {
        QFETCH(QStringList, arguments);
        QTemporaryDir machine;
        const Run run = runPantrelo(machine.path(), arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("użycie"));
    }

    void anInterruptedRestoreIsFinishedAtTheNextStart() {
        QTemporaryDir from, into;
        writeFixture(from.path());
        const QString file = into.filePath("kopia.json");
        QCOMPARE(backup::exportToFile(file, from.path()), 0);
        const auto contents = backup::fromJson(readAll(file));
        const auto env = varn::defaultEnv();
        backup::stageRestore(*env, into.path().toStdString(), contents);
        QVERIFY(backup::restorePending(into.path().toStdString()));
        // The process died after moving the first box over.
        QVERIFY(QFile::rename(into.filePath(".pantrelo-restore/grocerylists.varn"),
                              into.filePath("grocerylists.varn")));
        QVERIFY(backup::finishPendingRestore(*env, into.path().toStdString()));
        QVERIFY(!backup::restorePending(into.path().toStdString()));
        QCOMPARE(dumps(into.path()), dumps(from.path()));
    }

    void theApplicationFinishesAStagedRestoreBeforeItOpensTheBoxes() {
        QTemporaryDir from, into;
        writeFixture(from.path());
        const QString file = into.filePath("kopia.json");
        QCOMPARE(backup::exportToFile(file, from.path()), 0);
        backup::stageRestore(*varn::defaultEnv(), into.path().toStdString(),
                             backup::fromJson(readAll(file)));
        {
            AppRuntime runtime(std::make_unique<ManualBrightness>(), Configuration());
            QVERIFY(!runtime.start(into.path()));
            QCOMPARE(
                runtime.store().box("groceryLists", varn::ValueType::of<GroceryList>())->length(),
                std::size_t{2});
        }
        QVERIFY(!backup::restorePending(into.path().toStdString()));
        QCOMPARE(dumps(into.path()), dumps(from.path()));
    }

    void aStagingWithoutItsMarkerIsDropped() {
        QTemporaryDir home;
        writeFixture(home.path());
        const QByteArray before = dumps(home.path());
        QDir(home.path()).mkpath(".pantrelo-restore");
        writeFile(home.filePath(".pantrelo-restore/grocerylists.varn"), "half");
        QVERIFY(!backup::finishPendingRestore(*varn::defaultEnv(), home.path().toStdString()));
        QVERIFY(!QDir(home.path()).exists(".pantrelo-restore"));
        QCOMPARE(dumps(home.path()), before);
    }

    void theSummaryCountsInPolish_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("lists");
        QTest::newRow("1") << 1 << "1 lista";
        QTest::newRow("2") << 2 << "2 listy";
        QTest::newRow("5") << 5 << "5 list";
        QTest::newRow("12") << 12 << "12 list";
        QTest::newRow("22") << 22 << "22 listy";
        QTest::newRow("0") << 0 << "0 list";
    }
    void theSummaryCountsInPolish() {
        QFETCH(int, n);
        QFETCH(QString, lists);
        backup::Summary summary;
        summary.lists = n;
        QVERIFY2(summary.text().startsWith(lists + " ("), qPrintable(summary.text()));
    }

private:
    // The export of the fixture, with one piece of text replaced.
    static QByteArray validWith(const char* from, const QByteArray& to) {
        static const QByteArray valid = [] {
            QTemporaryDir home;
            writeFixture(home.path());
            backup::Contents contents;
            EventLoopStore s(home.path());
            registerAdapters(s.store);
            contents = await(backup::readBoxes(s.store));
            return backup::toJson(contents, QDateTime::fromSecsSinceEpoch(0));
        }();
        QByteArray out = valid;
        if (*from) {
            const qsizetype at = out.indexOf(from);
            if (at < 0) qFatal("fixture text not found: %s", from);
            out.replace(at, qstrlen(from), to);
        }
        return out;
    }
};

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
