// GroceryListModel: construction from the two boxes, each operation's box writes and
// notifications, what survives a restart, and undo of deletions.
#include <QAbstractItemModelTester>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <limits>

#include "list/list_pdf.h"
#include "list/lists_model.h"
#include "products/catalog.h"
#include "records/recipe_record.h"
#include "test_support.h"

using pantrelo::GroceryList;
using pantrelo::ListItem;
using pantrelo::UnitType;

namespace {

// One run of the application's persistence: the store and the start-up boxes in `dir`.
struct Run {
    explicit Run(const QString& dir) : s(dir) {
        registerAdapters(s.store);
        await(openStartupBoxes(s.store));
    }
    [[nodiscard]] varn::BoxBase& lists() const {
        return *s.store.box<GroceryList>("groceryLists").shared();
    }
    [[nodiscard]] varn::BoxBase& lastOpened() const { return *s.store.box("lastOpenedList"); }
    EventLoopStore s;
};

std::shared_ptr<GroceryList> listOf(const char* name,
                                    std::initializer_list<std::pair<const char*, bool>> items) {
    auto list = std::make_shared<GroceryList>();
    list->name = name;
    for (auto [n, checked] : items)
        list->items.push_back(std::make_shared<ListItem>(n, checked, 1, UnitType::count));
    return list;
}

QStringList itemNames(const GroceryList& list) {
    QStringList out;
    for (const auto& item : list.items) out << QString::fromStdString(item->name);
    return out;
}

}  // namespace

class ListsModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The word forms load once per process; the tests need them in place.
        (void)pantrelo::products::Catalog::shared();
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void emptyBoxGivesNoListsAndIndexZero() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.currentListIndex(), 0);
        QVERIFY(!model.getCurrentList());
        QCOMPARE(model.currentItems()->rowCount(), 0);
    }

    void storedIndexIsTakenOnlyWhenItIsAList_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("current");
        QTest::newRow("third of three") << 2 << 2;
        QTest::newRow("past the end") << 5 << 0;
    }
    void storedIndexIsTakenOnlyWhenItIsAList() {
        QFETCH(int, stored);
        QFETCH(int, current);
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            for (const char* name : {"a", "b", "c"}) model.newList(QString::fromLatin1(name));
            (void)run.lastOpened().put("index", varn::Value(stored));
        }
        Run run(dir());
        const auto sizeBefore = run.lastOpened().stats().deadFrames;
        GroceryListModel model(run.s.store);
        QCOMPARE(model.currentListIndex(), current);
        settle();
        // The setter writes the index back; an ignored index stays as it was.
        QCOMPARE(run.lastOpened().get("index")->asInt(), stored);
        QCOMPARE(run.lastOpened().stats().deadFrames > sizeBefore, stored == current);
    }

    void operationsNotifyAsOftenAsTheyShould() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        QSignalSpy changed(&model, &GroceryListModel::changed);
        auto expectNotified = [&](int n, const char* what) {
            QVERIFY2(changed.count() == n, what);
            changed.clear();
        };

        model.newList(QStringLiteral("Pierwsza"));
        expectNotified(1, "newList");
        for (const char* name : {"b", "c", "d"}) model.newList(QString::fromUtf8(name));
        changed.clear();
        QCOMPARE(model.addList(listOf("piąta", {})), 4);
        expectNotified(1, "addList");
        QCOMPARE(run.lists().length(), 5u);

        model.changeListTo(model.lists()[1]);
        expectNotified(2, "changeListTo");
        QCOMPARE(model.currentListIndex(), 1);

        model.renameList(QStringLiteral("Pierwsza"), 1);  // equal names are allowed
        expectNotified(1, "renameList");
        QCOMPARE(model.listNames().count(QStringLiteral("Pierwsza")), 2);

        model.addTaskToCurrentList(QStringLiteral("mleko"), 1, int(UnitType::liters));
        expectNotified(1, "addTaskToCurrentList");
        model.setTaskStatus(0, true);
        expectNotified(1, "setTaskStatus");
        QVERIFY(model.getTaskStatus(0));
        model.deleteTask(0, 1);
        expectNotified(1, "deleteTask");

        model.deleteList(3);
        expectNotified(1, "deleteList");
        QCOMPARE(model.currentListIndex(), 1);
        QCOMPARE(run.lists().length(), 4u);

        model.setCurrentListIndex(3);
        changed.clear();
        model.deleteCurrentList();
        expectNotified(3, "deleteCurrentList");
        QCOMPARE(model.currentListIndex(), 0);
        QCOMPARE(run.lastOpened().get("index")->asInt(), 0);
    }

    void deleteCheckedRemovesOneAtATime() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addList(listOf("l", {{"a", true}, {"b", false}, {"c", true}, {"d", true}}));
        model.addList(listOf("m", {{"x", false}}));
        settle();
        QSignalSpy changed(&model, &GroceryListModel::changed);
        const auto dead = run.lists().stats().deadFrames;

        model.deleteChecked(0);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(itemNames(*model.lists()[0]), QStringList{QStringLiteral("b")});
        // Three writes while removing and one more at the end.
        QCOMPARE(run.lists().stats().deadFrames - dead, 4);

        changed.clear();
        model.deleteChecked(1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(run.lists().stats().deadFrames - dead, 5);
    }

    void changesSurviveARestart() {
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            model.newList(QStringLiteral("Zakupy"));
            for (const char* n : {"pierwszy", "drugi", "trzeci"})
                model.addTaskToCurrentList(QString::fromUtf8(n), 2, int(UnitType::grams));
            model.setTaskStatus(1, true);
            model.moveTask(0, 3);  // the first below the third
            QVERIFY(model.replaceTask(0, QStringLiteral("drugi*"), -3, int(UnitType::kilograms)));
            model.newList(QStringLiteral("Usunięta"));
            model.newList(QStringLiteral("Trzecia"));
            model.deleteList(1);
            model.setCurrentListIndex(1);
        }
        Run run(dir());
        GroceryListModel model(run.s.store);
        QCOMPARE(model.listNames(),
                 (QStringList{QStringLiteral("Zakupy"), QStringLiteral("Trzecia")}));
        QCOMPARE(model.currentListIndex(), 1);
        const auto& first = *model.lists()[0];
        QCOMPARE(itemNames(first), (QStringList{QStringLiteral("drugi*"), QStringLiteral("trzeci"),
                                                QStringLiteral("pierwszy")}));
        // The edited item comes back unchecked, with its new quantity and unit.
        QVERIFY(!first.items[0]->checked);
        QCOMPARE(first.items[0]->quantity, -3);
        QCOMPARE(first.items[0]->unit, UnitType::kilograms);
    }

    void moveTaskUsesGaps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        QTest::newRow("first below third") << 0 << 3 << "bca";
        QTest::newRow("last to top") << 2 << 0 << "cab";
        QTest::newRow("into its own gap") << 1 << 1 << "abc";
        QTest::newRow("into the gap after it") << 1 << 2 << "abc";
    }
    void moveTaskUsesGaps() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        Run run(dir());
        GroceryListModel model(run.s.store);
        QAbstractItemModelTester tester(model.currentItems(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addList(listOf("l", {{"a", false}, {"b", false}, {"c", false}}));
        QSignalSpy changed(&model, &GroceryListModel::changed);
        model.moveTask(from, to);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(itemNames(*model.lists()[0]).join(QString()), order);
        QCOMPARE(model.currentItems()
                     ->data(model.currentItems()->index(0), ListItemsModel::NameRole)
                     .toString(),
                 order.left(1));
    }

    void undoRestoresAnItemAtItsPlace() {
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            model.addList(listOf("l", {{"a", false}, {"b", true}, {"c", false}}));
            model.deleteTaskWithUndo(1);
            QVERIFY(model.canUndo());
            model.undo();
            QVERIFY(!model.canUndo());
        }
        Run run(dir());
        GroceryListModel model(run.s.store);
        QCOMPARE(itemNames(*model.lists()[0]).join(QString()), QStringLiteral("abc"));
        QVERIFY(model.lists()[0]->items[1]->checked);
    }

    void undoRestoresTheCheckedItems() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addList(listOf("l", {{"a", true}, {"b", false}, {"c", true}, {"d", true}}));
        model.deleteCheckedWithUndo(0);
        QCOMPARE(itemNames(*model.lists()[0]).join(QString()), QStringLiteral("b"));
        model.undo();
        QCOMPARE(itemNames(*model.lists()[0]).join(QString()), QStringLiteral("abcd"));
        QCOMPARE(model.currentItems()->rowCount(), 4);
    }

    void undoRestoresADeletedListUnderItsKey() {
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            for (const char* n : {"a", "b", "c"}) model.addList(listOf(n, {{n, false}}));
            model.setCurrentListIndex(1);
            model.deleteCurrentListWithUndo();
            QCOMPARE(model.listNames().join(QString()), QStringLiteral("ac"));
            model.newList(QStringLiteral("d"));  // a new key after every old one
            model.undo();
            QCOMPARE(model.listNames().join(QString()), QStringLiteral("abcd"));
            QCOMPARE(model.currentListName(), QStringLiteral("b"));
        }
        Run run(dir());
        GroceryListModel model(run.s.store);
        QCOMPARE(model.listNames().join(QString()), QStringLiteral("abcd"));
        QCOMPARE(model.currentListIndex(), 1);
        QCOMPARE(itemNames(*model.lists()[1]), QStringList{QStringLiteral("b")});
    }

    void itemsModelFollowsTheCurrentList() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        QAbstractItemModelTester tester(model.currentItems(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.newList(QStringLiteral("x"));
        model.addTaskToCurrentList(QStringLiteral("jajka"), 10, int(UnitType::count));
        model.addList(listOf("y", {{"a", false}, {"b", false}}));
        auto* items = model.currentItems();
        QCOMPARE(items->rowCount(), 1);
        QCOMPARE(items->data(items->index(0), ListItemsModel::UnitLabelRole).toString(),
                 QStringLiteral("szt."));
        QCOMPARE(items->data(items->index(0), ListItemsModel::QuantityRole).toLongLong(), 10);
        model.changeListToIndex(1);
        QCOMPARE(items->rowCount(), 2);
        model.deleteTask(0, 1);
        QCOMPARE(items->rowCount(), 1);
    }

    void readFromRecipeThenAddList() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        pantrelo::Recipe recipe;
        recipe.title = "Naleśniki";
        recipe.products = {"2 jajka", "mąka"};
        const int at = model.addList(GroceryList::readFromRecipe(recipe));
        model.setCurrentListIndex(at);
        auto* items = model.currentItems();
        QCOMPARE(items->rowCount(), 2);
        QCOMPARE(items->data(items->index(0), ListItemsModel::NameRole).toString(),
                 QStringLiteral("2 jajka"));
        QCOMPARE(items->data(items->index(1), ListItemsModel::QuantityRole).toLongLong(), -1);
    }

    // Quantities as typed in the item dialog: decimal whole numbers within 64 bits only.
    void quantitiesAreReadWithoutWrapping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("one") << "1" << true << qint64(1);
        QTest::newRow("blanks around") << "  42 " << true << qint64(42);
        QTest::newRow("negative") << "-1" << true << qint64(-1);
        QTest::newRow("plus sign") << "+7" << true << qint64(7);
        QTest::newRow("leading zeros") << "007" << true << qint64(7);
        QTest::newRow("largest") << "9223372036854775807" << true
                                 << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << true
                                  << std::numeric_limits<qint64>::min();
        QTest::newRow("one beyond the largest") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("one beyond the smallest") << "-9223372036854775809" << false << qint64(0);
        QTest::newRow("far beyond") << "99999999999999999999999" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << false << qint64(0);
        QTest::newRow("decimal comma") << "1,5" << false << qint64(0);
        QTest::newRow("hexadecimal") << "0x10" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("blank inside") << "1 2" << false << qint64(0);
        QTest::newRow("sign alone") << "-" << false << qint64(0);
        QTest::newRow("blanks only") << "   " << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0663") << false << qint64(0);
    }
    void quantitiesAreReadWithoutWrapping() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        const auto read = GroceryListModel::readQuantity(text);
        QCOMPARE(read.has_value(), valid);
        if (valid) QCOMPARE(*read, value);

        // The text operations store exactly that number, or change nothing at all.
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addList(listOf("l", {{"a", true}}));
        QSignalSpy changed(&model, &GroceryListModel::changed);
        QCOMPARE(model.addTaskFromText(QStringLiteral("b"), text, int(UnitType::liters)), valid);
        QCOMPARE(model.replaceTaskFromText(0, QStringLiteral("a2"), text, int(UnitType::grams)),
                 valid);
        const auto& items = model.lists()[0]->items;
        QCOMPARE(items.size(), std::size_t(valid ? 2 : 1));
        QCOMPARE(changed.count(), valid ? 2 : 0);
        if (valid) {
            QCOMPARE(items[0]->quantity, value);
            QVERIFY(!items[0]->checked);
            QCOMPARE(items[1]->quantity, value);
            QCOMPARE(items[1]->unit, UnitType::liters);
            QCOMPARE(model.currentItems()
                         ->data(model.currentItems()->index(1), ListItemsModel::QuantityTextRole)
                         .toString(),
                     QString::number(value));
        } else {
            QCOMPARE(QString::fromStdString(items[0]->name), QStringLiteral("a"));
            QVERIFY(items[0]->checked);
        }
    }

    void replaceTaskFromTextRefusesAGoneItem() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addList(listOf("l", {{"a", false}}));
        QVERIFY(!model.replaceTaskFromText(1, QStringLiteral("x"), QStringLiteral("1"), 0));
        QVERIFY(!model.replaceTaskFromText(-1, QStringLiteral("x"), QStringLiteral("1"), 0));
        QCOMPARE(itemNames(*model.lists()[0]), QStringList{QStringLiteral("a")});
    }

    void listAsTextNamesEveryItem() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        auto list = listOf("Sobota", {{"żółty ser", false}, {"mleko", true}});
        list->items[1]->quantity = 9223372036854775807;
        list->items[1]->unit = UnitType::liters;
        model.addList(list);
        model.addList(listOf("Pusta", {}));
        QCOMPARE(
            model.listAsText(0),
            QStringLiteral("Sobota\n[ ] żółty ser – 1 szt.\n[x] mleko – 9223372036854775807 l\n"));
        QCOMPARE(model.listAsText(1), QStringLiteral("Pusta\n"));
        QCOMPARE(model.listAsText(2), QString());
    }

    // Products appended from a recipe land at the end of the current list and in the box;
    // "Cofnij" takes exactly them out again, even after the user ticked one.
    void appendWithUndo() {
        QStringList shown;
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            model.addList(listOf("Tydzień", {{"chleb", false}}));
            std::vector<GroceryListModel::ItemPtr> added;
            for (const char* n : {"mąka", "jajka"})
                added.push_back(std::make_shared<ListItem>(n, false, 2, UnitType::count));
            model.appendToCurrentListWithUndo(added);
            QCOMPARE(itemNames(*model.lists()[0]),
                     (QStringList{QStringLiteral("chleb"), QStringLiteral("mąka"),
                                  QStringLiteral("jajka")}));
            QCOMPARE(model.currentItems()->count(), 3);
            QVERIFY(model.canUndo());
            model.setTaskStatus(2, true);
            model.undo();
            QCOMPARE(itemNames(*model.lists()[0]), QStringList{QStringLiteral("chleb")});
            QCOMPARE(model.currentItems()->count(), 1);
            model.appendToCurrentListWithUndo(
                {std::make_shared<ListItem>("sól", false, 1, UnitType::grams)});
            shown = itemNames(*model.lists()[0]);
        }
        Run again(dir());
        GroceryListModel model(again.s.store);
        QCOMPARE(itemNames(*model.lists()[0]), shown);
    }

    // The PDF: a page per list, every item's name and amount in its text (read back with
    // poppler's pdftotext), and a clear reason when the file cannot be written.
    void pdfHasAPagePerListAndEveryItem() {
        auto sobota = listOf("Sobota", {{"żółty ser", false}, {"mleko", true}});
        sobota->items[1]->unit = UnitType::liters;
        auto pusta = listOf("Pusta", {});
        const QString path = dir() + QStringLiteral("/listy.pdf");
        QVERIFY(pantrelo::writeListsPdf({sobota.get(), pusta.get()}, path));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(!pdfinfo.isEmpty() && !pdftotext.isEmpty(), "poppler-utils is not installed");
        QProcess info;
        info.start(pdfinfo, {path});
        QVERIFY(info.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        QProcess text;
        text.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* expected : {"Sobota", "żółty ser", "mleko", "1 szt.", "Pusta"})
            QVERIFY2(
                content.contains(QString::fromUtf8(expected)),
                qPrintable(QString::fromUtf8(expected) + QStringLiteral(" not in: ") + content));
        QCOMPARE(content.count(QChar(u'\f')), 2);  // one form feed after each page

        QString error;
        QVERIFY(!pantrelo::writeListsPdf({sobota.get()},
                                         dir() + QStringLiteral("/no/such/dir/x.pdf"), &error));
        QVERIFY(error.startsWith(QStringLiteral("Nie można zapisać pliku")));

        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addList(sobota);
        QCOMPARE(model.saveListAsPdf(0, QUrl::fromLocalFile(dir() + QStringLiteral("/jedna.pdf"))),
                 QString());
        QVERIFY(QFileInfo(dir() + QStringLiteral("/jedna.pdf")).size() > 0);
        QVERIFY(!model.saveListAsPdf(1, QUrl::fromLocalFile(path)).isEmpty());
    }

    void disposeClosesBothBoxes() {
        Run run(dir());
        {
            GroceryListModel model(run.s.store);
            model.dispose();
        }
        QVERIFY(!run.s.store.isBoxOpen("groceryLists"));
        QVERIFY(!run.s.store.isBoxOpen("lastOpenedList"));
        QVERIFY(run.s.store.isBoxOpen("stores"));
    }

    // ---- products: reading recipe lines, joining rows, sections ----

    // A recipe added to a list: amounts read from the lines, products already on the list
    // (unticked) joined, the rest appended; "Cofnij" gives back exactly the list before.
    void recipeLinesJoinAndUndo() {
        std::vector<std::tuple<QString, qint64, UnitType, QString>> before;
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            auto list = std::make_shared<GroceryList>();
            list->name = "Tydzień";
            list->items = {std::make_shared<ListItem>("jajka", false, 2, UnitType::count),
                           std::make_shared<ListItem>("mąka", false, 500, UnitType::grams),
                           std::make_shared<ListItem>("mleko", true, 1, UnitType::liters),
                           std::make_shared<ListItem>("chleb", false, 1, UnitType::count)};
            model.addList(list);
            before = rowsOf(*model.lists()[0]);
            QAbstractItemModelTester tester(model.currentItems());
            const auto result = model.addIngredientsToCurrentList(
                {"3 jajka", "1 kg mąki", "2 szklanki mleka", "1 łyżeczka soli",
                 "600 g świeżych ogórków gruntowych", "", "1 cebula"});
            QCOMPARE(result.added, 6);
            QCOMPARE(result.joined, 2);
            QCOMPARE(model.lastAddMessage(),
                     QStringLiteral("Dodano 6 produktów, 2 połączono z listą"));
            const auto after = rowsOf(*model.lists()[0]);
            using Row = std::tuple<QString, qint64, UnitType, QString>;
            const std::vector<Row> expected = {
                {"jajka", 5, UnitType::count, ""},
                {"mąka", 1500, UnitType::grams, ""},
                {"mleko", 1, UnitType::liters, ""},
                {"chleb", 1, UnitType::count, ""},
                // A ticked row is bought already: the recipe's milk is a row of its own.
                {"mleka", -1, UnitType::count, "2 szklanki"},
                {"soli", -1, UnitType::count, "1 łyżeczka"},
                {"świeżych ogórków gruntowych", 600, UnitType::grams, ""},
                {"cebula", 1, UnitType::count, ""}};
            QCOMPARE(after, expected);
            QCOMPARE(model.currentItems()->count(), 8);
            // The row shows no figure where there is no amount.
            const int milk = model.currentItems()->rowOfItem(4);
            QCOMPARE(model.currentItems()
                         ->data(model.currentItems()->index(milk), ListItemsModel::HasAmountRole)
                         .toBool(),
                     false);
            QCOMPARE(model.currentItems()
                         ->data(model.currentItems()->index(milk), ListItemsModel::MeasureRole)
                         .toString(),
                     QStringLiteral("2 szklanki"));
            // Written, measures included.
            QCOMPARE(rowsOf(*run.lists().get(run.lists().keyAt(0))->record<GroceryList>()),
                     expected);
            QVERIFY(model.canUndo());
            model.undo();
            QCOMPARE(rowsOf(*model.lists()[0]), before);
            QCOMPARE(model.currentItems()->count(), 4);
        }
        Run again(dir());
        GroceryListModel model(again.s.store);
        QCOMPARE(rowsOf(*model.lists()[0]), before);
    }

    // By hand: the same product in another form joins its unticked row, with a message and
    // "Cofnij"; another unit, a ticked row or another product stays apart.
    void joiningByHand() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.newList(QStringLiteral("Zakupy"));
        QSignalSpy joined(&model, &GroceryListModel::joinedOnAdd);
        QVERIFY(model.addTaskFromText(QStringLiteral("jajka"), QStringLiteral("2"), 4));
        QVERIFY(model.addTaskFromText(QStringLiteral("jajek"), QStringLiteral("3"), 4));
        QCOMPARE(joined.count(), 1);
        QCOMPARE(joined.at(0).at(0).toString(),
                 QStringLiteral("Połączono z produktem „jajka” na liście"));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(1));
        QCOMPARE(model.lists()[0]->items[0]->quantity, 5);
        QVERIFY(model.addTaskFromText(QStringLiteral("jajko"), QStringLiteral("200"), 0));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(2));
        QVERIFY(model.addTaskFromText(QStringLiteral("mąka"), QStringLiteral("1"), 1));
        QVERIFY(model.addTaskFromText(QStringLiteral("mąki"), QStringLiteral("1000"), 0));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(3));
        QCOMPARE(model.lists()[0]->items[2]->quantity, 2);
        QCOMPARE(model.lists()[0]->items[2]->unit, UnitType::kilograms);
        model.undo();
        QCOMPARE(model.lists()[0]->items[2]->quantity, 1);
        QCOMPARE(model.lists()[0]->items[2]->unit, UnitType::kilograms);
        model.setTaskStatus(0, true);
        QVERIFY(model.addTaskFromText(QStringLiteral("jajka"), QStringLiteral("1"), 4));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(4));
    }

    void listFromRecipeLines() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.newList(QStringLiteral("Inna"));
        const int at = model.addListFromIngredients(
            QStringLiteral("Naleśniki"), {"2 jajka", "1 jajko", "0,5 l mleka", "szczypta soli"});
        QCOMPARE(at, 1);
        QCOMPARE(model.currentListIndex(), 1);
        using Row = std::tuple<QString, qint64, UnitType, QString>;
        QCOMPARE(rowsOf(*model.lists()[1]),
                 (std::vector<Row>{{"jajka", 3, UnitType::count, ""},
                                   {"mleka", 500, UnitType::milliliters, ""},
                                   {"soli", -1, UnitType::count, "szczypta"}}));
        QVERIFY(!model.canUndo());
    }

    // Editing a row without an amount: an empty amount keeps it without one, with its measure;
    // a typed amount replaces both.
    void editingARowWithoutAnAmount() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addListFromIngredients(QStringLiteral("Zupa"), {"szczypta soli", "pieprz"});
        using Row = std::tuple<QString, qint64, UnitType, QString>;
        QVERIFY(model.replaceTaskFromText(0, QStringLiteral("sól morska"), QString(), 4));
        QVERIFY(model.replaceTaskFromText(1, QStringLiteral("pieprz"), QStringLiteral("50"), 0));
        QCOMPARE(rowsOf(*model.lists()[0]),
                 (std::vector<Row>{{"sól morska", -1, UnitType::count, "szczypta"},
                                   {"pieprz", 50, UnitType::grams, ""}}));
        // A row with an amount refuses an empty one: for it the dialog sends 1.
        QVERIFY(!model.replaceTaskFromText(1, QStringLiteral("pieprz"), QString(), 0));
    }

    // Grouped, the rows follow the shop's walking order and, within a section, the list's;
    // ungrouped, exactly the list's order. Moves stay within a section.
    void groupedRows() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        QTRY_VERIFY(model.sectionMemory().loaded());
        model.addList(listOf("Sobota", {{"chleb", false},
                                        {"mleko", false},
                                        {"ziemniaki", false},
                                        {"szampon", true},
                                        {"jabłka", false},
                                        {"śrubki", false}}));
        auto* items = model.currentItems();
        QAbstractItemModelTester tester(items);
        QVERIFY(model.grouped());
        QCOMPARE(shownNames(*items),
                 QStringList({"ziemniaki", "jabłka", "chleb", "mleko", "szampon", "śrubki"}));
        QCOMPARE(items->data(items->index(0), ListItemsModel::SectionRole).toString(),
                 QStringLiteral("Warzywa i owoce"));
        QCOMPARE(items->itemIndexAt(0), 2);
        // Within the section only.
        QVERIFY(model.moveRow(1, -1));
        QCOMPARE(shownNames(*items),
                 QStringList({"jabłka", "ziemniaki", "chleb", "mleko", "szampon", "śrubki"}));
        QVERIFY(!model.moveRow(1, 1));
        QVERIFY(!model.moveRow(0, -1));
        model.setGrouped(false);
        QCOMPARE(shownNames(*items), itemNames(*model.lists()[0]));
        QCOMPARE(items->data(items->index(0), ListItemsModel::SectionRole).toString(), QString());
        model.setGrouped(true);
        // Sections reordered: Nabiał first.
        QVERIFY(model.moveSection(int(pantrelo::products::Section::Dairy), -1));
        model.moveSectionTo(int(pantrelo::products::Section::Dairy), 0);
        QVERIFY(!model.moveSection(int(pantrelo::products::Section::Dairy), -1));
        QCOMPARE(shownNames(*items),
                 QStringList({"mleko", "jabłka", "ziemniaki", "chleb", "szampon", "śrubki"}));
    }

    // "Przenieś do działu…" moves the item and every later one of that product, and both
    // the learned section and the order of sections outlive a restart.
    void rememberedSectionsAndOrderAfterRestart() {
        {
            Run run(dir());
            GroceryListModel model(run.s.store);
            QTRY_VERIFY(model.sectionMemory().loaded());
            model.addList(listOf("A", {{"papryka", false}, {"cukinia", false}}));
            auto* items = model.currentItems();
            QCOMPARE(shownNames(*items), QStringList({"papryka", "cukinia"}));
            model.moveItemToSection(0, int(pantrelo::products::Section::Spices));
            QCOMPARE(shownNames(*items), QStringList({"cukinia", "papryka"}));
            QCOMPARE(items->data(items->index(1), ListItemsModel::SectionRole).toString(),
                     QStringLiteral("Przyprawy i dodatki"));
            // Another form of the product, on another list, goes there too.
            model.addList(listOf("B", {{"papryki", false}}));
            model.changeListToIndex(1);
            QCOMPARE(items->data(items->index(0), ListItemsModel::SectionRole).toString(),
                     QStringLiteral("Przyprawy i dodatki"));
            model.moveSectionTo(int(pantrelo::products::Section::Spices), 0);
            model.setGrouped(false);
        }
        Run again(dir());
        GroceryListModel model(again.s.store);
        QTRY_VERIFY(model.sectionMemory().loaded());
        QVERIFY(!model.grouped());
        model.setGrouped(true);
        QCOMPARE(model.sections().first().toMap().value("name").toString(),
                 QStringLiteral("Przyprawy i dodatki"));
        QCOMPARE(model.sectionOfName("papryka"), pantrelo::products::Section::Spices);
        model.changeListToIndex(0);
        QCOMPARE(shownNames(*model.currentItems()), QStringList({"papryka", "cukinia"}));
    }

    void addedMessageCounts() {
        QCOMPARE(GroceryListModel::addedMessage(1, 1),
                 QStringLiteral("Dodano 1 produkt, 1 połączono z listą"));
        QCOMPARE(GroceryListModel::addedMessage(3, 2),
                 QStringLiteral("Dodano 3 produkty, 2 połączono z listą"));
        QCOMPARE(GroceryListModel::addedMessage(12, 5),
                 QStringLiteral("Dodano 12 produktów, 5 połączono z listą"));
        QCOMPARE(GroceryListModel::addedMessage(22, 1),
                 QStringLiteral("Dodano 22 produkty, 1 połączono z listą"));
    }

private:
    static std::vector<std::tuple<QString, qint64, UnitType, QString>> rowsOf(
        const GroceryList& list) {
        std::vector<std::tuple<QString, qint64, UnitType, QString>> out;
        for (const auto& item : list.items)
            out.emplace_back(QString::fromStdString(item->name), item->quantity, item->unit,
                             QString::fromStdString(item->measure));
        return out;
    }
    static QStringList shownNames(const ListItemsModel& items) {
        QStringList out;
        for (int r = 0; r < items.rowCount(); ++r)
            out << items.data(items.index(r), ListItemsModel::NameRole).toString();
        return out;
    }

    [[nodiscard]] QString dir() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(ListsModelTest)
#include "tst_lists_model.moc"
