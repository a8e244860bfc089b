#include "app/launch_driver.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "app/first_frame_probe.h"
#include "app/window_geometry.h"
#include "core/terminal.h"

namespace pantrelo {

LaunchDriver::LaunchDriver(QQuickWindow& window, LaunchOptions options, int exitCode,
                           QObject* parent)
    : QObject(parent), m_window(&window), m_options(std::move(options)), m_exitCode(exitCode) {}

void LaunchDriver::show() {
    if (m_options.size.isValid()) m_window->resize(m_options.size);
    if (m_options.section >= 0 && m_window->property("currentTab").isValid())
        m_window->setProperty("currentTab", m_options.section);
    if (m_options.exitAfterFirstFrame) exitAfterFirstFrame(*m_window);
    if (!m_options.screenshotPath.isEmpty() || m_options.openSettings)
        new FirstFrameProbe(
            *m_window, [this](qint64) { onFirstFrame(); }, this);

    // The window comes back as it was left, unless a size is given.
    if (m_options.size.isValid() || !m_keepsGeometry) {
        m_window->show();
    } else {
        showWithSavedGeometry(*m_window);
        saveGeometryOnQuit(*m_window);
    }
}

void LaunchDriver::onFirstFrame() {
    if (m_options.openSettings && m_window->metaObject()->indexOfMethod("showSettings()") >= 0)
        QMetaObject::invokeMethod(m_window, "showSettings");
    if (m_options.storesTab >= 0 || m_options.storeDetails) driveStores(50);
    if (!m_options.screenshotPath.isEmpty())
        QTimer::singleShot(m_options.settleMs, this, &LaunchDriver::grab);
}

void LaunchDriver::driveStores(int attempts) {
    if (!m_window) return;
    QObject* section = m_window->findChild<QObject*>(QStringLiteral("nearbyStores"));
    auto* results = section ? section->property("results").value<QAbstractItemModel*>() : nullptr;
    const bool loaded = section && !section->property("loading").toBool() && results;
    if (!loaded && attempts > 0) {
        QTimer::singleShot(100, this, [this, attempts] { driveStores(attempts - 1); });
        return;
    }
    if (!section) return;
    if (QObject* tabs = section->findChild<QObject*>(QStringLiteral("storesTabs"));
        tabs && m_options.storesTab >= 0)
        tabs->setProperty("currentIndex", m_options.storesTab);
    if (m_options.storeDetails && results && results->rowCount() > 0) {
        const QString id = results->data(results->index(0, 0), Qt::UserRole + 1).toString();
        QMetaObject::invokeMethod(section, "showStoreDetails", Q_ARG(QVariant, id));
    }
}

void LaunchDriver::grab() {
    if (!m_window) return;
    const QImage image = m_window->grabWindow();
    const bool saved = image.save(m_options.screenshotPath);
    const QString line = QStringLiteral("%1 (%2x%3)")
                             .arg(m_options.screenshotPath, QString::number(image.width()),
                                  QString::number(image.height()));
    if (saved)
        Terminal::say(QStringLiteral("saved ") + line);
    else
        Terminal::fail(QStringLiteral("could not save ") + line);
    QCoreApplication::exit(saved ? m_exitCode : 2);
}

}  // namespace pantrelo
