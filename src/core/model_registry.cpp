#include "core/model_registry.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <algorithm>

#include "core/observable_model.h"

namespace {

constexpr const char* kEngineProperty = "_pantreloModels";

// Calls `onNotify` whenever `model` notifies, until the returned connection is broken or
// `context` goes.
QMetaObject::Connection onNotified(QObject* model, QObject* context,
                                   std::function<void()> onNotify) {
    auto* observable = qobject_cast<ObservableModel*>(model);
    if (!observable) {
        qWarning("Models: %s does not notify", model->metaObject()->className());
        return {};
    }
    return QObject::connect(observable, &ObservableModel::changed, context, std::move(onNotify));
}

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
        entry.sourceConnections.push_back(
            onNotified(sourceModel, this, [this, index] { rebuild(index); }));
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

void ModelRegistry::warnNoSingleton(const QString& type) {
    qWarning("Models: no %s for this engine: no registry was installed, or it does not make one",
             qPrintable(type));
}

// ---------------------------------------------------------------------------------------

ModelDependency::ModelDependency(ModelRegistry& registry, const QString& type, QObject* parent)
    : QObject(parent), m_registry(&registry), m_type(type) {
    attach();
}

void ModelDependency::setType(const QString& type) {
    if (type == m_type) return;
    m_type = type;
    emit typeChanged();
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
    disconnect(m_notifiedConnection);
    m_model = model;
    if (model) m_notifiedConnection = onNotified(model, this, [this] { countNotification(); });
    emit modelChanged();
}

void ModelDependency::countNotification() {
    ++m_revision;
    emit notified();
    emit revisionChanged();
}
