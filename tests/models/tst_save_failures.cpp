// Failed box writes as a user meets them: every model keeps what the screen shows, the user is
// told once in plain Polish, the box never gets a value under another key, the state is
// written again when the fault clears, and a restart shows exactly what the screen showed.
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "core/message_host_key.h"
#include "core/save_status.h"
#include "core/save_texts.h"
#include "list/lists_model.h"
#include "map/position/chosen_place_model.h"
#include "map/stores/favorite_stores_model.h"
#include "platform/platform_brightness.h"
#include "recipes/recipes_model.h"
#include "settings/settings_model.h"
#include "support/fault_env.h"
#include "test_support.h"

using namespace pantrelo;

using varn::IoCondition;
using varn::faults::FaultEnv;
using varn::faults::FsOp;

namespace {

// Stands in for the root's message strip: records what was shown.
class RecordingHost : public QObject {
    Q_OBJECT

public:
    QStringList shown;
    Q_INVOKABLE void show(const QVariant& text, const QVariant&, const QVariant&) {
        shown << text.toString();
    }
    Q_INVOKABLE void hide() {}

signals:
    void actionTriggered();
};

// The application's store, status and message strip over a file system that fails on demand.
struct App {
    explicit App(const QString& home) {
        const auto failure = startBoxStore(store, home);
        if (failure) qFatal("start failed: %s", qPrintable(failure->consoleText()));
        key.setHost(&host);
        status.setMessageHost(&key);
        store.setUnobservedFailureHandler([this](const std::string& box, std::exception_ptr error) {
            status.reportFailure(box, std::move(error));
        });
    }
    ~App() {
        waitForFuture(store.close());
        store.setUnobservedFailureHandler(nullptr);
    }

    [[nodiscard]] int failureMessages() const {
        int n = 0;
        for (const QString& text : host.shown)
            if (text.startsWith(QStringLiteral("Nie udało się zapisać zmian"))) ++n;
        return n;
    }

    QObject context;
    QtExecutor executor{&context};
    std::shared_ptr<FaultEnv> env = std::make_shared<FaultEnv>();
    varn::BoxStore store{executor, env};
    RecordingHost host;
    MessageHostKey key{nullptr};
    SaveStatus status{nullptr};
};

// Lets every queued file task and its completions run.
void drain() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString listsText(const GroceryListModel& model) {
    QStringList out;
    for (const auto& list : model.lists()) {
        QStringList items;
        for (const auto& item : list->items)
            items << QString::fromStdString(item->name) + QLatin1Char('x') +
                         QString::number(item->quantity) +
                         (item->checked ? QStringLiteral("+") : QString());
        out << QString::fromStdString(list->name) + QLatin1Char(':') + items.join(u',');
    }
    return out.join(u'|') + QStringLiteral(" @") + QString::number(model.currentListIndex());
}

const char* kBook =
    R"([{"id": 1, "title": "Zupa", "products": ["1 l bulionu"], "categories": ["Zupy"]},
  {"id": 2, "title": "Sernik", "products": ["1 kg twarogu"], "categories": ["Ciasta"]}])";

QString recipesText(const RecipesModel& model) {
    QStringList out;
    for (const auto& recipe : model.customRecipes())
        out << QString::number(recipe->id) + QLatin1Char('=') +
                   QString::fromStdString(recipe->title);
    QStringList favorites;
    for (const auto& recipe : model.recipes())
        if (recipe->isFavorite) favorites << QString::number(recipe->id);
    favorites.sort();
    return out.join(u',') + QStringLiteral(" fav ") + favorites.join(u',');
}

std::shared_ptr<pantrelo::Store> shop(const std::string& id, const std::string& name) {
    auto s = std::make_shared<pantrelo::Store>();
    s->id = id;
    s->name = name;
    s->address = "ul. Długa 1, Kraków";
    s->location = {50.06, 19.93};
    s->types = varn::Value(varn::ValueList{varn::Value("grocery_store")});
    return s;
}

QString favoritesText(const FavoriteStoresModel& model) {
    QStringList out;
    for (const auto& [id, store] : model.favorites())
        out << QString::fromStdString(id) + QLatin1Char('=') + QString::fromStdString(store->name);
    out.sort();
    return out.join(u',');
}

}  // namespace

class SaveFailuresTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void conditions_data() {
        QTest::addColumn<int>("condition");
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no space, torn frame")
            << int(IoCondition::NoSpace) << 0.5 << QStringLiteral("na dysku zabrakło miejsca");
        QTest::newRow("no permission")
            << int(IoCondition::NoPermission) << 0.0 << QStringLiteral("brak uprawnień do zapisu");
        QTest::newRow("disk error")
            << int(IoCondition::Other) << 0.0 << QStringLiteral("wystąpił błąd dysku");
    }

    // Writes by position after a failure: the failed list is written again, nothing lands
    // under the key of another list, and the message comes once however many writes fail.
    void lists_data() { conditions_data(); }
    void lists() {
        QFETCH(int, condition);
        QFETCH(double, share);
        QFETCH(QString, cause);
        QString shown;
        {
            App app(dir());
            GroceryListModel model(app.store, &app.status);
            for (const char* name : {"Dom", "Praca", "Działka"})
                model.newList(QString::fromUtf8(name));
            model.setCurrentListIndex(2);
            model.addItemToCurrentList(QStringLiteral("mleko"), 2, 4);
            drain();
            QCOMPARE(app.failureMessages(), 0);

            app.env->setPartialWriteShare(share);
            app.env->failAlways(FsOp::Write, "grocerylists.varn", IoCondition(condition));
            model.deleteList(0);  // the box keeps "Dom" at position 0
            drain();
            QVERIFY(app.status.unsaved());
            QCOMPARE(app.failureMessages(), 1);
            QVERIFY(app.host.shown.last().contains(cause));
            QVERIFY(
                app.host.shown.last().startsWith(QStringLiteral("Nie udało się zapisać zmian: ")));
            // Position 0 is "Praca" on screen; by position in the box it would be "Dom".
            model.renameList(QStringLiteral("Praca zdalna"), 0);
            model.setCurrentListIndex(1);
            model.setItemChecked(0, true);
            model.newList(QStringLiteral("Wakacje"));
            drain();
            QCOMPARE(app.failureMessages(), 1);
            QVERIFY(app.status.unsaved());

            app.env->clearFaults();
            app.status.retryNow();
            drain();
            QVERIFY(!app.status.unsaved());
            QCOMPARE(app.host.shown.last(), QStringLiteral("Wszystkie zmiany zostały zapisane."));
            shown = listsText(model);
        }
        App again(dir());
        GroceryListModel model(again.store, &again.status);
        QCOMPARE(listsText(model), shown);
        QCOMPARE(shown, QStringLiteral("Praca zdalna:|Działka:mlekox2+|Wakacje: @1"));
    }

    // The next change heals too, without waiting for the timer.
    void listsHealOnNextChange() {
        QString shown;
        {
            App app(dir());
            GroceryListModel model(app.store, &app.status);
            model.newList(QStringLiteral("Dom"));
            drain();
            app.env->failNth(FsOp::Write, 1, "grocerylists.varn", IoCondition::NoSpace);
            model.addItemToCurrentList(QStringLiteral("chleb"), 1, 4);
            drain();
            QVERIFY(app.status.unsaved());
            model.addItemToCurrentList(QStringLiteral("masło"), 1, 4);
            drain();
            QVERIFY(!app.status.unsaved());
            QCOMPARE(app.failureMessages(), 1);
            shown = listsText(model);
        }
        App again(dir());
        GroceryListModel model(again.store, &again.status);
        QCOMPARE(listsText(model), shown);
    }

    void settings_data() { conditions_data(); }
    void settings() {
        QFETCH(int, condition);
        QFETCH(double, share);
        ManualBrightness platform(false);
        {
            App app(dir());
            SettingsModel model(app.store, platform, &app.status);
            QSignalSpy loaded(&model, &SettingsModel::loaded);
            QVERIFY(loaded.wait());
            app.env->setPartialWriteShare(share);
            app.env->failAlways(FsOp::Write, "settings.varn", IoCondition(condition));
            model.setTheme(QStringLiteral("dark"));
            model.setRecipesSortIndex(1);
            drain();
            QCOMPARE(app.failureMessages(), 1);
            QVERIFY(app.status.unsaved());
            QCOMPARE(model.theme(), QStringLiteral("dark"));
            app.env->clearFaults();
            app.status.retryNow();
            drain();
            QVERIFY(!app.status.unsaved());
        }
        App again(dir());
        SettingsModel model(again.store, platform, &again.status);
        QSignalSpy loaded(&model, &SettingsModel::loaded);
        QVERIFY(loaded.wait());
        QCOMPARE(model.theme(), QStringLiteral("dark"));
        QCOMPARE(int(model.recipesSort()), 1);
    }

    void recipes_data() { conditions_data(); }
    void recipes() {
        QFETCH(int, condition);
        QFETCH(double, share);
        QString shown;
        {
            App app(dir());
            RecipesModel model(
                app.store, [] { return QByteArray(kBook); }, &app.status);
            QVERIFY(QTest::qWaitFor([&] { return !model.isLoading(); }, 10000));
            model.saveCustomRecipe(-1, QStringLiteral("Placki"), {QStringLiteral("mąka")}, {}, {});
            drain();
            app.env->setPartialWriteShare(share);
            app.env->failAlways(FsOp::Write, "customrecipes.varn", IoCondition(condition));
            app.env->failAlways(FsOp::Write, "favoriterecipes.varn", IoCondition(condition));
            model.saveCustomRecipe(-1, QStringLiteral("Pierogi"), {QStringLiteral("twaróg")}, {},
                                   {});
            model.removeCustomRecipe(model.customRecipes().front()->id);
            model.toggleFavorites(model.positionOf(2));
            drain();
            QCOMPARE(app.failureMessages(), 1);
            QVERIFY(app.status.unsaved());
            app.env->clearFaults();
            app.status.retryNow();
            drain();
            QVERIFY(!app.status.unsaved());
            shown = recipesText(model);
        }
        App again(dir());
        RecipesModel model(
            again.store, [] { return QByteArray(kBook); }, &again.status);
        QVERIFY(QTest::qWaitFor([&] { return !model.isLoading(); }, 10000));
        QCOMPARE(recipesText(model), shown);
        QVERIFY(shown.contains(QStringLiteral("=Pierogi fav 2")));
        QVERIFY(!shown.contains(QStringLiteral("Placki")));
    }

    void favoriteStores_data() { conditions_data(); }
    void favoriteStores() {
        QFETCH(int, condition);
        QFETCH(double, share);
        QString shown;
        {
            App app(dir());
            FavoriteStoresModel model(app.store, &app.status);
            QVERIFY(QTest::qWaitFor([&] { return model.isBoxOpen(); }, 10000));
            model.addToFavorites(shop("a", "Lewiatan"));
            drain();
            app.env->setPartialWriteShare(share);
            app.env->failAlways(FsOp::Write, "favorite_stores.varn", IoCondition(condition));
            model.addToFavorites(shop("b", "Żabka"));
            model.removeFromFavorites("a");
            drain();
            QCOMPARE(app.failureMessages(), 1);
            QCOMPARE(favoritesText(model), QStringLiteral("b=Żabka"));
            app.env->clearFaults();
            app.status.retryNow();
            drain();
            QVERIFY(!app.status.unsaved());
            shown = favoritesText(model);
        }
        App again(dir());
        FavoriteStoresModel model(again.store, &again.status);
        QVERIFY(QTest::qWaitFor([&] { return model.isBoxOpen(); }, 10000));
        QCOMPARE(favoritesText(model), shown);
    }

    // The boxes the models open after start-up: when they cannot be opened the user is told
    // once, what is changed meanwhile stays on screen and is written when a retry opens them,
    // and a restart shows it.
    void boxesThatDoNotOpen_data() {
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("cause");
        QTest::newRow("held by another program")
            << int(IoCondition::Locked)
            << QStringLiteral("plik z danymi jest zablokowany przez inny program");
        QTest::newRow("no permission") << int(IoCondition::NoPermission)
                                       << QStringLiteral("brak uprawnień do folderu z danymi");
    }
    void boxesThatDoNotOpen() {
        QFETCH(int, condition);
        QFETCH(QString, cause);
        ManualBrightness platform(false);
        QString recipesShown;
        {
            App app(dir());
            app.env->failAlways(FsOp::Lock, {}, IoCondition(condition));
            SettingsModel settings(app.store, platform, &app.status);
            FavoriteStoresModel favorites(app.store, &app.status);
            ChosenPlaceModel place(app.store, &app.status);
            RecipesModel recipes(
                app.store, [] { return QByteArray(kBook); }, &app.status);
            QVERIFY(QTest::qWaitFor([&] { return !recipes.isLoading(); }, 10000));
            drain();
            const QString told =
                QStringLiteral("Nie udało się wczytać danych: %1. Pantrelo spróbuje ponownie.")
                    .arg(cause);
            QCOMPARE(app.host.shown, QStringList{told});
            QVERIFY(!favorites.isBoxOpen());

            settings.setTheme(QStringLiteral("dark"));
            place.choose(QStringLiteral("Rynek"), 50.0617, 19.9373);
            recipes.saveCustomRecipe(-1, QStringLiteral("Placki"), {QStringLiteral("mąka")}, {},
                                     {});
            recipes.toggleFavorites(0);
            drain();
            QVERIFY(app.status.unsaved());
            app.status.retryNow();  // still failing: nothing more is told
            drain();
            QCOMPARE(app.host.shown, QStringList{told});

            app.env->clearFaults();
            app.status.retryNow();
            drain();
            QVERIFY(favorites.isBoxOpen());
            QVERIFY(!app.status.unsaved());
            QCOMPARE(app.host.shown.last(), QStringLiteral("Zapisane dane zostały wczytane."));
            QCOMPARE(settings.theme(), QStringLiteral("dark"));
            recipesShown = recipesText(recipes);
            QVERIFY2(recipesShown.contains(QStringLiteral("=Placki fav 1")),
                     qPrintable(recipesShown));
        }
        App again(dir());
        SettingsModel settings(again.store, platform, &again.status);
        ChosenPlaceModel place(again.store, &again.status);
        RecipesModel recipes(
            again.store, [] { return QByteArray(kBook); }, &again.status);
        QVERIFY(QTest::qWaitFor(
            [&] { return !recipes.isLoading() && settings.isLoaded() && place.isLoaded(); },
            10000));
        QCOMPARE(settings.theme(), QStringLiteral("dark"));
        QCOMPARE(place.name(), QStringLiteral("Rynek"));
        QCOMPARE(recipesText(recipes), recipesShown);
        QVERIFY(again.host.shown.isEmpty());
    }

    // An opening that ends after its model is gone, or has let go of its boxes, touches
    // nothing and tells nothing: the saver is the model's lifetime guard.
    void anOpeningAfterItsModelTouchesNothing() {
        App app(dir());
        int opened = 0;
        int failed = 0;
        auto count = [&](std::shared_ptr<varn::BoxBase>) { ++opened; };
        auto nothing = [] { return BoxSaver::Entries{}; };
        {
            BoxSaver gone(&app.status, nothing);
            gone.open(app.store, "settings", count, [&] { ++failed; });
        }
        BoxSaver letGo(&app.status, nothing);
        letGo.open(app.store, "chosen_place", count, [&] { ++failed; });
        letGo.detach();
        ChosenPlaceModel disposed(app.store, &app.status);
        (void)disposed.dispose();
        drain();
        QCOMPARE(opened, 0);
        QVERIFY(!disposed.isLoaded());

        app.env->failAlways(FsOp::Lock, {}, IoCondition::Locked);
        {
            BoxSaver gone(&app.status, nothing);
            gone.open(app.store, "favorite_stores", count, [&] { ++failed; });
        }
        drain();
        QCOMPARE(failed, 0);
        QVERIFY(app.host.shown.isEmpty());
        QVERIFY(!app.status.unsaved());
    }

    // A failure nobody watches (the stores cache) is told all the same.
    void unobservedFailureIsTold() {
        App app(dir());
        app.env->failAlways(FsOp::Write, "stores.varn", IoCondition::NoSpace);
        (void)app.store.box("stores")->put(varn::Key("50.0,19.9,3000"), varn::Value(1));
        drain();
        QCOMPARE(app.failureMessages(), 1);
        QVERIFY(!app.status.unsaved());  // nothing the user made is unsaved
    }

    // A change the store refuses (nested past its limit) can never be written: it is told as
    // such, once, and not retried for ever; later changes are written as usual.
    void aWriteThatCanNeverSucceedIsNotRetried() {
        App app(dir());
        varn::Value nested(1);
        for (int i = 0; i < 300; ++i) nested = varn::Value(varn::ValueList{nested});
        (void)app.store.box("stores")->put(varn::Key("deep"), nested);
        drain();
        QCOMPARE(app.failureMessages(), 1);
        QCOMPARE(app.host.shown.last(),
                 QStringLiteral("Nie udało się zapisać zmian: dane są zagnieżdżone zbyt głęboko. "
                                "Takich danych nie da się zapisać, więc ta zmiana nie zostanie "
                                "zachowana po ponownym uruchomieniu."));
        QVERIFY(!app.status.unsaved());

        // The same through a model's saver: no retries, no lasting "unsaved".
        int writes = 0;
        BoxSaver saver(&app.status, [&] {
            ++writes;
            return BoxSaver::Entries{{varn::Key("deep"), nested}};
        });
        saver.setBox(app.store.box("stores"));
        saver.write([&](varn::BoxBase& box) { return box.put(varn::Key("deep"), nested); });
        drain();
        QVERIFY(!saver.unsaved());
        QVERIFY(!app.status.unsaved());
        app.status.retryNow();
        drain();
        QCOMPARE(writes, 0);  // nothing to write again
        QCOMPARE(app.failureMessages(), 2);
        saver.write(
            [&](varn::BoxBase& box) { return box.put(varn::Key("shallow"), varn::Value(1)); });
        drain();
        QCOMPARE(app.store.box("stores")->get(varn::Key("shallow")), varn::Value(1));
        saver.detach();
    }

    // Closing: writes in flight are waited for; a fault that stays leaves the decision to the
    // user, a fault that clears lets the window close.
    void closeCheck() {
        App app(dir());
        GroceryListModel model(app.store, &app.status);
        model.newList(QStringLiteral("Dom"));
        QSignalSpy checked(&app.status, &SaveStatus::closeChecked);
        QVERIFY(app.status.checkBeforeClose());  // the write of "Dom" is in flight
        QVERIFY(checked.wait());
        QCOMPARE(checked.takeFirst().at(0).toBool(), true);

        drain();
        QVERIFY(!app.status.checkBeforeClose());  // nothing to wait for

        app.env->failAlways(FsOp::Write, "grocerylists.varn", IoCondition::NoSpace);
        model.newList(QStringLiteral("Praca"));
        drain();
        QVERIFY(app.status.checkBeforeClose());
        QVERIFY(checked.wait());
        QCOMPARE(checked.takeFirst().at(0).toBool(), false);

        app.env->clearFaults();
        QVERIFY(app.status.checkBeforeClose());
        QVERIFY(checked.wait());
        QCOMPARE(checked.takeFirst().at(0).toBool(), true);
    }

    // The cause in plain words, for each kind of failure.
    void causes() {
        auto cause = [](IoCondition c) {
            return pantrelo::save_texts::causeOf(std::make_exception_ptr(varn::IoError("x", 5, c)));
        };
        QCOMPARE(cause(IoCondition::NoSpace), QStringLiteral("na dysku zabrakło miejsca"));
        QCOMPARE(cause(IoCondition::NoPermission),
                 QStringLiteral("brak uprawnień do zapisu w folderze z danymi"));
        QCOMPARE(cause(IoCondition::Other), QStringLiteral("wystąpił błąd dysku"));
        QCOMPARE(pantrelo::save_texts::causeOf(std::make_exception_ptr(varn::VarnError("x"))),
                 QStringLiteral("wystąpił nieoczekiwany błąd zapisu"));
        QCOMPARE(pantrelo::save_texts::causeOf(std::make_exception_ptr(
                     varn::VarnError("Integer key 4294967296 is outside 0 to 4294967295."))),
                 QStringLiteral("klucz danych wykracza poza dozwolony zakres"));
        QVERIFY(SaveStatus::canSucceedLater(
            std::make_exception_ptr(varn::IoError("x", 5, IoCondition::NoSpace))));
        QVERIFY(!SaveStatus::canSucceedLater(
            std::make_exception_ptr(varn::VarnError("Cannot write, value nested too deeply."))));
    }

private:
    [[nodiscard]] QString dir() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(SaveFailuresTest)
#include "tst_save_failures.moc"
