#include "core/model_registry.h"

#include <QHash>
#include <QJSEngine>

#include "core/logging.h"

namespace pantrelo {

namespace {

// The registry of each engine. A table beside the engines, not a property on them: the
// lookup is typed, and an engine or registry that goes takes its row with it.
QHash<const QQmlEngine*, QPointer<ModelRegistry>>& installed() {
    static QHash<const QQmlEngine*, QPointer<ModelRegistry>> registries;
    return registries;
}

}  // namespace

ModelRegistry::ModelRegistry(QObject* parent) : QObject(parent) {}

ModelRegistry::~ModelRegistry() {
    // Later models may hold on to earlier ones, so they go first. What was provided stays
    // with its owner.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->factory) delete it->object.data();
}

void ModelRegistry::add(Entry entry) {
    Q_ASSERT(indexOf(entry.type) < 0);
    m_entries.push_back(std::move(entry));
}

int ModelRegistry::indexOf(std::type_index type) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].type == type) return static_cast<int>(i);
    return -1;
}

QObject* ModelRegistry::existingAt(int index) const {
    const Entry& entry = m_entries[static_cast<std::size_t>(index)];
    return entry.target >= 0 ? existingAt(entry.target) : entry.object.data();
}

QObject* ModelRegistry::obtainAt(int index) {
    const Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.target >= 0) return obtainAt(entry.target);
    if (!entry.factory) return entry.object;
    if (!m_constructing.empty() && index >= m_constructing.back()) {
        qCWarning(lcApp, "Models: %s may not be obtained while %s is constructed",
                  qPrintable(entry.name),
                  qPrintable(m_entries[static_cast<std::size_t>(m_constructing.back())].name));
        return nullptr;
    }
    if (QObject* model = entry.object) return model;
    return construct(index);
}

QObject* ModelRegistry::construct(int index) {
    m_constructing.push_back(index);
    QObject* model = m_entries[static_cast<std::size_t>(index)].factory(*this);
    m_constructing.pop_back();
    if (!model) return nullptr;
    if (!model->parent()) model->setParent(this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    entry.object = model;
    emit constructed(entry.name, model);
    return model;
}

void ModelRegistry::install(QQmlEngine& engine) {
    const QQmlEngine* key = &engine;
    if (!installed().contains(key))
        connect(&engine, &QObject::destroyed, [key] { installed().remove(key); });
    installed().insert(key, this);
}

ModelRegistry* ModelRegistry::of(const QQmlEngine* engine) {
    return engine ? installed().value(engine).data() : nullptr;
}

void ModelRegistry::warnUndeclared(const QString& type) {
    qCWarning(lcApp, "Models: no model of type %s is declared", qPrintable(type));
}

void ModelRegistry::warnNoSingleton(const QString& type) {
    qCWarning(lcApp,
              "Models: no %s for this engine: no registry was installed, or it does not make one",
              qPrintable(type));
}

}  // namespace pantrelo
