#include "core/message_host_key.h"

#include "core/model_registry.h"

namespace pantrelo {

MessageHostKey::MessageHostKey(QObject* parent) : QObject(parent) {}

void MessageHostKey::setHost(QObject* host) {
    if (host == m_host) return;
    if (m_host) disconnect(m_host, nullptr, this, nullptr);
    m_host = host;
    m_onAction = {};
    if (m_host) {
        const int signal = m_host->metaObject()->indexOfSignal("actionTriggered()");
        if (signal >= 0)
            connect(m_host, m_host->metaObject()->method(signal), this,
                    staticMetaObject.method(staticMetaObject.indexOfSlot("onActionTriggered()")));
        connect(m_host, &QObject::destroyed, this, [this] {
            m_onAction = {};
            emit hostChanged();
        });
    }
    emit hostChanged();
}

bool MessageHostKey::showMessage(const QString& text, int durationMs, const QString& actionLabel,
                                 std::function<void()> onAction) {
    if (!m_host) return false;
    m_onAction = std::move(onAction);
    return QMetaObject::invokeMethod(m_host, "show", Q_ARG(QVariant, text),
                                     Q_ARG(QVariant, durationMs), Q_ARG(QVariant, actionLabel));
}

bool MessageHostKey::show(const QString& text, int durationMs, const QString& actionLabel,
                          const QJSValue& onAction) {
    std::function<void()> callback;
    if (onAction.isCallable()) callback = [onAction]() mutable { onAction.call(); };
    return showMessage(text, durationMs, actionLabel, std::move(callback));
}

bool MessageHostKey::hide() {
    if (!m_host) return false;
    m_onAction = {};
    return QMetaObject::invokeMethod(m_host, "hide");
}

void MessageHostKey::onActionTriggered() {
    auto action = std::move(m_onAction);
    m_onAction = {};
    if (action) action();
}

MessageHostKey* MessageHostKey::create(QQmlEngine* engine, QJSEngine*) {
    return ModelRegistry::singleton<MessageHostKey>(engine);
}

}  // namespace pantrelo
