// SettingsModel: initial values, setters that always write and notify, the distance bounds,
// loading through the setters, and brightness following the platform while "auto".
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "platform/platform_brightness.h"
#include "settings/settings_model.h"
#include "test_support.h"

using namespace pantrelo;

namespace {

using Sort = SettingsModel::RecipesSort;
using Brightness = SettingsModel::Brightness;

const QString kSettingsFile = QStringLiteral("settings.varn");

// Puts `entries` into the box "settings" of `dir` before any model reads it.
void storeSettings(const QString& dir,
                   const std::vector<std::pair<std::string, varn::Value>>& entries) {
    EventLoopStore s(dir);
    auto box = await(s.store.openBox("settings"));
    for (const auto& [key, value] : entries) await(box->put(varn::Key(key), value));
}

std::optional<varn::Value> storedSetting(const QString& dir, const char* key) {
    EventLoopStore s(dir);
    auto box = await(s.store.openBox("settings"));
    return box->get(varn::Key(key));
}

}  // namespace

class SettingsModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void firstStartKeepsInitialValuesAndWritesNothing() {
        ManualBrightness platform(true);
        {
            EventLoopStore s(dir());
            SettingsModel model(s.store, platform);
            QSignalSpy changed(&model, &SettingsModel::changed);
            QSignalSpy loaded(&model, &SettingsModel::loaded);
            QVERIFY(loaded.wait());
            QCOMPARE(model.theme(), QStringLiteral("auto"));
            QCOMPARE(model.brightness(), Brightness::Dark);
            QCOMPARE(model.recipesSort(), Sort::alphabetically);
            QCOMPARE(model.storeDistance(), 3000);
            QCOMPARE(changed.count(), 0);
        }
        QCOMPARE(fileSize(dir(), kSettingsFile), 0);
    }

    void brightnessStartsFromThePlatform() {
        EventLoopStore s(dir());
        ManualBrightness light(false);
        SettingsModel model(s.store, light);
        QCOMPARE(model.brightness(), Brightness::Light);
        QVERIFY(!model.isDark());
    }

    // Each setter writes and notifies once per call, also when the value is already set.
    void settersAlwaysWriteAndNotify() {
        EventLoopStore s(dir());
        ManualBrightness platform(false);
        SettingsModel model(s.store, platform);
        QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
        auto box = s.store.box("settings");
        QSignalSpy changed(&model, &SettingsModel::changed);

        model.setTheme(QStringLiteral("dark"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.brightness(), Brightness::Dark);
        QCOMPARE(box->get("theme")->asText(), "dark");
        settle();
        const qint64 afterFirst = box->writeOffset();

        model.setTheme(QStringLiteral("dark"));
        QCOMPARE(changed.count(), 2);
        settle();
        QVERIFY2(box->writeOffset() > afterFirst, "the same theme is written again");

        model.setRecipesSort(Sort::byCategory);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(box->get("recipesSort")->asText(), "byCategory");
        model.setRecipesSortIndex(2);
        QCOMPARE(model.recipesSort(), Sort::none);
        QCOMPARE(box->get("recipesSort")->asText(), "none");

        model.setStoreDistance(750);
        QCOMPARE(changed.count(), 5);
        QCOMPARE(box->get("distance")->asInt(), 750);
    }

    void storeDistanceBounds_data() {
        QTest::addColumn<qint64>("metres");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("below") << qint64(499) << false;
        QTest::newRow("lowest") << qint64(500) << true;
        QTest::newRow("highest") << qint64(10000) << true;
        QTest::newRow("above") << qint64(10001) << false;
        QTest::newRow("negative") << qint64(-3000) << false;
    }
    void storeDistanceBounds() {
        QFETCH(qint64, metres);
        QFETCH(bool, accepted);
        EventLoopStore s(dir());
        ManualBrightness platform(false);
        SettingsModel model(s.store, platform);
        QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
        QSignalSpy changed(&model, &SettingsModel::changed);

        model.setStoreDistance(metres);
        QCOMPARE(model.storeDistance(), accepted ? metres : 3000);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(s.store.box("settings")->containsKey("distance"), accepted);
    }

    // What the panel chose is there again after a restart, whatever the platform says.
    void valuesSurviveARestart() {
        {
            EventLoopStore s(dir());
            ManualBrightness platform(false);
            SettingsModel model(s.store, platform);
            QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
            model.setTheme(QStringLiteral("dark"));
            model.setRecipesSortIndex(1);  // "Wg kategorii"
            model.setStoreDistance(8000);
        }
        EventLoopStore s(dir());
        ManualBrightness platform(false);
        SettingsModel model(s.store, platform);
        QSignalSpy changed(&model, &SettingsModel::changed);
        QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
        QCOMPARE(model.theme(), QStringLiteral("dark"));
        QCOMPARE(model.brightness(), Brightness::Dark);
        QCOMPARE(model.recipesSort(), Sort::byCategory);
        QCOMPARE(model.storeDistance(), 8000);
        QCOMPARE(changed.count(), 3);  // once per stored key
    }

    // Loading goes through the setter: a stored distance out of bounds is neither taken nor
    // written back; one within bounds is both.
    void loadingAStoredDistance_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("writtenBack");
        QTest::newRow("499") << qint64(499) << qint64(3000) << false;
        QTest::newRow("500") << qint64(500) << qint64(500) << true;
        QTest::newRow("10000") << qint64(10000) << qint64(10000) << true;
        QTest::newRow("10001") << qint64(10001) << qint64(3000) << false;
    }
    void loadingAStoredDistance() {
        QFETCH(qint64, stored);
        QFETCH(qint64, expected);
        QFETCH(bool, writtenBack);
        storeSettings(dir(), {{"distance", varn::Value(stored)}});
        const qint64 before = fileSize(dir(), kSettingsFile);
        int notifications = 0;
        {
            EventLoopStore s(dir());
            ManualBrightness platform(false);
            SettingsModel model(s.store, platform);
            QSignalSpy changed(&model, &SettingsModel::changed);
            QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
            QCOMPARE(model.storeDistance(), expected);
            notifications = changed.count();
        }
        QCOMPARE(notifications, writtenBack ? 1 : 0);
        QCOMPARE(fileSize(dir(), kSettingsFile) > before, writtenBack);
    }

    // A value of the wrong kind stops loading at its key; what came before it stays.
    void loadingStopsAtAValueOfTheWrongKind_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<qint64>("distance");
        QTest::addColumn<int>("sort");
        QTest::newRow("theme not a text") << "auto" << qint64(3000) << 0;
        QTest::newRow("distance not an integer") << "dark" << qint64(3000) << 0;
        QTest::newRow("unknown order") << "light" << qint64(800) << 0;
        QTest::newRow("order not a text") << "light" << qint64(800) << 0;
    }
    void loadingStopsAtAValueOfTheWrongKind() {
        QFETCH(QString, theme);
        QFETCH(qint64, distance);
        QFETCH(int, sort);
        const QByteArray row = QTest::currentDataTag();
        if (row == "theme not a text")
            storeSettings(dir(), {{"theme", 5}, {"distance", 700}, {"recipesSort", "none"}});
        else if (row == "distance not an integer")
            storeSettings(dir(), {{"theme", "dark"}, {"distance", "far"}, {"recipesSort", "none"}});
        else if (row == "unknown order")
            storeSettings(dir(),
                          {{"theme", "light"}, {"distance", 800}, {"recipesSort", "sideways"}});
        else
            storeSettings(dir(), {{"theme", "light"}, {"distance", 800}, {"recipesSort", 2}});

        EventLoopStore s(dir());
        ManualBrightness platform(false);
        SettingsModel model(s.store, platform);
        QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
        QCOMPARE(model.theme(), theme);
        QCOMPARE(model.storeDistance(), distance);
        QCOMPARE(model.recipesSortIndex(), sort);
    }

    void brightnessFollowsThePlatformOnlyWhileAuto_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<bool>("expectDark");
        QTest::addColumn<int>("notifications");
        QTest::newRow("auto, light to dark") << "auto" << true << true << 1;
        QTest::newRow("auto, dark to light") << "auto" << false << false << 1;
        QTest::newRow("light") << "light" << true << false << 0;
        QTest::newRow("dark") << "dark" << false << true << 0;
        // Only exactly "auto" follows later changes.
        QTest::newRow("Auto") << "Auto" << true << false << 0;
    }
    void brightnessFollowsThePlatformOnlyWhileAuto() {
        QFETCH(QString, theme);
        QFETCH(bool, platformDark);
        QFETCH(bool, expectDark);
        QFETCH(int, notifications);
        EventLoopStore s(dir());
        ManualBrightness platform(!platformDark);
        SettingsModel model(s.store, platform);
        QVERIFY(QSignalSpy(&model, &SettingsModel::loaded).wait());
        model.setTheme(theme);
        QSignalSpy changed(&model, &SettingsModel::changed);

        platform.setDark(platformDark);
        QCOMPARE(model.isDark(), expectDark);
        QCOMPARE(changed.count(), notifications);
    }

    // A choice made before the box has opened is kept, and stored, rather than overwritten
    // by the value loaded from the box.
    void aChoiceBeforeTheBoxOpensWins() {
        storeSettings(dir(), {{"theme", "dark"}, {"distance", 900}});
        {
            EventLoopStore s(dir());
            ManualBrightness platform(false);
            SettingsModel model(s.store, platform);
            QSignalSpy loaded(&model, &SettingsModel::loaded);
            model.setTheme(QStringLiteral("light"));
            QVERIFY(loaded.wait());
            QCOMPARE(model.theme(), QStringLiteral("light"));
            QCOMPARE(model.storeDistance(), 900);
        }
        QCOMPARE(storedSetting(dir(), "theme")->asText(), "light");
    }

    // When the box cannot be opened the model still works in memory, silently.
    void aSettingsBoxThatCannotOpenLeavesTheInitialValues() {
        EventLoopStore holder(dir());
        auto held = await(holder.store.openBox("settings"));
        await(held->put("theme", "dark"));

        EventLoopStore s(dir());
        ManualBrightness platform(false);
        SettingsModel model(s.store, platform);
        QSignalSpy loaded(&model, &SettingsModel::loaded);
        // File tasks run in order: once a box opened after it is open, the attempt is over.
        await(s.store.openBox("probe"));
        settle();
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(model.theme(), QStringLiteral("auto"));
        QSignalSpy changed(&model, &SettingsModel::changed);
        model.setTheme(QStringLiteral("light"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!model.isDark());
    }

    // The real platform source reads the palette and reports only actual turns.
    void systemBrightnessFollowsThePalette() {
        const QPalette original = QGuiApplication::palette();
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::WindowText, Qt::black);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, Qt::white);

        QGuiApplication::setPalette(light);
        SystemBrightness system;
        QVERIFY(!system.isDark());
        QSignalSpy turned(&system, &PlatformBrightness::brightnessChanged);

        QGuiApplication::setPalette(dark);
        QTRY_COMPARE(turned.count(), 1);
        QVERIFY(system.isDark());
        QGuiApplication::setPalette(dark);
        QCoreApplication::processEvents();
        QCOMPARE(turned.count(), 1);
        QGuiApplication::setPalette(light);
        QTRY_COMPARE(turned.count(), 2);
        QVERIFY(!system.isDark());
        QGuiApplication::setPalette(original);
    }

    void recipesSortNamesRoundTrip() {
        for (auto sort : {Sort::alphabetically, Sort::byCategory, Sort::none}) {
            const QString name = SettingsModel::recipesSortName(sort);
            QCOMPARE(SettingsModel::recipesSortFromName(name.toStdString()), sort);
        }
        QCOMPARE(SettingsModel::recipesSortName(Sort::byCategory), QStringLiteral("byCategory"));
        QVERIFY(!SettingsModel::recipesSortFromName("ByCategory"));
    }

private:
    [[nodiscard]] QString dir() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(SettingsModelTest)
#include "tst_settings_model.moc"
