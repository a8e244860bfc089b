// The screen tests' set-up: the same runtime as the application (box store, models, message
// key) in a temporary directory, with a platform brightness the tests set.
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>
#include <atomic>
#include <memory>

#include "app/app_runtime.h"
#include "app/qml_modules.h"
#include "map/view/web_mercator.h"
#include "platform/platform_brightness.h"

using namespace pantrelo;

// Counts every request the QML engine sends (pictures, rich text's images), so that a test can
// show that nothing on screen reaches out by itself. Requests still go as usual.
class NetworkProbe : public QObject, public QQmlNetworkAccessManagerFactory {
    Q_OBJECT
    Q_PROPERTY(int requests READ requests)

public:
    [[nodiscard]] int requests() const { return m_requests.load(); }
    Q_INVOKABLE void reset() { m_requests = 0; }

    // Called on the engine's loader threads too.
    QNetworkAccessManager* create(QObject* parent) override {
        return new CountingManager(m_requests, parent);
    }

private:
    class CountingManager : public QNetworkAccessManager {
    public:
        CountingManager(std::atomic<int>& count, QObject* parent)
            : QNetworkAccessManager(parent), m_count(count) {}

    protected:
        QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                     QIODevice* data) override {
            ++m_count;
            return QNetworkAccessManager::createRequest(op, request, data);
        }

    private:
        std::atomic<int>& m_count;
    };

    std::atomic<int> m_requests{0};
};

// The fake recipe site (tests/fakes/fake_recipe_site.py), started when a test first asks
// for it, so that the other screen tests do not pay for it.
class TestServers : public QObject {
    Q_OBJECT

public:
    ~TestServers() override {
        if (m_site.state() == QProcess::NotRunning) return;
        m_site.kill();
        m_site.waitForFinished(5000);
    }
    // "http://127.0.0.1:<port>", or an empty text when the fake did not start.
    Q_INVOKABLE QString recipeSite() {
        if (m_port == 0 && m_site.state() == QProcess::NotRunning) {
            m_site.start(QStringLiteral("python3"),
                         {QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fakes/fake_recipe_site.py"),
                          QStringLiteral("--pages"), pagesDir()});
            if (m_site.waitForStarted(10000)) {
                while (!m_site.canReadLine() && m_site.waitForReadyRead(10000)) {
                }
                const QByteArray line = m_site.readLine().trimmed();
                if (line.startsWith("PORT ")) m_port = line.mid(5).toInt();
            }
        }
        return m_port ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : QString();
    }
    // A test page as a file URL.
    Q_INVOKABLE QString pageFile(const QString& name) const {
        return QUrl::fromLocalFile(pagesDir() + QLatin1Char('/') + name).toString();
    }

private:
    static QString pagesDir() {
        return QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fixtures/recipe_pages");
    }
    QProcess m_site;
    int m_port = 0;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }

    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!m_runtime) {
            auto brightness = std::make_unique<ManualBrightness>(false);
            m_brightness = brightness.get();
            m_runtime = std::make_unique<AppRuntime>(std::move(brightness), Configuration());
            if (m_runtime->start(m_documents.path())) qFatal("the test box store did not start");
        }
        m_runtime->install(*engine);
        // No map tiles: these machines reach no tile server, and no test needs one.
        m_runtime->tileServer().setRoot(QString());
        engine->rootContext()->setContextProperty(QStringLiteral("platformBrightness"),
                                                  m_brightness);
        engine->setNetworkAccessManagerFactory(&m_network);
        engine->rootContext()->setContextProperty(QStringLiteral("networkProbe"), &m_network);
        engine->rootContext()->setContextProperty(QStringLiteral("testServers"), &m_servers);
    }

    void cleanupTestCase() { m_runtime.reset(); }

private:
    QTemporaryDir m_documents;
    TestServers m_servers;
    std::unique_ptr<AppRuntime> m_runtime;
    ManualBrightness* m_brightness = nullptr;
    NetworkProbe m_network;
};

QUICK_TEST_MAIN_WITH_SETUP(pantrelo_qml, Setup)
#include "main.moc"
