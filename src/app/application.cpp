#include "app/application.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include "app/fonts.h"
#include "app/launch_driver.h"
#include "core/logging.h"
#include "core/startup.h"

namespace pantrelo {

namespace {

// The mark at the two sizes drawn for it; the window system scales it for the rest. The
// same pictures are installed in the icon theme as "pantrelo".
void setWindowIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/Pantrelo/assets/logo.png"));
    icon.addFile(QStringLiteral(":/Pantrelo/assets/logo@2x.png"));
    if (icon.availableSizes().isEmpty())
        qCWarning(lcApp, "the window icon is missing from the resources");
    QGuiApplication::setWindowIcon(icon);
}

// main() loads the fonts beside the executable, where a build tree has them; an installed
// binary has them in <datadir>/pantrelo/fonts instead.
void loadInstalledFonts() {
#ifdef PANTRELO_DATA_FROM_BIN
    if (QFileInfo::exists(defaultFontsDirectory())) return;
    const QDir binDir(QCoreApplication::applicationDirPath());
    loadApplicationFonts(
        QDir::cleanPath(binDir.filePath(QStringLiteral(PANTRELO_DATA_FROM_BIN "/fonts"))));
#endif
}

}  // namespace

void configureApplication(QGuiApplication& app) {
    app.setApplicationName(QStringLiteral("Pantrelo"));
    app.setOrganizationName(QStringLiteral("Pantrelo"));
    app.setApplicationVersion(QStringLiteral(PANTRELO_VERSION));
    app.setDesktopFileName(QStringLiteral("pantrelo"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    setWindowIcon();
    loadInstalledFonts();
}

int reportStartupFailure(const StartupFailure& failure, const LaunchOptions& options) {
    constexpr int kFailedStart = 1;
    qCWarning(lcStorage).noquote() << failure.consoleText();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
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

}  // namespace pantrelo
