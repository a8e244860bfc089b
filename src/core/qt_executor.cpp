#include "core/qt_executor.h"

#include <QMetaObject>

namespace pantrelo {

void QtExecutor::post(std::function<void()> task) {
    if (!m_context) return;
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

}  // namespace pantrelo
