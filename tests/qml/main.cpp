// The screen tests' set-up: the same runtime as the application (box store, models, message
// key) in a temporary directory, with a platform brightness the tests set.
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>

#include "app/app_runtime.h"
#include "app/qml_modules.h"
#include "map/view/web_mercator.h"
#include "platform/platform_brightness.h"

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
        engine->setProperty(MapMath::kTileServerProperty, QString());
        engine->rootContext()->setContextProperty(QStringLiteral("platformBrightness"),
                                                  m_brightness);
    }

    void cleanupTestCase() { m_runtime.reset(); }

private:
    QTemporaryDir m_documents;
    std::unique_ptr<AppRuntime> m_runtime;
    ManualBrightness* m_brightness = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(pantrelo_qml, Setup)
#include "main.moc"
