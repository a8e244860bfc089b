// The application-wide key of the root's transient-message host: the strip at the bottom of
// the window where short messages appear. The root attaches its host when it is built; C++
// models and screens show and hide messages through the key, from outside any screen.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace pantrelo {

class MessageHostKey : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The host item; it offers show(text, duration, actionLabel) and hide(), and emits
    // actionTriggered() when the user clicks the action.
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)

public:
    // No default: QML must take the published key from create(), never make its own.
    explicit MessageHostKey(QObject* parent);

    // nullptr before the root has been built.
    [[nodiscard]] QObject* host() const { return m_host; }
    void setHost(QObject* host);

    // Shows a message for `durationMs`, replacing the one shown; false without a host.
    bool showMessage(const QString& text, int durationMs, const QString& actionLabel = {},
                     std::function<void()> onAction = {});
    Q_INVOKABLE bool show(const QString& text, int durationMs, const QString& actionLabel = {},
                          const QJSValue& onAction = {});
    Q_INVOKABLE bool hide();

    // The one the application's registry provides.
    static MessageHostKey* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    void hostChanged();

private slots:
    void onActionTriggered();

private:
    QPointer<QObject> m_host;
    std::function<void()> m_onAction;
};

}  // namespace pantrelo
