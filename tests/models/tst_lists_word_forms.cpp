// A start with the word-form cache: a list of products seen before is grouped in the rows'
// very first state, before the dictionary is loaded, and a product the cache lacks still
// gets the dictionary's section; new answers reach the cache file a moment later, and a
// write that fails is logged and changes nothing. A process of its own: the shared catalog
// is made once per process.
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/word_form_cache.h"
#include "list/lists_model.h"
#include "products/catalog.h"
#include "products/word_forms.h"
#include "test_support.h"

using namespace pantrelo;
using products::Catalog;
using products::DictionaryIdentity;
using products::Stemmer;

namespace {

std::string dictionaryFile(const std::string& extension) {
    const char* dir = std::getenv("PANTRELO_HUNSPELL_DIR");
    return std::string(dir && *dir ? dir : "/usr/share/hunspell") + "/pl_PL." + extension;
}

// Products of a list from the runs before, in the list's order.
const char* const kSeen[] = {"śrubki",  "jajek",   "mleka",  "ziemniaków",
                             "chleb",   "szampon", "jabłka", "piersi z kurczaka",
                             "pomidory"};
// Words the dictionary changes and the cache was never told (nor the exceptions).
const char* const kNew[] = {"truskawkami", "winogronami"};

// The boxes of one start in `dir`.
struct Run {
    explicit Run(const QString& dir) : s(dir) {
        registerAdapters(s.store);
        await(openStartupBoxes(s.store));
    }
    EventLoopStore s;
};

}  // namespace

class ListsWordFormsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dictionary = DictionaryIdentity::of(dictionaryFile("aff"), dictionaryFile("dic"));
        if (!m_dictionary) QSKIP("hunspell-pl is not installed");
        // As before the window's first frame: the dictionary is not loaded meanwhile.
        Catalog::holdPreload();
    }
    void cleanupTestCase() { Catalog::releasePreload(); }

    void aWarmCacheGroupsTheRowsAtOnce() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString cachePath = dir.path() + QStringLiteral("/cache/word-forms");
        // What the dictionary gives, from a catalog of its own, whose answers a run before
        // this one left in the cache.
        const Catalog cold(std::make_unique<Stemmer>(dictionaryFile("aff"), dictionaryFile("dic")));
        for (const char* name : kSeen) (void)cold.productKey(name);
        std::string error;
        QVERIFY2(products::writeWordFormCache(cachePath.toStdString(), *m_dictionary,
                                              cold.stemmer().answers(), &error),
                 error.c_str());
        const auto sectionOf = [&cold](const QString& name) {
            return int(cold.sectionOf(cold.productKey(name.toStdString())));
        };
        {
            Run run(dir.path());
            auto list = std::make_shared<GroceryList>();
            list->name = "Sobota";
            for (const char* name : kSeen)
                list->items.push_back(std::make_shared<ListItem>(name, false, 1, UnitType::count));
            await(run.s.store.box<GroceryList>("groceryLists").put(varn::Key(1), list));
        }

        auto cache = std::make_unique<WordFormCache>(cachePath);
        Run run(dir.path());
        GroceryListModel model(run.s.store);
        auto* items = model.currentItems();
        // The rows as the first frame shows them: grouped, each in the dictionary's section.
        QCOMPARE(items->rowCount(), int(std::size(kSeen)));
        QVERIFY(model.grouped());
        QVERIFY(Catalog::sharedReady());
        QVERIFY(!Catalog::shared().stemmer().loaded());
        QStringList told, expected;
        int previous = -1;
        for (int row = 0; row < items->rowCount(); ++row) {
            const QString name =
                items->data(items->index(row), ListItemsModel::NameRole).toString();
            const int section = items->sectionIdAt(row);
            told << QStringLiteral("%1@%2").arg(name).arg(section);
            expected << QStringLiteral("%1@%2").arg(name).arg(sectionOf(name));
            QVERIFY2(section >= 0, qPrintable(name));
            const int position = model.sectionMemory().positionOf(products::Section(section));
            QVERIFY2(position >= previous, qPrintable(told.join(' ')));
            previous = position;
        }
        QCOMPARE(told, expected);
        QVERIFY(told.contains(QStringLiteral("śrubki@%1").arg(int(products::Section::Other))));
        QVERIFY(!Catalog::shared().stemmer().loaded());

        // A product the cache lacks waits for the dictionary rather than taking a wrong key.
        const std::string newWord = kNew[0];
        QVERIFY(!cold.stemmer().answers().count(newWord));
        QVERIFY(model.addItemFromText(QString::fromStdString(newWord), QStringLiteral("1"), 0));
        QVERIFY(Catalog::shared().stemmer().loaded());
        const int row = items->rowOfItem(int(std::size(kSeen)));
        QCOMPARE(items->sectionIdAt(row), sectionOf(QString::fromStdString(newWord)));
        QVERIFY(items->sectionIdAt(row) != int(products::Section::Other));
        // Written a moment later, with what was there.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto read =
                    products::readWordFormCache(cachePath.toStdString(), *m_dictionary);
                // Hunspell's answers only: "jajek" is the exceptions' own.
                return read && read->count(newWord) && read->count("chleb") &&
                       read->count("szampon") && !read->count("jajek");
            }(),
            10000);

        cache.reset();  // nothing new: no write as it closes

        // A cache that cannot be written: logged, and the file as it was.
        setContent(dir.path() + QStringLiteral("/plain"), "a file, not a folder");
        QVERIFY(model.addItemFromText(QString::fromUtf8(kNew[1]), QStringLiteral("1"), 0));
        {
            WordFormCache unwritable(dir.path() + QStringLiteral("/plain/word-forms"));
            const QRegularExpression warning(QStringLiteral("^word-form cache not written: "));
            QTest::ignoreMessage(QtWarningMsg, warning);
            QVERIFY(!unwritable.save());
            QTest::ignoreMessage(QtWarningMsg, warning);  // closing tries once more
        }
        const auto kept = products::readWordFormCache(cachePath.toStdString(), *m_dictionary);
        QVERIFY(kept && kept->count(newWord) && !kept->count(kNew[1]));
    }

private:
    static void setContent(const QString& path, const QByteArray& content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    std::optional<DictionaryIdentity> m_dictionary;
};

QTEST_MAIN(ListsWordFormsTest)
#include "tst_lists_word_forms.moc"
