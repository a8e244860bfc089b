// Start-up: the toolkit, the box store in the documents directory with its three boxes, the
// models' declarations, then the root window.
#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>

#include "app/app_runtime.h"
#include "app/application.h"
#include "app/configuration.h"
#include "app/fonts.h"
#include "app/launch_driver.h"
#include "app/startup.h"
#include "platform/platform_brightness.h"

Q_IMPORT_QML_PLUGIN(PantreloPlugin)

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    configureApplication(app);
    const LaunchOptions options = LaunchOptions::parse(QGuiApplication::arguments());

    std::unique_ptr<PlatformBrightness> brightness;
    if (options.dark)
        brightness = std::make_unique<ManualBrightness>(*options.dark);
    else
        brightness = std::make_unique<SystemBrightness>();
    AppRuntime runtime(std::move(brightness), Configuration::load(Configuration::defaultPath()));
    if (const auto failure = runtime.start(documentsDirectory()))
        return reportStartupFailure(*failure, options);

    loadApplicationFonts(defaultFontsDirectory());
    // The engine goes before the runtime: the screens let go of the models, then the boxes
    // are closed.
    QQmlApplicationEngine engine;
    runtime.install(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Pantrelo/App.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return 1;
    LaunchDriver driver(*window, options);
    driver.show();
    return QGuiApplication::exec();
}
