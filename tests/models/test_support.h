// Shared pieces of the model tests: a box store on the Qt event loop in a temporary
// directory, and ways to wait for it.
#pragma once

#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/qt_executor.h"
#include "core/startup.h"
#include "storage/varn.h"

using namespace pantrelo;

// A box store whose file tasks run on the event loop, as in the application.
struct EventLoopStore {
    explicit EventLoopStore(const QString& home) { store.init(home.toStdString()); }
    ~EventLoopStore() { close(); }
    EventLoopStore(const EventLoopStore&) = delete;
    EventLoopStore& operator=(const EventLoopStore&) = delete;

    // Closes every box and waits until their files are written and closed.
    void close() {
        if (closed) return;
        closed = true;
        waitForFuture(store.close());
    }

    QObject context;
    QtExecutor executor{&context};
    varn::BoxStore store{executor};
    bool closed = false;
};

// The value of a future once the event loop has completed it.
template <class T>
T await(const varn::Future<T>& future) {
    if (!future.isReady()) {
        bool done = false;
        future.then([&done](const varn::Future<T>&) { done = true; });
        (void)QTest::qWaitFor([&done] { return done; }, 10000);
    }
    if (!future.isReady()) throw std::runtime_error("the store did not complete in time");
    return future.get();
}

// Let queued file tasks run.
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline qint64 fileSize(const QString& dir, const QString& file) {
    return QFileInfo(dir + QLatin1Char('/') + file).size();
}
