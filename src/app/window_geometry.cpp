#include "app/window_geometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace pantrelo {

namespace {
const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");

bool onSomeScreen(const QRect& rect) {
    // At least the top-left quarter of the title area must be reachable.
    const QRect grip(rect.topLeft(), QSize(qMax(1, rect.width() / 4), 32));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(grip)) return true;
    return false;
}
}  // namespace

void showWithSavedGeometry(QWindow& window) {
    const QSettings settings;
    const QRect saved = settings.value(kGeometry).toRect();
    if (saved.isValid()) {
        const QSize size = saved.size().expandedTo(window.minimumSize());
        if (onSomeScreen(saved))
            window.setGeometry(QRect(saved.topLeft(), size));
        else
            window.resize(size);
    }
    if (settings.value(kMaximized, false).toBool())
        window.showMaximized();
    else
        window.show();
}

void saveGeometry(const QWindow& window) {
    QSettings settings;
    const bool maximized = window.windowStates().testFlag(Qt::WindowMaximized);
    settings.setValue(kMaximized, maximized);
    // A maximized window keeps the geometry it had before it was maximized.
    if (!maximized && window.windowStates() == Qt::WindowNoState)
        settings.setValue(kGeometry, window.geometry());
}

void saveGeometryOnQuit(QWindow& window) {
    QPointer<QWindow> target(&window);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [target] {
        if (target) saveGeometry(*target);
    });
}

}  // namespace pantrelo
