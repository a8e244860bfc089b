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

using namespace pantrelo;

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

// What a view knows of the rows: only what the model's signals told it, each role fetched
// when a signal says it changed.
struct MirrorRow {
    QString name;
    int itemIndex = -1, sectionId = -1;
    bool sectionStart = false;
};

struct ViewMirror {
    using Row = MirrorRow;
    explicit ViewMirror(ListItemsModel& m) : model(m) {
        fetchAll();
        QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { fetchAll(); });
        // After a layout change a view reads every row again into the delegates it has.
        QObject::connect(&m, &QAbstractItemModel::layoutChanged, [this] { fetchAll(); });
        QObject::connect(&m, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             for (int r = first; r <= last; ++r)
                                 rows.insert(rows.begin() + r, fetch(r, {}));
                         });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             rows.erase(rows.begin() + first, rows.begin() + last + 1);
                         });
        QObject::connect(
            &m, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                std::vector<Row> moved(rows.begin() + first, rows.begin() + last + 1);
                rows.erase(rows.begin() + first, rows.begin() + last + 1);
                const int at = to > last ? to - (last - first + 1) : to;
                rows.insert(rows.begin() + at, moved.begin(), moved.end());
            });
        QObject::connect(
            &m, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                for (int r = from.row(); r <= to.row(); ++r)
                    rows[std::size_t(r)] = fetch(r, roles, rows[std::size_t(r)]);
            });
    }
    Row fetch(int r, const QList<int>& roles, Row row = Row()) const {
        const QModelIndex at = model.index(r);
        const auto wanted = [&](int role) { return roles.isEmpty() || roles.contains(role); };
        if (wanted(ListItemsModel::NameRole))
            row.name = model.data(at, ListItemsModel::NameRole).toString();
        if (wanted(ListItemsModel::ItemIndexRole))
            row.itemIndex = model.data(at, ListItemsModel::ItemIndexRole).toInt();
        if (wanted(ListItemsModel::SectionIdRole))
            row.sectionId = model.data(at, ListItemsModel::SectionIdRole).toInt();
        if (wanted(ListItemsModel::SectionStartRole))
            row.sectionStart = model.data(at, ListItemsModel::SectionStartRole).toBool();
        return row;
    }
    void fetchAll() {
        rows.clear();
        for (int r = 0; r < model.rowCount(); ++r) rows.push_back(fetch(r, {}));
    }
    // "name#index@section*" per row, * for a section's first row.
    [[nodiscard]] static QString describe(const Row& row) {
        return QStringLiteral("%1#%2@%3%4")
            .arg(row.name)
            .arg(row.itemIndex)
            .arg(row.sectionId)
            .arg(row.sectionStart ? QStringLiteral("*") : QString());
    }
    [[nodiscard]] QStringList told() const {
        QStringList out;
        for (const Row& row : rows) out << describe(row);
        return out;
    }
    ListItemsModel& model;
    std::vector<Row> rows;
};

// The rows as grouping the current list afresh gives them.
QStringList freshRows(const GroceryListModel& model) {
    const auto list = model.currentList();
    if (!list) return {};
    std::vector<int> position(pantrelo::products::kSectionCount, 0);
    const QVariantList sections = model.sections();
    for (int p = 0; p < sections.size(); ++p)
        position[std::size_t(sections[p].toMap().value(QStringLiteral("id")).toInt())] = p;
    std::vector<ViewMirror::Row> rows;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const auto& name = list->items[i]->name;
        const int section = model.grouped() ? int(model.sectionOfName(name)) : -1;
        rows.push_back({QString::fromStdString(name), int(i), section, false});
    }
    if (model.grouped())
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            return position[std::size_t(a.sectionId)] < position[std::size_t(b.sectionId)];
        });
    QStringList out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].sectionStart =
            rows[r].sectionId >= 0 && (r == 0 || rows[r - 1].sectionId != rows[r].sectionId);
        out << ViewMirror::describe(rows[r]);
    }
    return out;
}

