// The stores model the screens show. A new one is built whenever the position, the settings
// or the chosen place change, so a screen follows the current one through this element
// rather than holding an instance.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

#include "map/stores/stores_model.h"

class ModelDependency;

class CurrentStores : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // While false, no stores model is obtained (screens given their models by a test).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(StoresModel* model READ model NOTIFY modelChanged)

public:
    explicit CurrentStores(QObject* parent = nullptr);

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] StoresModel* model() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void activeChanged();
    void modelChanged();

private:
    void follow();

    bool m_active = true;
    bool m_complete = false;
    QPointer<ModelDependency> m_dependency;
};
