// The configuration shipped beside the executable, and its environment overrides.
#include <QTemporaryDir>
#include <QTest>

#include "app/configuration.h"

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
