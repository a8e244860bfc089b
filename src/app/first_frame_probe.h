// Reports when a window has shown its first frame, for the start-up benchmark: the wall
// clock at that moment and the process's peak memory so far.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

class QQuickWindow;

// Microseconds since the Unix epoch.

namespace pantrelo {

[[nodiscard]] qint64 wallClockMicroseconds();
// The peak resident memory of this process in KiB, or -1 where it is not known.
[[nodiscard]] qint64 peakResidentKiB();
// The processor time this process has used so far (user and system), or -1.
[[nodiscard]] qint64 processCpuMilliseconds();

class FirstFrameProbe : public QObject {
    Q_OBJECT

public:
    // Calls `onFirstFrame(wallClockMicroseconds at the swap)` on this object's thread
    // once the first frame of `window` has been swapped to the screen.
    FirstFrameProbe(QQuickWindow& window, std::function<void(qint64)> onFirstFrame,
                    QObject* parent = nullptr);

private:
    std::function<void(qint64)> m_onFirstFrame;
    std::atomic<bool> m_seen{false};
};

// Prints "first-frame-us=<time>", "peak-rss-kib=<memory>" and "cpu-ms=<time>" on stdout
// and quits the application once `window` has shown its first frame.
void exitAfterFirstFrame(QQuickWindow& window);

}  // namespace pantrelo
