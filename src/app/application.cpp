#include "application.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

#include "app/launch_driver.h"
#include "app/startup.h"

void configureApplication(QGuiApplication& app) {
    app.setApplicationName(QStringLiteral("Pantrelo"));
    app.setOrganizationName(QStringLiteral("Pantrelo"));
    app.setApplicationVersion(QStringLiteral(PANTRELO_VERSION));
    app.setDesktopFileName(QStringLiteral("pantrelo"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

int reportStartupFailure(const StartupFailure& failure, const LaunchOptions& options) {
    constexpr int kFailedStart = 1;
    std::fprintf(stderr, "%s\n", qPrintable(failure.consoleText()));
    std::fflush(stderr);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("message"), failure.userMessage()}});
    engine.load(QUrl(QStringLiteral("qrc:/Pantrelo/StartupError.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return kFailedStart;
    LaunchDriver driver(*window, options, kFailedStart);
    driver.setKeepsGeometry(false);  // a failed start writes nothing
    driver.show();
    QGuiApplication::exec();
    return kFailedStart;
}
