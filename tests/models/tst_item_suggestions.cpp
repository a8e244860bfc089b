// Suggestions while typing a product: names from every list and the recipes' products,
// matched by the start without regard to case or Polish letters, the most used first,
// with the quantity and unit last used.
#include <QStandardPaths>
#include <QTest>

#include "list/item_suggestions.h"
#include "list/lists_model.h"
#include "recipes/recipes_model.h"
#include "test_support.h"

using namespace pantrelo;

using pantrelo::GroceryList;
using pantrelo::ListItem;
using pantrelo::UnitType;

class ItemSuggestionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<EventLoopStore>(m_dir.path());
        registerAdapters(m_store->store);
        await(openStartupBoxes(m_store->store));
        m_lists = std::make_unique<GroceryListModel>(m_store->store);
        auto item = [](const char* name, qint64 quantity, UnitType unit) {
            return std::make_shared<ListItem>(name, false, quantity, unit);
        };
        m_lists->addList(std::make_shared<GroceryList>(
            "Sobota",
            std::vector<GroceryListModel::ItemPtr>{
                item("żółty ser", 200, UnitType::grams), item("Mleko", 1, UnitType::liters),
                item("mąka", 1, UnitType::kilograms), item("Łosoś", 1, UnitType::count)}));
        m_lists->addList(std::make_shared<GroceryList>(
            "Niedziela",
            std::vector<GroceryListModel::ItemPtr>{
                item("mleko", 2, UnitType::liters), item("mleko", 3, UnitType::liters),
                item("żółty ser", 300, UnitType::grams), item("masło", 1, UnitType::count)}));
        m_recipes = std::make_unique<RecipesModel>(m_store->store, [] {
            return QByteArray(
                R"([{"id": 1, "title": "Placki", "products": ["mąka pszenna", "mleko", "Zółtko", "250 g twarogu", "2 łyżki cukru"], "categories": []}])");
        });
        QVERIFY(QTest::qWaitFor([&] { return !m_recipes->isLoading(); }, 10000));
    }
    void cleanupTestCase() {
        m_recipes.reset();
        m_lists.reset();
        m_store.reset();
    }

    void table_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("nothing typed") << QString() << QStringList{};
        QTest::newRow("Polish letters folded")
            << QStringLiteral("zol")
            << QStringList{QStringLiteral("żółty ser"), QStringLiteral("Zółtko")};
        QTest::newRow("case") << QStringLiteral("ML")
                              << QStringList{QStringLiteral("mleko"), QStringLiteral("Mleko")};
        QTest::newRow("ł folds to l")
            << QStringLiteral("losos") << QStringList{QStringLiteral("Łosoś")};
        QTest::newRow("most used first, then A to Z, recipes after")
            << QStringLiteral("ma")
            << QStringList{QStringLiteral("mąka"), QStringLiteral("masło"),
                           QStringLiteral("mąka pszenna")};
        QTest::newRow("start only") << QStringLiteral("ser") << QStringList{};
        QTest::newRow("blanks around")
            << QStringLiteral("  żó ")
            << QStringList{QStringLiteral("żółty ser"), QStringLiteral("Zółtko")};
    }
    void table() {
        QFETCH(QString, prefix);
        QFETCH(QStringList, names);
        ItemSuggestions suggestions;
        suggestions.setSources(m_lists.get(), m_recipes.get());
        suggestions.setPrefix(prefix);
        QStringList got;
        for (int i = 0; i < suggestions.count(); ++i)
            got << suggestions.get(i).value("name").toString();
        QCOMPARE(got, names);
    }

    // A pick brings the quantity and unit last used with the name; a recipe's product none.
    void lastQuantityAndUnit() {
        ItemSuggestions suggestions;
        suggestions.setSources(m_lists.get(), m_recipes.get());
        suggestions.setPrefix(QStringLiteral("mlek"));
        const QVariantMap first = suggestions.get(0);
        QCOMPARE(first.value("name").toString(), QStringLiteral("mleko"));
        QCOMPARE(first.value("quantityText").toString(), QStringLiteral("3"));
        QCOMPARE(first.value("unit").toInt(), int(UnitType::liters));
        suggestions.setPrefix(QStringLiteral("mąka p"));
        QCOMPARE(suggestions.get(0).value("quantityText").toString(), QString());
    }

    // A recipe's line offers its product without the amount, and brings the amount when it
    // is in a shop unit.
    void recipeLinesAreRead() {
        ItemSuggestions suggestions;
        suggestions.setSources(m_lists.get(), m_recipes.get());
        suggestions.setPrefix(QStringLiteral("twar"));
        QCOMPARE(suggestions.count(), 1);
        QCOMPARE(suggestions.get(0).value("name").toString(), QStringLiteral("twarogu"));
        QCOMPARE(suggestions.get(0).value("quantityText").toString(), QStringLiteral("250"));
        QCOMPARE(suggestions.get(0).value("unit").toInt(), int(UnitType::grams));
        suggestions.setPrefix(QStringLiteral("cuk"));
        QCOMPARE(suggestions.get(0).value("name").toString(), QStringLiteral("cukru"));
        QCOMPARE(suggestions.get(0).value("quantityText").toString(), QString());
        // An object that is no source of recipe products gives none.
        suggestions.setSources(m_lists.get(), m_lists.get());
        suggestions.setPrefix(QStringLiteral("twar"));
        QCOMPARE(suggestions.count(), 0);
    }

    // The name typed in full is not offered again; without sources nothing is.
    void edges() {
        ItemSuggestions suggestions;
        suggestions.setPrefix(QStringLiteral("m"));
        QCOMPARE(suggestions.count(), 0);
        suggestions.setSources(m_lists.get(), nullptr);
        suggestions.setPrefix(QStringLiteral("masło"));
        QCOMPARE(suggestions.count(), 0);
        QCOMPARE(ItemSuggestions::fold(QStringLiteral("ŻÓŁĆ Ęą")), QStringLiteral("zolc ea"));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<EventLoopStore> m_store;
    std::unique_ptr<GroceryListModel> m_lists;
    std::unique_ptr<RecipesModel> m_recipes;
};

QTEST_GUILESS_MAIN(ItemSuggestionsTest)
#include "tst_item_suggestions.moc"
