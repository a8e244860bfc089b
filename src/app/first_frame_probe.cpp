#include "app/first_frame_probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <chrono>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "core/terminal.h"

namespace pantrelo {

qint64 wallClockMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 peakResidentKiB() {
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
#endif
    return -1;
}

qint64 processCpuMilliseconds() {
#ifdef Q_OS_UNIX
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#else
    return -1;
#endif
}

FirstFrameProbe::FirstFrameProbe(QQuickWindow& window, std::function<void(qint64)> onFirstFrame,
                                 QObject* parent)
    : QObject(parent), m_onFirstFrame(std::move(onFirstFrame)) {
    // frameSwapped comes from the render thread with the threaded render loop: the time is
    // taken there, the callback runs here.
    connect(
        &window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_seen.exchange(true)) return;
            const qint64 at = wallClockMicroseconds();
            QMetaObject::invokeMethod(
                this, [this, at] { m_onFirstFrame(at); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void exitAfterFirstFrame(QQuickWindow& window) {
    new FirstFrameProbe(
        window,
        [](qint64 at) {
            // bench/startup/run reads these three lines.
            Terminal::say(QStringLiteral("first-frame-us=%1\npeak-rss-kib=%2\ncpu-ms=%3")
                              .arg(at)
                              .arg(peakResidentKiB())
                              .arg(processCpuMilliseconds()));
            QCoreApplication::quit();
        },
        &window);
}

}  // namespace pantrelo