// A script of steps for applyStep, apart by spaces.
QStringList stepsOf(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One step of a script of changes to the current list: "+name" adds, "-i" deletes, "mi>j"
// moves, "ri=name" replaces, "ti" ticks or unticks, "L" adds recipe lines, "di" deletes with
// undo, "u" undoes, "si^"/"siv" moves the i-th section up or down, "Si=s" moves an item to
// section s, "g" turns grouping over, "ci" makes list i current. False for an unknown step.
bool applyStep(GroceryListModel& model, const QString& step) {
    const QString arg = step.mid(1);
    const int n = arg.section(QRegularExpression(QStringLiteral("[>=^v]")), 0, 0).toInt();
    switch (step[0].toLatin1()) {
        case '+':
            model.addItemToCurrentList(arg, 1, int(UnitType::count));
            return true;
        case '-':
            model.deleteItem(n, model.currentListIndex());
            return true;
        case 'm':
            model.moveItem(n, arg.section(QLatin1Char('>'), 1).toInt());
            return true;
        case 'r':
            return model.replaceItem(n, arg.section(QLatin1Char('='), 1), 1, int(UnitType::count));
        case 't':
            model.setItemChecked(n, !model.itemChecked(n));
            return true;
        case 'L':
            model.addLinesToCurrentList({"2 jajka", "1 l mleka", "cebula"});
            return true;
        case 'd':
            model.deleteItemWithUndo(n);
            return true;
        case 'u':
            model.listUndo().undo();
            return true;
        case 's':
            model.moveSection(model.sections()[n].toMap().value(QStringLiteral("id")).toInt(),
                              arg.endsWith(QLatin1Char('^')) ? -1 : 1);
            return true;
        case 'S':
            model.moveItemToSection(n, arg.section(QLatin1Char('='), 1).toInt());
            return true;
        case 'g':
            model.setGrouped(!model.grouped());
            return true;
        case 'c':
            model.changeListToIndex(n);
            return true;
        default:
            return false;
    }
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
        QVERIFY(!model.currentList());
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

        model.addItemToCurrentList(QStringLiteral("mleko"), 1, int(UnitType::liters));
        expectNotified(1, "addItemToCurrentList");
        model.setItemChecked(0, true);
        expectNotified(1, "setItemChecked");
        QVERIFY(model.itemChecked(0));
        model.deleteItem(0, 1);
        expectNotified(1, "deleteItem");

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
                model.addItemToCurrentList(QString::fromUtf8(n), 2, int(UnitType::grams));
            model.setItemChecked(1, true);
            model.moveItem(0, 3);  // the first below the third
            QVERIFY(model.replaceItem(0, QStringLiteral("drugi*"), -3, int(UnitType::kilograms)));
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

    void moveItemUsesGaps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        QTest::newRow("first below third") << 0 << 3 << "bca";
        QTest::newRow("last to top") << 2 << 0 << "cab";
        QTest::newRow("into its own gap") << 1 << 1 << "abc";
        QTest::newRow("into the gap after it") << 1 << 2 << "abc";
    }
    void moveItemUsesGaps() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        Run run(dir());
        GroceryListModel model(run.s.store);
        QAbstractItemModelTester tester(model.currentItems(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addList(listOf("l", {{"a", false}, {"b", false}, {"c", false}}));
        QSignalSpy changed(&model, &GroceryListModel::changed);
        model.moveItem(from, to);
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
            model.deleteItemWithUndo(1);
            QVERIFY(model.listUndo().canUndo());
            model.listUndo().undo();
            QVERIFY(!model.listUndo().canUndo());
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
        model.listUndo().undo();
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
            model.listUndo().undo();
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
        model.addItemToCurrentList(QStringLiteral("jajka"), 10, int(UnitType::count));
        model.addList(listOf("y", {{"a", false}, {"b", false}}));
        auto* items = model.currentItems();
        QCOMPARE(items->rowCount(), 1);
        QCOMPARE(items->data(items->index(0), ListItemsModel::UnitLabelRole).toString(),
                 QStringLiteral("szt."));
        QCOMPARE(items->data(items->index(0), ListItemsModel::QuantityRole).toLongLong(), 10);
        model.changeListToIndex(1);
        QCOMPARE(items->rowCount(), 2);
        model.deleteItem(0, 1);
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
        QCOMPARE(model.addItemFromText(QStringLiteral("b"), text, int(UnitType::liters)), valid);
        QCOMPARE(model.replaceItemFromText(0, QStringLiteral("a2"), text, int(UnitType::grams)),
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

    void replaceItemFromTextRefusesAGoneItem() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addList(listOf("l", {{"a", false}}));
        QVERIFY(!model.replaceItemFromText(1, QStringLiteral("x"), QStringLiteral("1"), 0));
        QVERIFY(!model.replaceItemFromText(-1, QStringLiteral("x"), QStringLiteral("1"), 0));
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
            model.listExport().listAsText(0),
            QStringLiteral("Sobota\n[ ] żółty ser – 1 szt.\n[x] mleko – 9223372036854775807 l\n"));
        QCOMPARE(model.listExport().listAsText(1), QStringLiteral("Pusta\n"));
        QCOMPARE(model.listExport().listAsText(2), QString());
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
            QVERIFY(model.listUndo().canUndo());
            model.setItemChecked(2, true);
            model.listUndo().undo();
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
        QCOMPARE(model.listExport().saveListAsPdf(
                     0, QUrl::fromLocalFile(dir() + QStringLiteral("/jedna.pdf"))),
                 QString());
        QVERIFY(QFileInfo(dir() + QStringLiteral("/jedna.pdf")).size() > 0);
        QVERIFY(!model.listExport().saveListAsPdf(1, QUrl::fromLocalFile(path)).isEmpty());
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
            QVERIFY(model.listUndo().canUndo());
            model.listUndo().undo();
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
        QVERIFY(model.addItemFromText(QStringLiteral("jajka"), QStringLiteral("2"), 4));
        QVERIFY(model.addItemFromText(QStringLiteral("jajek"), QStringLiteral("3"), 4));
        QCOMPARE(joined.count(), 1);
        QCOMPARE(joined.at(0).at(0).toString(),
                 QStringLiteral("Połączono z produktem „jajka” na liście"));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(1));
        QCOMPARE(model.lists()[0]->items[0]->quantity, 5);
        QVERIFY(model.addItemFromText(QStringLiteral("jajko"), QStringLiteral("200"), 0));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(2));
        QVERIFY(model.addItemFromText(QStringLiteral("mąka"), QStringLiteral("1"), 1));
        QVERIFY(model.addItemFromText(QStringLiteral("mąki"), QStringLiteral("1000"), 0));
        QCOMPARE(model.lists()[0]->items.size(), std::size_t(3));
        QCOMPARE(model.lists()[0]->items[2]->quantity, 2);
        QCOMPARE(model.lists()[0]->items[2]->unit, UnitType::kilograms);
        model.listUndo().undo();
        QCOMPARE(model.lists()[0]->items[2]->quantity, 1);
        QCOMPARE(model.lists()[0]->items[2]->unit, UnitType::kilograms);
        model.setItemChecked(0, true);
        QVERIFY(model.addItemFromText(QStringLiteral("jajka"), QStringLiteral("1"), 4));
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
        QVERIFY(!model.listUndo().canUndo());
    }

    // Editing a row without an amount: an empty amount keeps it without one, with its measure;
    // a typed amount replaces both.
    void editingARowWithoutAnAmount() {
        Run run(dir());
        GroceryListModel model(run.s.store);
        model.addListFromIngredients(QStringLiteral("Zupa"), {"szczypta soli", "pieprz"});
        using Row = std::tuple<QString, qint64, UnitType, QString>;
        QVERIFY(model.replaceItemFromText(0, QStringLiteral("sól morska"), QString(), 4));
        QVERIFY(model.replaceItemFromText(1, QStringLiteral("pieprz"), QStringLiteral("50"), 0));
        QCOMPARE(rowsOf(*model.lists()[0]),
                 (std::vector<Row>{{"sól morska", -1, UnitType::count, "szczypta"},
                                   {"pieprz", 50, UnitType::grams, ""}}));
        // A row with an amount refuses an empty one: for it the dialog sends 1.
        QVERIFY(!model.replaceItemFromText(1, QStringLiteral("pieprz"), QString(), 0));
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

    // Whatever the change, the rows are those that grouping the list afresh gives, and a
    // view that follows only the signals shows the same: no change goes untold.
    void rowsFollowEveryChange_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("adds into sections")
            << stepsOf("+mleko +chleb +jabłka +ser +gruszki +śrubki");
        QTest::newRow("moves across sections") << stepsOf("m0>6 m5>0 m2>4 m3>3 m1>2");
        QTest::newRow("moves ungrouped") << stepsOf("g m0>6 m4>1 m2>3 m3>2 g m5>0 m0>3");
        QTest::newRow("deletes") << stepsOf("-0 -3 +mleko -5 -0");
        QTest::newRow("edits") << stepsOf("r0=szampon r4=jajka r2=chleb t1 t1");
        QTest::newRow("joins and undo") << stepsOf("+mleko +mleko t0 +ziemniaki L u L");
        QTest::newRow("section order and learned") << stepsOf("s3^ s0v S0=12 +ziemniaki g +kawa g");
        QTest::newRow("delete with undo") << stepsOf("d2 u d0 +chleb u");
    }
    void rowsFollowEveryChange() {
        QFETCH(QStringList, steps);
        Run run(dir());
        GroceryListModel model(run.s.store);
        QTRY_VERIFY(model.sectionMemory().loaded());
        model.addList(listOf("Sobota", {{"ziemniaki", false},
                                        {"mleko", false},
                                        {"chleb", false},
                                        {"szampon", true},
                                        {"jabłka", false},
                                        {"masło", false}}));
        auto* items = model.currentItems();
        QAbstractItemModelTester tester(items,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        ViewMirror view(*items);
        for (const QString& step : steps) {
            QVERIFY2(applyStep(model, step), qPrintable(step));
            QCOMPARE(view.told(), freshRows(model));
            for (int i = 0; i < items->rowCount(); ++i)
                QCOMPARE(items->rowOfItem(items->itemIndexAt(i)), i);
        }
    }

    // Grouping on or off (as when the word forms arrive) keeps the rows a view holds: one
    // layout change each, no reset, and an index held on a row follows its item.
    void regroupingKeepsTheRows_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("grouping off") << stepsOf("g");
        QTest::newRow("grouping off and on") << stepsOf("g g");
        QTest::newRow("learned section between") << stepsOf("g S1=0 g");
    }
    void regroupingKeepsTheRows() {
        QFETCH(QStringList, steps);
        Run run(dir());
        GroceryListModel model(run.s.store);
        QTRY_VERIFY(model.sectionMemory().loaded());
        model.addList(listOf("Sobota", {{"szampon", false},
                                        {"mleko", false},
                                        {"ziemniaki", false},
                                        {"chleb", true},
                                        {"jabłka", false}}));
        auto* items = model.currentItems();
        QAbstractItemModelTester tester(items,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        ViewMirror view(*items);
        const int milk = items->rowOfItem(1);
        QPersistentModelIndex held(items->index(milk));
        QSignalSpy resets(items, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(items, &QAbstractItemModel::layoutChanged);
        for (const QString& step : steps) QVERIFY2(applyStep(model, step), qPrintable(step));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(layouts.count(), int(steps.count(QStringLiteral("g"))));
        QCOMPARE(view.told(), freshRows(model));
        QCOMPARE(held.row(), items->rowOfItem(1));
        QCOMPARE(held.data(ListItemsModel::NameRole).toString(), QStringLiteral("mleko"));
    }

    // A product added joins the first unticked row of it that is on the list now, whatever
    // happened to the rows before: never a row deleted or replaced, nor one of another list.
    void joiningFollowsTheRows_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("list");
        // Each list as "name quantity, …", the two lists apart by " | ".
        QTest::newRow("joins") << stepsOf("+mleko +chleb") << "mleko 2, chleb 2 | mleko 1";
        QTest::newRow("deleted row") << stepsOf("-0 +mleko") << "chleb 1, mleko 1 | mleko 1";
        QTest::newRow("replaced row")
            << stepsOf("r0=ser +mleko +ser") << "ser 2, chleb 1, mleko 1 | mleko 1";
        QTest::newRow("ticked row")
            << stepsOf("t0 +mleko t0 +mleko") << "mleko 2, chleb 1, mleko 1 | mleko 1";
        QTest::newRow("moved rows")
            << stepsOf("t0 +mleko m2>0 t1 +mleko") << "mleko 2, mleko 1, chleb 1 | mleko 1";
        // The deletion comes back beside the row added meanwhile, and is the one joined.
        QTest::newRow("undone deletion")
            << stepsOf("d0 +mleko u +mleko") << "mleko 2, chleb 1, mleko 1 | mleko 1";
        QTest::newRow("restored row") << stepsOf("d1 u +chleb") << "mleko 1, chleb 2 | mleko 1";
        QTest::newRow("other list")
            << stepsOf("c1 +mleko c0 +mleko") << "mleko 2, chleb 1 | mleko 2";
        // Litres and pieces stay apart; a joined row deleted takes no more.
        QTest::newRow("recipe then by hand")
            << stepsOf("L +jajko -2 +jajko")
            << "mleko 1, chleb 1, mleka 1, cebula -1, jajko 1 | mleko 1";
    }
    void joiningFollowsTheRows() {
        QFETCH(QStringList, steps);
        QFETCH(QString, list);
        Run run(dir());
        GroceryListModel model(run.s.store);
        QTRY_VERIFY(model.sectionMemory().loaded());
        model.addList(listOf("Sobota", {{"mleko", false}, {"chleb", false}}));
        model.addList(listOf("Niedziela", {{"mleko", false}}));
        for (const QString& step : steps) QVERIFY2(applyStep(model, step), qPrintable(step));
        QStringList lists;
        for (const auto& each : model.lists()) {
            QStringList rows;
            for (const auto& item : each->items)
                rows << QStringLiteral("%1 %2")
                            .arg(QString::fromStdString(item->name))
                            .arg(item->quantity);
            lists << rows.join(QStringLiteral(", "));
        }
        QCOMPARE(lists.join(QStringLiteral(" | ")), list);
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
