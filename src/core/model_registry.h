// What the screens reach, by its type: the application's observable models and the services
// beside them (the save status, the message key, the backup, the position service, the tile
// server). A declared model is constructed the first time it is obtained and lives as long as
// the registry; a provided service is made and owned by the runtime and only handed out here.
//
// A model notifies through ObservableModel::changed(). Screens reach a model or service as the
// typed QML singleton of its class (`GroceryListModel.newList(…)`, `SaveStatus.unsaved`), whose
// create() asks the registry installed for its engine; bindings on it render again when it
// notifies. A model that depends on others listens to them itself.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

class QJSEngine;

namespace pantrelo {

class ModelRegistry : public QObject {
    Q_OBJECT

public:
    // No default constructor: the registry belongs to the application's runtime, which
    // installs it in the engine.
    explicit ModelRegistry(QObject* parent);
    ~ModelRegistry() override;

    // Declarations come in a fixed order; a model's factory may obtain only what was declared
    // or provided before it.
    template <class T, class Factory>
    void declare(Factory factory) {
        add(Entry{typeid(T), nameOf<T>(),
                  [f = std::move(factory)](ModelRegistry& registry) -> QObject* {
                      T* made = f(registry);
                      return made;
                  },
                  nullptr, -1, &asType<T>});
    }
    // An object made and owned by someone else, handed out as it is and never deleted here.
    template <class T>
    void provide(T* object) {
        add(Entry{typeid(T), nameOf<T>(), {}, object, -1, &asType<T>});
    }
    // Asking for `Interface` gives the object declared as T, so that a feature reaches another
    // through an interface of core without knowing its class (quick add and the recipes).
    template <class Interface, class T>
    void publishAs() {
        const int target = indexOf(typeid(T));
        Q_ASSERT(target >= 0);
        add(Entry{typeid(Interface),
                  nameOf<Interface>(),
                  {},
                  nullptr,
                  target,
                  &asInterface<Interface, T>});
    }

    // The object, constructed now if this is the first time; nullptr if it is not declared.
    template <class T>
    [[nodiscard]] T* obtain() {
        const int index = indexOf(typeid(T));
        if (index < 0) {
            warnUndeclared(nameOf<T>());
            return nullptr;
        }
        return cast<T>(index, obtainAt(index));
    }
    // The object if it has been constructed, without constructing it.
    template <class T>
    [[nodiscard]] T* existing() const {
        const int index = indexOf(typeid(T));
        return index < 0 ? nullptr : cast<T>(index, existingAt(index));
    }
    template <class T>
    [[nodiscard]] bool isDeclared() const {
        return indexOf(typeid(T)) >= 0;
    }

    // Makes this registry the one whose objects the screens of `engine` use, until the engine
    // or the registry goes.
    void install(QQmlEngine& engine);
    [[nodiscard]] static ModelRegistry* of(const QQmlEngine* engine);

    // The object of class T for the screens of `engine`: what a QML singleton's create()
    // returns. The engine never owns it.
    template <class T>
    static T* singleton(QQmlEngine* engine) {
        ModelRegistry* registry = of(engine);
        T* object = registry ? registry->obtain<T>() : nullptr;
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        else
            warnNoSingleton(nameOf<T>());
        return object;
    }

signals:
    void constructed(const QString& type, QObject* model);

private:
    // The object of the entry as the entry's type, behind a void pointer that only the
    // entry's own type reads back.
    using Caster = void* (*)(QObject*);
    template <class T>
    static void* asType(QObject* object) {
        return static_cast<T*>(object);
    }
    template <class Interface, class T>
    static void* asInterface(QObject* object) {
        return static_cast<Interface*>(static_cast<T*>(object));
    }
    template <class T>
    [[nodiscard]] T* cast(int index, QObject* object) const {
        return object ? static_cast<T*>(m_entries[static_cast<std::size_t>(index)].cast(object))
                      : nullptr;
    }
    template <class T>
    static QString nameOf() {
        if constexpr (requires { T::staticMetaObject.className(); })
            return QString::fromLatin1(T::staticMetaObject.className());
        else
            return QString::fromLatin1(typeid(T).name());
    }
    static void warnUndeclared(const QString& type);
    static void warnNoSingleton(const QString& type);

    struct Entry {
        std::type_index type;
        QString name;
        std::function<QObject*(ModelRegistry&)> factory;  // empty for what is provided
        QPointer<QObject> object;
        int target;  // the entry that answers for an interface, else -1
        Caster cast;
    };
    void add(Entry entry);
    [[nodiscard]] int indexOf(std::type_index type) const;
    QObject* obtainAt(int index);
    [[nodiscard]] QObject* existingAt(int index) const;
    QObject* construct(int index);

    std::vector<Entry> m_entries;
    // The declaration positions of the factories running now, innermost last.
    std::vector<int> m_constructing;
};

}  // namespace pantrelo
