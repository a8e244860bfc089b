// `pantrelo --import-recipe SOURCE`, run as the built binary in a temporary home: a saved
// page and an address of the fake recipe site become own recipes that the recipe book shows
// after a restart; pages without a recipe, failed fetches and held data are refused with
// the reason; the help lists every command-line option.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "../models/run_pantrelo.h"
#include "../models/test_support.h"
#include "core/save_status.h"
#include "fake_recipe_site.h"
#include "recipes/recipes_model.h"
#include "records/recipe_record.h"

using namespace pantrelo;

namespace {

const QString kPages = QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fixtures/recipe_pages/");

// The own recipes as the recipe book reads them on the next start.
std::vector<std::shared_ptr<pantrelo::Recipe>> ownRecipes(const QString& documents) {
    EventLoopStore s(documents);
    registerAdapters(s.store);
    SaveStatus saves(nullptr);
    std::vector<std::shared_ptr<pantrelo::Recipe>> out;
    {
        RecipesModel book(s.store, &saves);
        if (!QTest::qWaitFor([&] { return !book.isLoading(); }, 10000))
            qFatal("the recipe book did not load");
        for (const auto& recipe : book.customRecipes())
            out.push_back(std::make_shared<pantrelo::Recipe>(*recipe));
    }
    return out;
}

}  // namespace

class RecipeImportCliTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        m_documents = m_root->path() + "/Documents";
        QDir().mkpath(m_documents);
    }

    void aSavedPageBecomesAnOwnRecipe() {
        const Run run = runPantrelo(m_root->path(), {"--import-recipe", kPages + "mizeria.html"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QString("dodano przepis „Mizeria” (7 składników, 5 kroków)\n"));

        const auto recipes = ownRecipes(m_documents);
        QCOMPARE(recipes.size(), std::size_t(1));
        const pantrelo::Recipe& r = *recipes[0];
        QCOMPARE(r.id, std::int64_t(2137069));
        QCOMPARE(QString::fromStdString(r.title), QString("Mizeria"));
        QCOMPARE(r.products.size(), std::size_t(7));
        QCOMPARE(QString::fromStdString(r.products[2]), QString("200 g śmietany 18%"));
        QCOMPARE(r.steps.size(), std::size_t(1));
        const QString text = QString::fromStdString(r.steps[0]);
        QVERIFY2(text.startsWith("1. Ogórki umyj i pokrój w cienkie plasterki.\n\n2. Posól"),
                 qPrintable(text));
        // A saved page names the recipe's own address when it gives one.
        QVERIFY2(text.endsWith("\n\nŹródło: https://przepisy.example/mizeria"), qPrintable(text));
        QCOMPARE(r.categoryTexts(), (std::vector<std::string>{"Sałatki", "Dodatki"}));
        QVERIFY(r.isCustom);
    }

    void anAddressTwiceMakesTwoRecipes() {
        FakeRecipeSite site;
        QVERIFY(site.running());
        const QString address = site.url("/pages/latin2.html");
        for (int i = 0; i < 2; ++i) {
            const Run run = runPantrelo(m_root->path(), {"--import-recipe", address});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(run.out, QString("dodano przepis „Gołąbki z kaszą” (3 składniki, 3 kroki)\n"));
        }
        const auto recipes = ownRecipes(m_documents);
        QCOMPARE(recipes.size(), std::size_t(2));
        QVERIFY(recipes[0]->id != recipes[1]->id);
        for (const auto& r : recipes) {
            QCOMPARE(QString::fromStdString(r->products[2]), QString("źdźbło szczypiorku"));
            QVERIFY(QString::fromStdString(r->steps[0]).endsWith("Źródło: " + address));
        }
        const QJsonObject headers = site.requests().last().toObject()["headers"].toObject();
        QVERIFY(headers["User-Agent"].toString().startsWith("Pantrelo/"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("source");  // "SITE" stands for the fake site's address
        QTest::addColumn<QString>("reason");
        QTest::newRow("no recipe") << kPages + "no_recipe.html"
                                   << "Na tej stronie nie znaleziono przepisu.";
        QTest::newRow("broken JSON-LD") << kPages + "content_attribute_broken.html"
                                        << "Na tej stronie nie znaleziono przepisu.";
        QTest::newRow("missing page") << "SITE/pages/nie-ma.html"
                                      << "błąd 404";
        QTest::newRow("too large") << "SITE/huge"
                                   << "za duża";
        QTest::newRow("nobody answers") << "http://127.0.0.1:1/"
                                        << "odmówił połączenia";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/a.html"
                                      << "http://";
        QTest::newRow("no such file") << "/nie/ma/pliku.html"
                                      << "Nie ma takiego pliku";
    }
    void refusals() {
        QFETCH(QString, source);
        QFETCH(QString, reason);
        FakeRecipeSite site;
        source.replace("SITE", site.url(""));
        const Run run = runPantrelo(m_root->path(), {"--import-recipe", source});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(ownRecipes(m_documents).empty());
    }

    void refusedWhilePantreloHasTheDataOpen() {
        {
            // Pantrelo holds its start-up boxes from start to end.
            EventLoopStore running(m_documents);
            registerAdapters(running.store);
            waitForFuture(openStartupBoxes(running.store));
            const Run run =
                runPantrelo(m_root->path(), {"--import-recipe", kPages + "mizeria.html"});
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains("otwarte w innym programie"), qPrintable(run.err));
        }
        QVERIFY(ownRecipes(m_documents).empty());
    }

    void usage() {
        const Run run = runPantrelo(m_root->path(), {"--import-recipe"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("--import-recipe PLIK|ADRES"));
    }

    void helpListsEveryOption() {
        const Run run = runPantrelo(m_root->path(), {"--help"});
        QCOMPARE(run.exitCode, 0);
        for (const char* option : {"--import-recipe <plik|adres>", "--export <plik>",
                                   "--import <plik>", "--screenshot <plik>", "--help"})
            QVERIFY2(run.out.contains(option), qPrintable(run.out));
        QVERIFY(run.out.contains("Dodaje do własnych przepisów przepis ze strony"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_documents;
};

QTEST_GUILESS_MAIN(RecipeImportCliTest)
#include "tst_recipe_import_cli.moc"
