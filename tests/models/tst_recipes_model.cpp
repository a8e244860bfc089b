// RecipesModel: reading the built-in book (what it accepts and where it stops), the loading
// order, category order, favourites, the ids of new recipes, custom recipes across a
// restart, the category selection, and the entries a browser tab lists.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "recipes/recipe_book.h"
#include "recipes/recipes_model.h"
#include "test_support.h"

using namespace pantrelo;

using pantrelo::Recipe;
using recipes::RecipePtr;

namespace {

struct Run {
    explicit Run(const QString& dir) : s(dir) { registerAdapters(s.store); }
    [[nodiscard]] std::shared_ptr<varn::BoxBase> box(const char* name) {
        return await(s.store.openBox(name));
    }
    EventLoopStore s;
};

QByteArray book(const char* elements) {
    return QByteArray("[") + elements + "]";
}

const char* kSmallBook = R"([
  {"id": 1, "title": "Zupa pomidorowa", "products": ["1 l bulionu"], "categories": ["Zupy", "Obiady"]},
  {"id": 2, "title": "Sernik", "products": "1 kg twarogu", "categories": ["Ciasta"]},
  {"id": 3, "title": "Śledzie w oleju", "categories": ["Przekąski", "Inne"]},
  {"id": 4, "title": "7 sałatek", "steps": ["Pokrój."], "categories": []}
])";

bool waitLoaded(RecipesModel& model) {
    return QTest::qWaitFor([&] { return !model.isLoading(); }, 10000);
}

std::unique_ptr<RecipesModel> loadedModel(Run& run, QByteArray json = kSmallBook) {
    auto model = std::make_unique<RecipesModel>(run.s.store, [json] { return json; });
    if (!waitLoaded(*model)) qWarning("the recipe book did not load");
    return model;
}

RecipePtr custom(std::int64_t id, const char* title, std::vector<std::string> categories) {
    auto r = std::make_shared<Recipe>();
    r->id = id;
    r->title = title;
    r->products = {"2 jajka"};
    r->steps = {"Wymieszaj."};
    r->isCustom = true;
    r->categories = varn::Value::textList(std::move(categories));
    return r;
}

QStringList titles(const std::vector<RecipePtr>& list) {
    QStringList out;
    for (const auto& r : list) out << recipes::toQString(r->title);
    return out;
}

QList<qint64> storedFavorites(Run& run) {
    QList<qint64> out;
    auto value = run.box("favoriteRecipes")->get(varn::Key("favorite"));
    if (!value) return out;
    for (std::size_t i = 0; i < value->listSize(); ++i) out << value->listAt(i).asInt();
    return out;
}

}  // namespace

class RecipesModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // ---- the built-in file ----

    void readingAcceptsOrStops_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("complete");
        const char* good = R"({"id": 1, "title": "a", "categories": []})";
        auto withGood = [good](const char* bad) {
            return book((QByteArray(good) + "," + bad + "," + good).constData());
        };
        QTest::newRow("valid") << book(good) << 1 << true;
        QTest::newRow("empty array") << QByteArray("[]") << 0 << true;
        QTest::newRow("other keys ignored")
            << book(R"({"id": 1, "title": "a", "categories": [], "picture": 3})") << 1 << true;
        QTest::newRow("null products and steps")
            << book(R"({"id": 1, "title": "a", "products": null, "steps": null, "categories": []})")
            << 1 << true;
        QTest::newRow("not JSON") << QByteArray("[{\"id\": 1,") << 0 << false;
        QTest::newRow("top level object") << QByteArray(R"({"id": 1})") << 0 << false;
        QTest::newRow("element not an object") << withGood("[1]") << 1 << false;
        QTest::newRow("id missing")
            << withGood(R"({"title": "a", "categories": []})") << 1 << false;
        QTest::newRow("id with fraction")
            << withGood(R"({"id": 1.0, "title": "a", "categories": []})") << 1 << false;
        QTest::newRow("id with exponent")
            << withGood(R"({"id": 1e2, "title": "a", "categories": []})") << 1 << false;
        QTest::newRow("id as text")
            << withGood(R"({"id": "1", "title": "a", "categories": []})") << 1 << false;
        QTest::newRow("title missing") << withGood(R"({"id": 1, "categories": []})") << 1 << false;
        QTest::newRow("title a number")
            << withGood(R"({"id": 1, "title": 5, "categories": []})") << 1 << false;
        QTest::newRow("categories missing") << withGood(R"({"id": 1, "title": "a"})") << 1 << false;
        QTest::newRow("categories a string")
            << withGood(R"({"id": 1, "title": "a", "categories": "Zupy"})") << 1 << false;
        QTest::newRow("category not a string")
            << withGood(R"({"id": 1, "title": "a", "categories": ["Zupy", 2]})") << 1 << false;
        QTest::newRow("product not a string")
            << withGood(R"({"id": 1, "title": "a", "products": ["x", 2], "categories": []})") << 1
            << false;
        QTest::newRow("products a number")
            << withGood(R"({"id": 1, "title": "a", "products": 3, "categories": []})") << 1
            << false;
        QTest::newRow("step not a string")
            << withGood(R"({"id": 1, "title": "a", "steps": [true], "categories": []})") << 1
            << false;
    }
    void readingAcceptsOrStops() {
        QFETCH(QByteArray, json);
        QFETCH(int, read);
        QFETCH(bool, complete);
        const auto reading = recipes::readRecipeBook(json);
        QCOMPARE(int(reading.recipes.size()), read);
        QCOMPARE(reading.complete, complete);
    }

    // The book is read by our own one-pass reader; on texts, numbers and JSON syntax it
    // must agree with Qt's parser. Each case is a title (or an id) written as raw JSON.
    void readerAgreesWithQtsParser_data() {
        QTest::addColumn<QByteArray>("json");
        auto titled = [](const char* title) {
            return QByteArray(R"([{"id": 1, "categories": [], "title": )") + title + "}]";
        };
        auto withId = [](const char* id) {
            return QByteArray(R"([{"title": "a", "categories": [], "id": )") + id + "}]";
        };
        const char* titles[][2] = {
            {"plain", R"("Żurek")"},
            {"escapes", "\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\""},
            {"unicode escape", R"("\u017c\u00F3\u0142w")"},
            {"surrogate pair", R"("\ud83d\ude00!")"},
            {"lone high surrogate", R"("a\ud83d b")"},
            {"lone low surrogate", R"("a\ude00b")"},
            {"high then not low", R"("\ud83d\u0041")"},
            {"nul escape", R"("a\u0000b")"},
            {"bad escape", R"("\x")"},
            {"short unicode escape", R"("\u12")"},
            {"raw tab", "\"a\tb\""},
            {"raw newline", "\"a\nb\""},
            {"four-byte UTF-8", "\"\xF0\x9F\x98\x80\""},
            {"broken UTF-8", "\"\xC3\x28\""},
            {"overlong UTF-8", "\"\xC0\xAF\""},
            {"UTF-8 surrogate", "\"\xED\xA0\x80\""},
            {"above U+10FFFF", "\"\xF4\x90\x80\x80\""},
            {"truncated UTF-8", "\"\xE2\x82\""},
            {"unterminated", "\"abc"},
        };
        for (const auto& [name, title] : titles)
            QTest::newRow(QByteArray("title: ").append(name).constData()) << titled(title);
        for (const char* id : {"0", "-0", "42", "01", "1.0", "1e2", "1E+2", "-", "1.", ".5", "+1",
                               "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                               "-9223372036854775809", "18446744073709551616", "true", "null"})
            QTest::newRow(QByteArray("id: ").append(id).constData()) << withId(id);
        const char* good = R"({"id": 1, "title": "a", "categories": []})";
        QTest::newRow("trailing comma") << QByteArray("[") + good + ",]";
        QTest::newRow("garbage after") << QByteArray("[") + good + "] x";
        QTest::newRow("whitespace around") << QByteArray("\r\n\t [ ") + good + " ]\n ";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[") + good + "]";
        QTest::newRow("empty input") << QByteArray();
        QTest::newRow("key written twice")
            << QByteArray(R"([{"id": 1, "title": "a", "categories": [], "title": "b"}])");
        QTest::newRow("key twice, second wrong")
            << QByteArray(R"([{"id": 1, "title": "a", "categories": [], "title": 5}])");
        QTest::newRow("nested unknown value") << QByteArray(
            R"([{"id": 1, "title": "a", "categories": [], "x": [{"y": [1, -2.5e-3, {"z": null}]}, true, false]}])");
        QTest::newRow("misspelt literal")
            << QByteArray(R"([{"id": 1, "title": "a", "categories": [], "x": tru}])");
        QTest::newRow("missing colon")
            << QByteArray(R"([{"id" 1, "title": "a", "categories": []}])");
        QTest::newRow("key not a string")
            << QByteArray(R"([{id: 1, "title": "a", "categories": []}])");
        QTest::newRow("bad element after a bad recipe")
            << QByteArray("[") + good + R"(, {"title": 1}, [1,])" + "]";
        QTest::newRow("deep nesting")
            << QByteArray(R"([{"id": 1, "title": "a", "categories": [], "x": )") +
                   QByteArray(2000, '[') + QByteArray(2000, ']') + "}]";
    }
    void readerAgreesWithQtsParser() {
        QFETCH(QByteArray, json);
        const auto reading = recipes::readRecipeBook(json);

        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            QVERIFY2(reading.recipes.empty(), qPrintable(error.errorString()));
            QVERIFY(!reading.complete);
            return;
        }
        const QJsonArray array = document.array();
        const QJsonObject first = array.first().toObject();
        const QJsonValue id = first.value(QLatin1String("id"));
        const QJsonValue title = first.value(QLatin1String("title"));
        QByteArray idText = json.mid(json.indexOf("\"id\": ") + 6);
        idText.truncate(idText.indexOf(idText.contains(',') ? ',' : '}'));
        const bool plainId =
            !idText.contains('.') && !idText.contains('e') && !idText.contains('E');
        // Qt's parser takes integers below the 64-bit range as the smallest one; such an id
        // is refused here.
        const bool inRange = idText != "-9223372036854775809";
        const bool accepted = id.isDouble() && id.toVariant().typeId() == QMetaType::LongLong &&
                              plainId && inRange && title.isString();
        QCOMPARE(reading.recipes.empty(), !accepted);
        if (!accepted) return;
        QCOMPARE(reading.recipes[0]->id, id.toInteger());
        QCOMPARE(QByteArray::fromStdString(reading.recipes[0]->title), title.toString().toUtf8());
        QCOMPARE(reading.complete, int(reading.recipes.size()) == array.size());
    }

    void readingShapesTheFields() {
        const auto reading = recipes::readRecipeBook(book(R"(
            {"id": 7, "title": "Kluski", "products": "mąka", "categories": ["Dania_główne_i_inne", "Zupy"]},
            {"id": 8, "title": "Nic", "categories": []},
            {"id": 9, "title": "Pełny", "products": ["2 jajka", "500 g mąki"], "steps": ["A", "B"], "categories": ["Zupy"]})"));
        QVERIFY(reading.complete);
        const Recipe& kluski = *reading.recipes[0];
        QCOMPARE(kluski.id, 7);
        QCOMPARE(kluski.products, std::vector<std::string>{"mąka"});
        QCOMPARE(kluski.steps, std::vector<std::string>{"null"});
        QCOMPARE(recipes::categoriesOf(kluski),
                 QStringList({QStringLiteral("Dania główne i inne"), QStringLiteral("Zupy")}));
        QVERIFY(!kluski.isFavorite);
        QVERIFY(!kluski.isCustom);
        QCOMPARE(reading.recipes[1]->products, std::vector<std::string>{"null"});
        QCOMPARE(reading.recipes[1]->steps, std::vector<std::string>{"null"});
        QVERIFY(recipes::categoriesOf(*reading.recipes[1]).isEmpty());
        QCOMPARE(reading.recipes[2]->products, (std::vector<std::string>{"2 jajka", "500 g mąki"}));
        QCOMPARE(reading.recipes[2]->steps, (std::vector<std::string>{"A", "B"}));
    }

    void builtInBookLoadsFromTheResources() {
        Run run(dir());
        RecipesModel model(run.s.store);
        QVERIFY(model.isLoading());
        QVERIFY(waitLoaded(model));
        QVERIFY(model.count() >= 60);
        const QStringList all = model.allCategories();
        QCOMPARE(all.last(), QStringLiteral("Inne"));
        QVERIFY(all.contains(QStringLiteral("Dania główne")));
        for (const QString& name : all)
            QVERIFY2(!name.contains(QLatin1Char('_')), qPrintable(name));
        // The book spells each category one way: no two of its names differ only in letter
        // case (the browser would offer both). Polish initials come after z.
        QVERIFY(all.contains(QStringLiteral("Wegetariańskie")));
        QSet<QString> folded;
        for (const QString& name : all) {
            QVERIFY2(!folded.contains(name.toLower()),
                     qPrintable(QStringLiteral("spelt twice: ") + name));
            folded.insert(name.toLower());
        }
        QVERIFY(all.indexOf(QStringLiteral("Zupy")) < all.indexOf(QStringLiteral("Śniadania")));
        QVERIFY(all.indexOf(QStringLiteral("Śniadania")) <
                all.indexOf(QStringLiteral("Żywność fit")));
    }

    void brokenBookKeepsLoadingForever() {
        Run run(dir());
        const QByteArray broken = book(R"({"id": 1, "title": "a", "categories": ["X"]},
                                          {"id": 2.5, "title": "b", "categories": []})");
        RecipesModel model(run.s.store, [broken] { return broken; });
        QTest::qWait(200);
        QVERIFY(model.isLoading());
        QCOMPARE(model.count(), 1);
        QVERIFY(model.allCategories().isEmpty());
        QVERIFY(!run.s.store.isBoxOpen("favoriteRecipes"));
    }

    // The book is held back until the custom recipes are in: they come first either way,
    // and the categories of all recipes include theirs.
    void customRecipesComeFirstAndCountInAllCategories() {
        {
            Run run(dir());
            (void)run.box("customRecipes")
                ->put(varn::Key(5), varn::Value(custom(5, "Moje", {"Własna"})));
            settle();
        }
        Run run(dir());
        auto gate = std::make_shared<QSemaphore>();
        // Released on every way out, so that a failure never leaves the worker waiting.
        auto release = qScopeGuard([gate] { gate->release(); });
        RecipesModel model(run.s.store, [gate] {
            gate->acquire();
            return QByteArray(kSmallBook);
        });
        QVERIFY(QTest::qWaitFor([&] { return model.count() == 1; }, 10000));
        QVERIFY(model.isLoading());
        QCOMPARE(model.customCategories(), QStringList{QStringLiteral("Własna")});
        release.dismiss();
        gate->release();
        QVERIFY(waitLoaded(model));
        QCOMPARE(titles(model.recipes()), QStringList({"Moje", "Zupa pomidorowa", "Sernik",
                                                       "Śledzie w oleju", "7 sałatek"}));
        QCOMPARE(model.allCategories(),
                 QStringList({"Ciasta", "Obiady", "Przekąski", "Własna", "Zupy", "Inne"}));
    }

    // ---- categories ----

    void categoryOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("Polish initials after z, Inne last")
            << QStringList{"zupy", "Ciasta", "Inne", "Śniadania", "desery"}
            << QStringList{"Ciasta", "desery", "zupy", "Śniadania", "Inne"};
        QTest::newRow("case makes two names")
            << QStringList{"zupy", "Zupy", "Ciasta"} << QStringList{"Ciasta", "zupy", "Zupy"};
        QTest::newRow("Ś before Ż, ł after z")
            << QStringList{"Żywność fit", "łazanki", "Śniadania", "zapiekanki"}
            << QStringList{"zapiekanki", "łazanki", "Śniadania", "Żywność fit"};
        QTest::newRow("digits before letters")
            << QStringList{"b", "7 dni", "A"} << QStringList{"7 dni", "A", "b"};
        QTest::newRow("inne in lower case is an ordinary name")
            << QStringList{"inne", "Zupy", "Inne", "Ciasta"}
            << QStringList{"Ciasta", "inne", "Zupy", "Inne"};
    }
    void categoryOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ordered);
        QCOMPARE(recipes::sortCategories(names), ordered);
    }

    // ---- favourites ----

    void favouritesToggleInOrderAndSurviveARestart() {
        {
            Run run(dir());
            auto model = loadedModel(run);
            QVERIFY(model->favoriteIds().empty());
            QVERIFY(storedFavorites(run).isEmpty());
            QVERIFY(!run.box("favoriteRecipes")->containsKey(varn::Key("favorite")));

            QSignalSpy changed(model.get(), &RecipesModel::changed);
            model->toggleFavorites(1);  // Sernik, id 2
            QCOMPARE(changed.count(), 1);
            QCOMPARE(storedFavorites(run), QList<qint64>{2});
            QCOMPARE(model->favoriteCategories(), QStringList{"Ciasta"});
            model->toggleFavorites(0);  // id 1
            model->toggleFavorites(1);  // off
            QVERIFY(!model->recipes()[1]->isFavorite);
            model->toggleFavorites(1);  // on again: now last
            QCOMPARE(storedFavorites(run), (QList<qint64>{1, 2}));
            QCOMPARE(model->favoriteCategories(), (QStringList{"Ciasta", "Obiady", "Zupy"}));
            settle();
        }
        Run run(dir());
        auto model = loadedModel(run);
        QCOMPARE(model->favoriteIds(), (std::vector<std::int64_t>{1, 2}));
        QVERIFY(model->recipes()[0]->isFavorite);
        QVERIFY(model->recipes()[1]->isFavorite);
        QVERIFY(!model->recipes()[2]->isFavorite);
        QCOMPARE(model->favoriteCategories(), (QStringList{"Ciasta", "Obiady", "Zupy"}));
    }

    // ---- ids of new recipes ----

    void newIdsFollowTheRuleAndAvoidTakenOnes() {
        Run run(dir());
        // A built-in recipe that happens to hold the first rule value.
        auto model = loadedModel(run, book(R"({"id": 2137069, "title": "a", "categories": []},
                                              {"id": 2137169, "title": "b", "categories": []})"));
        // 2137069 and then 2137169 are held by built-in recipes.
        QCOMPARE(model->nextCustomId(), 2137269);

        QVERIFY(QDir().mkpath(dir() + "/other"));
        Run other(dir() + "/other");
        auto fresh = loadedModel(other);
        QCOMPARE(fresh->nextCustomId(), 2137069);
        for (int i = 0; i < 10; ++i)
            fresh->addCustomRecipe(custom(fresh->nextCustomId(), "x", {"Inne"}));
        QCOMPARE(fresh->numberOfCustomRecipes(), 10);
        QCOMPARE(fresh->nextCustomId(), 21371069);

        // After a removal the rule value names a recipe that still exists.
        fresh->removeCustomRecipe(2137069);
        QCOMPARE(fresh->numberOfCustomRecipes(), 9);
        QCOMPARE(fresh->nextCustomId(), 21371069);  // 2137969 is held by the tenth
        fresh->addCustomRecipe(custom(21371069, "y", {"Inne"}));
        fresh->removeCustomRecipe(2137169);
        fresh->removeCustomRecipe(2137269);
        QCOMPARE(fresh->numberOfCustomRecipes(), 8);
        // 2137869 and 2137969 are held, 21371069 too: the next free one of the form.
        QCOMPARE(fresh->nextCustomId(), 21371169);

        // A removed favourite's id stays in the favourites and is not handed out again.
        const int pos = fresh->positionOf(2137369);
        fresh->toggleFavorites(pos);
        fresh->removeCustomRecipe(2137369);
        QCOMPARE(fresh->numberOfCustomRecipes(), 7);
        QVERIFY(fresh->positionOf(2137769) >= 0);
        fresh->removeCustomRecipe(2137769);  // 6 left: 2137669 is held, 2137769 free now
        QCOMPARE(fresh->nextCustomId(), 2137769);
        fresh->removeCustomRecipe(2137469);
        fresh->removeCustomRecipe(2137569);
        fresh->removeCustomRecipe(2137669);  // 3 left: 2137369 is a favourite, 2137469 free
        QCOMPARE(fresh->numberOfCustomRecipes(), 3);
        QCOMPARE(fresh->nextCustomId(), 2137469);
    }

    // ---- custom recipes ----

    void customRecipesAreStoredUpdatedAndRemoved() {
        {
            Run run(dir());
            auto model = loadedModel(run);
            const int builtIn = model->count();
            QSignalSpy changed(model.get(), &RecipesModel::changed);
            model->addCustomRecipe(custom(2137069, "Pierogi", {"Obiady", "Pierogi"}));
            model->addCustomRecipe(custom(2137169, "Barszcz", {"Zupy", "Obiady"}));
            QCOMPARE(changed.count(), 2);
            QCOMPARE(model->count(), builtIn + 2);
            QCOMPARE(model->recipes().back()->title, std::string("Barszcz"));
            // Appended in the recipe's order, not sorted; allCategories waits for a restart.
            QCOMPARE(model->customCategories(), (QStringList{"Obiady", "Pierogi", "Zupy"}));
            QVERIFY(!model->allCategories().contains("Pierogi"));

            // An edited favourite stays a favourite, keeps its id and its place.
            const int pos = model->positionOf(2137069);
            model->toggleFavorites(pos);
            changed.clear();
            auto edited = custom(0, "Pierogi ruskie", {"Obiady"});
            model->updateCustomRecipe(2137069, edited);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(model->positionOf(2137069), pos);
            QCOMPARE(model->recipes()[pos]->title, std::string("Pierogi ruskie"));
            QVERIFY(model->recipes()[pos]->isFavorite);
            QCOMPARE(model->customRecipes()[0]->id, 2137069);
            QCOMPARE(model->customCategories(), (QStringList{"Obiady", "Zupy"}));
            settle();
            auto stored = run.s.store.box<Recipe>("customRecipes").get(varn::Key(2137069));
            QCOMPARE(stored->title, std::string("Pierogi ruskie"));
            QVERIFY(!stored->isFavorite);
            QVERIFY(stored->isCustom);

            // Removing one of two recipes sharing "Obiady" keeps it.
            model->removeCustomRecipe(2137169);
            QCOMPARE(model->customCategories(), QStringList{"Obiady"});
            QCOMPARE(model->numberOfCustomRecipes(), 1);
            QCOMPARE(model->positionOf(2137169), -1);
            model->addCustomRecipe(custom(2137169, "Kompot", {"Napoje"}));
            settle();
        }
        Run run(dir());
        auto model = loadedModel(run);
        QCOMPARE(titles(model->customRecipes()), (QStringList{"Pierogi ruskie", "Kompot"}));
        QCOMPARE(titles(model->recipes()).mid(0, 3),
                 (QStringList{"Pierogi ruskie", "Kompot", "Zupa pomidorowa"}));
        QVERIFY(model->recipes()[0]->isFavorite);
        QVERIFY(model->recipes()[0]->isCustom);
        QVERIFY(model->allCategories().contains("Napoje"));
        QCOMPARE(run.s.store.box<Recipe>("customRecipes").length(), 2u);
    }

    void editorSaveAddsOrReplaces() {
        Run run(dir());
        auto model = loadedModel(run);
        model->saveCustomRecipe(-1, QString(), {QString()}, {}, {"Inne"});
        const Recipe& added = *model->recipes().back();
        QCOMPARE(added.id, 2137069);
        QVERIFY(added.title.empty());
        QVERIFY(added.steps.empty());
        QCOMPARE(recipes::categoriesOf(added), QStringList{"Inne"});
        model->saveCustomRecipe(2137069, "Nowy", {"a", "b"}, {"x\ny"}, {"Ciasta"});
        QCOMPARE(model->recipes().back()->title, std::string("Nowy"));
        QCOMPARE(model->recipes().back()->steps, std::vector<std::string>{"x\ny"});
        QCOMPARE(model->numberOfCustomRecipes(), 1);
    }

    // ---- selection ----

    void selectionOperations() {
        Run run(dir());
        auto model = loadedModel(run);
        QSignalSpy changed(model.get(), &RecipesModel::changed);
        model->setUnselectedCategories({"Zupy", "Inne", "Ciasta", "Śniadania", "desery"});
        QCOMPARE(model->unselectedCategories(),
                 (QStringList{"Ciasta", "desery", "Zupy", "Śniadania", "Inne"}));
        model->selectCategory("Zupy");
        model->selectCategory("Ciasta");
        QCOMPARE(model->selectedCategories(), (QStringList{"Zupy", "Ciasta"}));
        QCOMPARE(model->unselectedCategories(), (QStringList{"desery", "Śniadania", "Inne"}));
        model->unselectCategory("Zupy");
        QCOMPARE(model->unselectedCategories(),
                 (QStringList{"desery", "Zupy", "Śniadania", "Inne"}));
        model->selectCategory("Inne");
        model->selectCategory("desery");
        model->unselectAllCategories();
        QVERIFY(model->selectedCategories().isEmpty());
        QCOMPARE(model->unselectedCategories(),
                 (QStringList{"Zupy", "Śniadania", "Ciasta", "Inne", "desery"}));
        QCOMPARE(changed.count(), 7);
    }

    // ---- the entries of a browser tab ----

    void entriesOrderTagAndGroup_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");  // "tag|title", "*" marks a header
        QTest::newRow("alphabetically")
            << 0 << QStringList() << QString()
            << QStringList{"*7|7 sałatek",      "*A|a", "*S|Sernik",        "S|sos", "*Z|ziemniaki",
                           "Z|Zupa pomidorowa", "*#|",  "#|Śledzie w oleju"};
        QTest::newRow("by category") << 1 << QStringList() << QString()
                                     << QStringList{"*Ciasta|Sernik",
                                                    "*Inne|a",
                                                    "*Przekąski|Śledzie w oleju",
                                                    "*Zupy|sos",
                                                    "Zupy|Zupa pomidorowa",
                                                    "*Inne|",
                                                    "Inne|7 sałatek",
                                                    "Inne|ziemniaki"};
        QTest::newRow("none") << 2 << QStringList() << QString()
                              << QStringList{"*Zupy|Zupa pomidorowa",
                                             "*Ciasta|Sernik",
                                             "*Przekąski|Śledzie w oleju",
                                             "*Inne|7 sałatek",
                                             "Inne|ziemniaki",
                                             "*Zupy|sos",
                                             "*Inne|a",
                                             "Inne|"};
        QTest::newRow("two categories selected")
            << 0 << QStringList{"Ciasta", "Obiady"} << QString()
            << QStringList{"*S|Sernik", "*Z|Zupa pomidorowa"};
        QTest::newRow("search ignores case and diacritics, reads products")
            << 0 << QStringList() << QStringLiteral("SLEDZ") << QStringList{"*#|Śledzie w oleju"};
        QTest::newRow("search in products")
            << 0 << QStringList() << QStringLiteral("twaróg") << QStringList{"*S|Sernik"};
        QTest::newRow("search and categories together")
            << 0 << QStringList{"Zupy"} << QStringLiteral("o")
            << QStringList{"*S|sos", "*Z|Zupa pomidorowa"};
    }
    void entriesOrderTagAndGroup() {
        QFETCH(int, order);
        QFETCH(QStringList, selected);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        Run run(dir());
        auto model = loadedModel(run, book(R"(
            {"id": 1, "title": "Zupa pomidorowa", "products": ["1 l bulionu"], "categories": ["Zupy", "Obiady"]},
            {"id": 2, "title": "Sernik", "products": "1 kg twarogu", "categories": ["Ciasta"]},
            {"id": 3, "title": "Śledzie w oleju", "categories": ["Przekąski", "Inne"]},
            {"id": 4, "title": "7 sałatek", "categories": []},
            {"id": 5, "title": "ziemniaki", "categories": []},
            {"id": 6, "title": "sos", "categories": ["Zupy"]},
            {"id": 7, "title": "a", "categories": ["Inne"]},
            {"id": 8, "title": "", "categories": []})"));
        recipes::EntryQuery query;
        query.order = static_cast<recipes::Order>(order);
        query.selectedCategories = selected;
        query.search = search;
        QStringList got;
        for (const auto& e : recipes::buildEntries(model->recipes(), model->keys(), query))
            got << (e.showsHeader ? "*" : "") + e.tag + "|" +
                       recipes::toQString(model->recipes()[e.index]->title);
        QCOMPARE(got, expected);
    }

private:
    [[nodiscard]] QString dir() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(RecipesModelTest)
#include "tst_recipes_model.moc"
