#include "platform/platform_brightness.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

namespace pantrelo {

SystemBrightness::SystemBrightness(QObject* parent)
    : PlatformBrightness(parent), m_dark(readDark()) {
    if (qApp) qApp->installEventFilter(this);
}

bool SystemBrightness::readDark() {
#ifdef Q_OS_WIN
    // The palette of Qt 6.4 on Windows does not follow the dark mode of apps; the setting does.
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant lightApps = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (lightApps.isValid()) return lightApps.toInt() == 0;
#endif
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window background is darker than its text.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event) {
    // The palette change reaches the application object; a theme change reaches each window.
    const auto type = event->type();
    if ((type == QEvent::ApplicationPaletteChange && watched == qApp) ||
        type == QEvent::ThemeChange)
        refresh();
    return PlatformBrightness::eventFilter(watched, event);
}

void SystemBrightness::refresh() {
    const bool dark = readDark();
    if (dark == m_dark) return;
    m_dark = dark;
    emit brightnessChanged();
}

}  // namespace pantrelo
