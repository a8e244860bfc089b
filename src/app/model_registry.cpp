#include "model_registry.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QQmlEngine>
#include <algorithm>

namespace {

constexpr const char* kEngineProperty = "_pantreloModels";

// Calls a function whenever a model emits `changed()`; the model's class is only known at
// run time, so the signal is found by name. Deleting the relay stops the listening.
class NotifyRelay final : public QObject {
    Q_OBJECT

public:
    NotifyRelay(QObject* model, std::function<void()> onNotify, QObject* parent)
        : QObject(parent), m_onNotify(std::move(onNotify)) {
        const QMetaObject* meta = model->metaObject();
        const int signal = meta->indexOfSignal("changed()");
        if (signal < 0) return;
        const int slot = staticMetaObject.indexOfSlot("relay()");
        connect(model, meta->method(signal), this, staticMetaObject.method(slot));
    }

public slots:
    void relay() { m_onNotify(); }

private:
    std::function<void()> m_onNotify;
};

}  // namespace

ModelRegistry::ModelRegistry(QObject* parent) : QObject(parent) {}

ModelRegistry::~ModelRegistry() {
    // Later models may hold on to earlier ones, so they go first.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        for (auto& c : it->sourceConnections) disconnect(c);
        delete it->model.data();
    }
}

void ModelRegistry::declare(const QString& type, Factory factory) {
    Q_ASSERT(indexOf(type) < 0);
    m_entries.push_back(Entry{type, std::move(factory), {}, nullptr, {}});
}

void ModelRegistry::declareReplaced(const QString& type, const QStringList& sources,
                                    Factory factory) {
    Q_ASSERT(indexOf(type) < 0);
    for ([[maybe_unused]] const QString& source : sources) Q_ASSERT(isDeclared(source));
    m_entries.push_back(Entry{type, std::move(factory), sources, nullptr, {}});
}

int ModelRegistry::indexOf(const QString& type) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].type == type) return static_cast<int>(i);
    return -1;
}

bool ModelRegistry::isDeclared(const QString& type) const {
    return indexOf(type) >= 0;
}

QObject* ModelRegistry::existing(const QString& type) const {
    const int index = indexOf(type);
    return index < 0 ? nullptr : m_entries[static_cast<std::size_t>(index)].model.data();
}

QObject* ModelRegistry::obtain(const QString& type) {
    const int index = indexOf(type);
    if (index < 0) {
        qWarning("Models: no model of type %s is declared", qPrintable(type));
        return nullptr;
    }
    if (!m_constructing.empty() && index >= m_constructing.back()) {
        qWarning("Models: %s may not be obtained while %s is constructed", qPrintable(type),
                 qPrintable(m_entries[static_cast<std::size_t>(m_constructing.back())].type));
        return nullptr;
    }
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.model) return entry.model;
    QObject* model = construct(index);
    if (!model) return nullptr;
    // A replaced model listens to its sources only from its first construction on.
    for (const QString& source : entry.sources) {
        QObject* sourceModel = obtain(source);
        if (!sourceModel) continue;
        auto* relay = new NotifyRelay(
            sourceModel, [this, index] { rebuild(index); }, this);
        entry.sourceConnections.push_back(
            connect(sourceModel, &QObject::destroyed, relay, &QObject::deleteLater));
    }
    return model;
}

QObject* ModelRegistry::construct(int index) {
    m_constructing.push_back(index);
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    QObject* model = entry.factory(*this);
    m_constructing.pop_back();
    if (!model) return nullptr;
    if (!model->parent()) model->setParent(this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    m_entries[static_cast<std::size_t>(index)].model = model;
    emit constructed(m_entries[static_cast<std::size_t>(index)].type, model);
    return model;
}

void ModelRegistry::rebuild(int index) {
    QPointer<QObject> previous = m_entries[static_cast<std::size_t>(index)].model;
    QObject* model = construct(index);
    if (!model) {
        m_entries[static_cast<std::size_t>(index)].model = previous;
        return;
    }
    emit replaced(m_entries[static_cast<std::size_t>(index)].type, model);
    // Nobody follows the previous instance any more; it goes at the next turn of the loop,
    // so that a caller still on its stack is not pulled from under it.
    if (previous) previous->deleteLater();
}

void ModelRegistry::install(QQmlEngine& engine) {
    engine.setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
}

ModelRegistry* ModelRegistry::of(const QQmlEngine* engine) {
    if (!engine) return nullptr;
    return qobject_cast<ModelRegistry*>(engine->property(kEngineProperty).value<QObject*>());
}

ModelRegistry* ModelRegistry::create(QQmlEngine* engine, QJSEngine*) {
    ModelRegistry* registry = of(engine);
    if (registry)
        QJSEngine::setObjectOwnership(registry, QJSEngine::CppOwnership);
    else
        qWarning("Models: no registry was installed in this engine");
    return registry;
}

// ---------------------------------------------------------------------------------------

ModelDependency::ModelDependency(QObject* parent) : QObject(parent) {}

ModelDependency::ModelDependency(ModelRegistry& registry, const QString& type, QObject* parent)
    : QObject(parent), m_registry(&registry), m_type(type), m_complete(true) {
    attach();
}

void ModelDependency::setType(const QString& type) {
    if (type == m_type) return;
    m_type = type;
    emit typeChanged();
    if (m_complete) attach();
}

void ModelDependency::componentComplete() {
    m_complete = true;
    if (!m_registry) m_registry = ModelRegistry::of(qmlEngine(this));
    attach();
}

void ModelDependency::attach() {
    disconnect(m_replacedConnection);
    if (!m_registry || m_type.isEmpty()) {
        follow(nullptr);
        return;
    }
    m_replacedConnection = connect(m_registry, &ModelRegistry::replaced, this,
                                   [this](const QString& type, QObject* model) {
                                       if (type == m_type) follow(model);
                                   });
    follow(m_registry->obtain(m_type));
}

void ModelDependency::follow(QObject* model) {
    if (model == m_model) return;
    // Stop listening to the previous instance before taking the new one.
    for (QObject* relay : findChildren<NotifyRelay*>(Qt::FindDirectChildrenOnly)) delete relay;
    m_model = model;
    if (model)
        new NotifyRelay(
            model, [this] { onNotified(); }, this);
    emit modelChanged();
}

void ModelDependency::onNotified() {
    ++m_revision;
    emit notified();
    emit revisionChanged();
}

#include "model_registry.moc"
