// The configuration shipped beside the executable, and its environment overrides.
#include <QTemporaryDir>
#include <QTest>

#include "app/configuration.h"

using namespace pantrelo;

class ConfigurationTest : public QObject {
    Q_OBJECT

    QString writeFile(const QByteArray& content) {
        const QString path = m_dir.filePath(QStringLiteral("pantrelo.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(content);
        return path;
    }

private slots:
    void readsTheFileAndLetsTheEnvironmentOverrideIt_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tiles");
        QTest::newRow("file only") << QStringList{} << "places.example"
                                   << "k-123"
                                   << "http://127.0.0.1:8090/tiles";
        QTest::newRow("all overridden")
            << QStringList{"PANTRELO_PLACES_HOST=127.0.0.1:9000", "PANTRELO_PLACES_API_KEY=other",
                           "PANTRELO_TILE_SERVER=http://127.0.0.1:9001/"}
            << "127.0.0.1:9000"
            << "other"
            << "http://127.0.0.1:9001";
        QTest::newRow("key emptied") << QStringList{"PANTRELO_PLACES_API_KEY="} << "places.example"
                                     << ""
                                     << "http://127.0.0.1:8090/tiles";
    }
    void readsTheFileAndLetsTheEnvironmentOverrideIt() {
        QFETCH(QStringList, environment);
        QFETCH(QString, host);
        QFETCH(QString, key);
        QFETCH(QString, tiles);
        const QString path = writeFile(
            "[pantrelo]\nplacesHost=places.example\nplacesApiKey=k-123\n"
            "tileServer=http://127.0.0.1:8090/tiles/\n");
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));

        const Configuration config = Configuration::load(path, env);
        QCOMPARE(config.placesHost(), host);
        QCOMPARE(config.placesApiKey(), key);
        QCOMPARE(config.hasPlacesApiKey(), !key.isEmpty());
        QCOMPARE(config.tileServer(), tiles);
    }

    void aMissingFileLeavesTheDefaults() {
        const Configuration config =
            Configuration::load(m_dir.filePath(QStringLiteral("absent.conf")), {});
        QCOMPARE(config.placesHost(), QStringLiteral("trueway-places.p.rapidapi.com"));
        QVERIFY(!config.hasPlacesApiKey());
        QCOMPARE(config.tileServer(), QStringLiteral("https://tile.openstreetmap.org"));
    }

    // The shipped file carries no key.
    void theShippedFileHasNoKey() {
        const Configuration config =
            Configuration::load(QStringLiteral(PANTRELO_SOURCE_DIR "/packaging/pantrelo.conf"), {});
        QCOMPARE(config.placesHost(), QStringLiteral("trueway-places.p.rapidapi.com"));
        QVERIFY(!config.hasPlacesApiKey());
    }

    // Values are checked as they are read: a refused one leaves the default and a problem
    // that names the setting, never its value.
    void valuesOutsideTheirFormAreRefused_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a key") << "PANTRELO_PLACES_API_KEY"
                               << "abcDEF123-_xyz" << true;
        QTest::newRow("a key with a header after CR LF") << "PANTRELO_PLACES_API_KEY"
                                                         << "k1\r\nX-Injected: yes" << false;
        QTest::newRow("a key with a space") << "PANTRELO_PLACES_API_KEY"
                                            << "k1 k2" << false;
        QTest::newRow("a key with a line break at the end") << "PANTRELO_PLACES_API_KEY"
                                                            << "k1\nq" << false;
        QTest::newRow("a host") << "PANTRELO_PLACES_HOST"
                                << "trueway-places.p.rapidapi.com" << true;
        QTest::newRow("a host with a port") << "PANTRELO_PLACES_HOST"
                                            << "127.0.0.1:8081" << true;
        QTest::newRow("a host with a path") << "PANTRELO_PLACES_HOST"
                                            << "evil.example/x" << false;
        QTest::newRow("a host with a user") << "PANTRELO_PLACES_HOST"
                                            << "u@evil.example" << false;
        QTest::newRow("a port out of range") << "PANTRELO_PLACES_HOST"
                                             << "h.example:70000" << false;
        QTest::newRow("a host with CR LF") << "PANTRELO_PLACES_HOST"
                                           << "h.example\r\nX: y" << false;
        QTest::newRow("an Overpass address") << "PANTRELO_OVERPASS_URL"
                                             << "http://127.0.0.1:8082/api/interpreter" << true;
        QTest::newRow("an Overpass address without http") << "PANTRELO_OVERPASS_URL"
                                                          << "file:///etc/passwd" << false;
        QTest::newRow("a tile server with a line break") << "PANTRELO_TILE_SERVER"
                                                         << "https://tiles.example/\nx" << false;
    }
    void valuesOutsideTheirFormAreRefused() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QProcessEnvironment env;
        env.insert(variable, value);
        const Configuration config = Configuration::load(m_dir.filePath("absent.conf"), env);
        const Configuration defaults = Configuration::load(m_dir.filePath("absent.conf"), {});
        const QString taken = variable.endsWith("API_KEY")        ? config.placesApiKey()
                              : variable.endsWith("HOST")         ? config.placesHost()
                              : variable.endsWith("OVERPASS_URL") ? config.overpassUrl()
                                                                  : config.tileServer();
        const QString fallback = variable.endsWith("API_KEY")        ? defaults.placesApiKey()
                                 : variable.endsWith("HOST")         ? defaults.placesHost()
                                 : variable.endsWith("OVERPASS_URL") ? defaults.overpassUrl()
                                                                     : defaults.tileServer();
        QCOMPARE(config.problems().isEmpty(), accepted);
        if (accepted) {
            QCOMPARE(taken, value);
            return;
        }
        QCOMPARE(taken, fallback);
        QCOMPARE(config.problems().size(), 1);
        QVERIFY(config.problems()[0].contains(variable));
        QVERIFY(!config.problems()[0].contains(value));
    }

    void theOverpassAddressHasADefaultAndAnOverride() {
        const QString path =
            writeFile("[pantrelo]\noverpassUrl=https://overpass.example/api/interpreter\n");
        QCOMPARE(Configuration::load(m_dir.filePath("absent.conf"), {}).overpassUrl(),
                 "https://overpass-api.de/api/interpreter");
        QCOMPARE(Configuration::load(path, {}).overpassUrl(),
                 "https://overpass.example/api/interpreter");
        QProcessEnvironment env;
        env.insert("PANTRELO_OVERPASS_URL", "http://127.0.0.1:9/api/interpreter");
        QCOMPARE(Configuration::load(path, env).overpassUrl(),
                 "http://127.0.0.1:9/api/interpreter");
        // The shipped file names the public instance.
        QCOMPARE(
            Configuration::load(QStringLiteral(PANTRELO_SOURCE_DIR "/packaging/pantrelo.conf"), {})
                .overpassUrl(),
            "https://overpass-api.de/api/interpreter");
    }

    // Loading says nothing, so the key cannot reach a log.
    void loadingPrintsNothing() {
        const QString path = writeFile("[pantrelo]\nplacesApiKey=secret-value\nbroken line\n=\n");
        static QStringList messages;
        messages.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { messages.append(m); });
        const Configuration config = Configuration::load(path, {});
        qInstallMessageHandler(previous);
        QVERIFY(messages.isEmpty());
        QVERIFY(config.hasPlacesApiKey());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(ConfigurationTest)
#include "tst_configuration.moc"
