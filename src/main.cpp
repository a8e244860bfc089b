// Start-up: the toolkit, the box store in the documents directory with its three boxes, the
// models' declarations, then the root window. `--export FILE` / `--import FILE` run a backup,
// `--import-recipe SOURCE` adds a recipe from a web page and `--help` / `--version` answer,
// without a window instead (app/command_line.h reads every option).
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

#include "app/app_runtime.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/configuration.h"
#include "app/first_frame_probe.h"
#include "app/fonts.h"
#include "app/launch_driver.h"
#include "app/qml_modules.h"
#include "app/word_form_cache.h"
#include "backup/backup_model.h"
#include "core/logging.h"
#include "core/startup.h"
#include "platform/platform_brightness.h"
#include "products/catalog.h"

using namespace pantrelo;

namespace {

struct RunResult {
    int status = 0;
    bool restart = false;
};

RunResult runWindow(const LaunchOptions& options) {
    std::unique_ptr<PlatformBrightness> brightness;
    if (options.dark)
        brightness = std::make_unique<ManualBrightness>(*options.dark);
    else
        brightness = std::make_unique<SystemBrightness>();
    Configuration configuration = Configuration::load(Configuration::defaultPath());
    // A refused value is named (never shown); the settings say it too.
    for (const QString& problem : configuration.problems()) qCWarning(lcApp).noquote() << problem;
    AppRuntime runtime(std::move(brightness), std::move(configuration));
    if (const auto failure = runtime.start(documentsDirectory()))
        return {reportStartupFailure(*failure, options), false};

    loadApplicationFonts(defaultFontsDirectory());
    // Before the first list asks for its products' keys; written again as the window closes.
    WordFormCache wordForms;
    // The engine goes before the runtime: the screens let go of the models, then the boxes
    // are closed.
    QQmlApplicationEngine engine;
    // The application's modules are served from the resources (qrc:/Pantrelo/...).
    engine.addImportPath(QStringLiteral("qrc:/"));
    runtime.install(engine);
    // The dictionary waits for the first frame (products/catalog.h); the cache's answers do not.
    products::Catalog::holdPreload();
    engine.load(QUrl(QStringLiteral("qrc:/Pantrelo/App.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return {1, false};
    LaunchDriver driver(*window, options);
    driver.show();
    new FirstFrameProbe(
        *window, [](qint64) { products::Catalog::releasePreload(); }, window);
    const int status = QApplication::exec();
    return {status, runtime.backup() && runtime.backup()->restartRequested()};
}

}  // namespace

int main(int argc, char* argv[]) {
    const CommandLine command = CommandLine::parse(CommandLine::arguments(argc, argv));
    if (command.action != CommandLine::Action::Window) {
        // No window system needed: this runs from scripts and scheduled tasks.
        QCoreApplication app(argc, argv);
        return command.runWithoutWindow(documentsDirectory());
    }
    // A QApplication, not only a QGuiApplication: the system's print dialog is a widget.
    QApplication app(argc, argv);
    configureApplication(app);
    const RunResult result = runWindow(command.launch);
    // Every box is closed by now, so the new process finds them free.
    if (result.restart && !QProcess::startDetached(QApplication::applicationFilePath(),
                                                   QApplication::arguments().mid(1)))
        qCWarning(lcApp, "could not start again; start Pantrelo by hand");
    return result.status;
}
