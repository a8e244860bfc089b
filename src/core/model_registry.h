// Makes the application's observable models by their type. A model is constructed the first
// time it is obtained and lives as long as the registry, unless it is a replaced model: one
// that is rebuilt whenever one of its source models notifies.
//
// A model notifies through ObservableModel::changed(). Screens reach a model as the typed
// QML singleton of its class (`GroceryListModel.undo()`), which the registry makes when it
// is first used; bindings on it render again when it notifies. A replaced model is followed
// through a ModelDependency, which takes each new instance and counts its notifications.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QQmlEngine;
class QJSEngine;

class ModelRegistry : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<QObject*(ModelRegistry&)>;

    // No default constructor: the registry belongs to the application's runtime, which
    // installs it in the engine.
    explicit ModelRegistry(QObject* parent);
    ~ModelRegistry() override;

    // Declarations come in a fixed order; a model's factory may obtain only the models
    // declared before it.
    void declare(const QString& type, Factory factory);
    // A model rebuilt by `factory` whenever one of `sources` (declared before it) notifies;
    // the previous instance is dropped and disposed of.
    void declareReplaced(const QString& type, const QStringList& sources, Factory factory);

    // The model, constructed now if this is the first time; nullptr if it is not declared.
    QObject* obtain(const QString& type);
    template <class T>
    [[nodiscard]] T* obtain() {
        return qobject_cast<T*>(obtain(typeName<T>()));
    }
    // The model if it has been constructed, without constructing it.
    [[nodiscard]] QObject* existing(const QString& type) const;
    template <class T>
    [[nodiscard]] T* existing() const {
        return qobject_cast<T*>(existing(typeName<T>()));
    }
    [[nodiscard]] bool isDeclared(const QString& type) const;

    // Makes this registry the one whose models the screens of `engine` use.
    void install(QQmlEngine& engine);
    [[nodiscard]] static ModelRegistry* of(const QQmlEngine* engine);

    // The model of class T for the screens of `engine`: what a model's QML singleton
    // factory returns. The engine never owns it.
    template <class T>
    static T* singleton(QQmlEngine* engine) {
        ModelRegistry* registry = of(engine);
        T* model = registry ? registry->obtain<T>() : nullptr;
        if (!model) warnNoSingleton(typeName<T>());
        return model;
    }

signals:
    void constructed(const QString& type, QObject* model);
    // `model` took the place of the previous instance of `type`.
    void replaced(const QString& type, QObject* model);

private:
    template <class T>
    static QString typeName() {
        return QString::fromLatin1(T::staticMetaObject.className());
    }
    static void warnNoSingleton(const QString& type);

    struct Entry {
        QString type;
        Factory factory;
        QStringList sources;  // empty unless the model is replaced
        QPointer<QObject> model;
        std::vector<QMetaObject::Connection> sourceConnections;
    };
    [[nodiscard]] int indexOf(const QString& type) const;
    QObject* construct(int index);
    void rebuild(int index);

    std::vector<Entry> m_entries;
    // The declaration positions of the factories running now, innermost last.
    std::vector<int> m_constructing;
};

// A dependency on one model: `model` follows the model's replacements and `revision` grows
// by one at each of its notifications, so that bindings on either render again.
class ModelDependency : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QObject* model READ model NOTIFY modelChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    ModelDependency(ModelRegistry& registry, const QString& type, QObject* parent = nullptr);

    [[nodiscard]] QString type() const { return m_type; }
    void setType(const QString& type);
    [[nodiscard]] QObject* model() const { return m_model; }
    [[nodiscard]] int revision() const { return m_revision; }

signals:
    void typeChanged();
    void modelChanged();
    void revisionChanged();
    // The model notified (each notification, also when `revision` is not read).
    void notified();

private:
    void attach();
    void follow(QObject* model);
    void countNotification();

    QPointer<ModelRegistry> m_registry;
    QString m_type;
    QPointer<QObject> m_model;
    QMetaObject::Connection m_replacedConnection;
    QMetaObject::Connection m_notifiedConnection;
    int m_revision = 0;
};
