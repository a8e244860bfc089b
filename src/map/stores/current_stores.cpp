#include "map/stores/current_stores.h"

#include <QQmlEngine>

#include "core/model_registry.h"

CurrentStores::CurrentStores(QObject* parent) : QObject(parent) {}

void CurrentStores::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
    if (m_complete) follow();
}

StoresModel* CurrentStores::model() const {
    return m_dependency ? qobject_cast<StoresModel*>(m_dependency->model()) : nullptr;
}

void CurrentStores::componentComplete() {
    m_complete = true;
    follow();
}

void CurrentStores::follow() {
    delete m_dependency.data();
    if (m_active) {
        ModelRegistry* registry = ModelRegistry::of(qmlEngine(this));
        if (!registry) {
            qWarning("CurrentStores: no model registry in this engine");
        } else {
            m_dependency = new ModelDependency(
                *registry, QString::fromLatin1(StoresModel::staticMetaObject.className()), this);
            connect(m_dependency, &ModelDependency::modelChanged, this,
                    &CurrentStores::modelChanged);
        }
    }
    emit modelChanged();
}
