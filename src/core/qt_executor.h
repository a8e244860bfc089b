// Runs the box store's file tasks on the Qt event loop of the thread that owns it.
#pragma once

#include <QObject>
#include <QPointer>

#include "storage/future.h"

// Each task is posted as a queued call, so tasks run one at a time in the order posted,
// between the other events of the loop.

namespace pantrelo {

class QtExecutor final : public varn::Executor {
public:
    // `context` decides the thread; tasks posted after it is gone are dropped.
    explicit QtExecutor(QObject* context) : m_context(context) {}

    void post(std::function<void()> task) override;
    // On a thread of its own; a queued call may be posted from any thread.
    bool runInBackground(std::function<void()>& work) override {
        return varn::startDetachedThread(work);
    }

private:
    QPointer<QObject> m_context;
};

}  // namespace pantrelo
