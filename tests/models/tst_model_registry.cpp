// The model registry: construction on first use, declaration order, one instance for the
// registry's life.
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "core/model_registry.h"
#include "core/observable_model.h"

using namespace pantrelo;

namespace {

// A model that notifies when poked and remembers what it was built from.
class TestModel : public ObservableModel {
    Q_OBJECT

public:
    explicit TestModel(QString built = {}) : m_built(std::move(built)) {}
    [[nodiscard]] const QString& built() const { return m_built; }
    int value = 0;
    void poke() {
        ++value;
        emit changed();
    }

private:
    QString m_built;
};

// What quick add sees of the recipes: an interface of core, not the model's class.
class Products {
public:
    virtual ~Products() = default;
    [[nodiscard]] virtual int count() const = 0;
};

class Book : public TestModel, public Products {
    Q_OBJECT

public:
    [[nodiscard]] int count() const override { return 3; }
};

// One class per declaration: the registry knows its models by their type.
class A : public TestModel {
    Q_OBJECT
};
class B : public TestModel {
    Q_OBJECT
};
class C : public TestModel {
    Q_OBJECT
};
class Earlier : public TestModel {
    Q_OBJECT
};
class Later : public TestModel {
    Q_OBJECT
};
class Missing : public TestModel {
    Q_OBJECT
};
class Source : public TestModel {
    Q_OBJECT
};
class Follower : public TestModel {
    Q_OBJECT
};

TestModel* as(QObject* model) {
    return qobject_cast<TestModel*>(model);
}

// Deletions posted to the loop run now: a model dropped behind the screens would go here.
void disposeReplaced() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class ModelRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void aModelIsConstructedOnFirstUseOnly() {
        ModelRegistry registry(nullptr);
        QHash<QString, int> built;
        registry.declare<A>([&built](ModelRegistry&) {
            ++built["A"];
            return new A;
        });
        registry.declare<B>([&built](ModelRegistry&) {
            ++built["B"];
            return new B;
        });
        registry.declare<C>([&built](ModelRegistry&) {
            ++built["C"];
            return new C;
        });
        QSignalSpy constructed(&registry, &ModelRegistry::constructed);
        QVERIFY(!registry.existing<B>());
        QCOMPARE(built.value("B"), 0);

        B* first = registry.obtain<B>();
        QVERIFY(first);
        QCOMPARE(registry.obtain<B>(), first);
        QCOMPARE(registry.existing<B>(), first);
        QCOMPARE(built.value("B"), 1);
        QCOMPARE(built.value("A") + built.value("C"), 0);
        QCOMPARE(constructed.count(), 1);
        QCOMPARE(first->parent(), &registry);
    }

    void aModelMayObtainOnlyThoseDeclaredBeforeIt() {
        ModelRegistry registry(nullptr);
        registry.declare<Earlier>([](ModelRegistry&) { return new Earlier; });
        Earlier* laterGot = nullptr;
        registry.declare<Later>([&laterGot](ModelRegistry& r) {
            laterGot = r.obtain<Earlier>();
            return new Later;
        });
        QVERIFY(registry.obtain<Later>());
        QVERIFY(laterGot);
        QCOMPARE(laterGot, registry.existing<Earlier>());

        ModelRegistry reversed(nullptr);
        bool asked = false;
        Later* earlierGot = nullptr;
        reversed.declare<Earlier>([&](ModelRegistry& r) {
            asked = true;
            earlierGot = r.obtain<Later>();
            return new Earlier;
        });
        reversed.declare<Later>([](ModelRegistry&) { return new Later; });
        QTest::ignoreMessage(QtWarningMsg,
                             "Models: Later may not be obtained while Earlier is constructed");
        QVERIFY(reversed.obtain<Earlier>());
        QVERIFY(asked);
        QCOMPARE(earlierGot, nullptr);
        QVERIFY(!reversed.existing<Later>());
    }

    void anUndeclaredTypeGivesNothing() {
        ModelRegistry registry(nullptr);
        QTest::ignoreMessage(QtWarningMsg, "Models: no model of type Missing is declared");
        QCOMPARE(registry.obtain<Missing>(), nullptr);
    }

    // A model that notifies stays the one instance: nothing is rebuilt behind the screens.
    void aNotifyingModelStaysTheOneInstance() {
        ModelRegistry registry(nullptr);
        int built = 0;
        registry.declare<Source>([](ModelRegistry&) { return new Source; });
        registry.declare<Follower>([&built](ModelRegistry& r) {
            ++built;
            (void)r.obtain<Source>();
            return new Follower;
        });
        QPointer<Follower> follower = registry.obtain<Follower>();
        registry.obtain<Source>()->poke();
        as(follower.data())->poke();
        disposeReplaced();
        QCOMPARE(built, 1);
        QVERIFY(follower);
        QCOMPARE(registry.obtain<Follower>(), follower.data());
    }

    // A service made elsewhere is handed out as it is, and stays its owner's.
    void aProvidedObjectIsHandedOutAndNotOwned() {
        A service;
        {
            ModelRegistry registry(nullptr);
            registry.provide<A>(&service);
            QCOMPARE(registry.existing<A>(), &service);
            QCOMPARE(registry.obtain<A>(), &service);
            QVERIFY(registry.isDeclared<A>());
            QVERIFY(!registry.isDeclared<B>());
        }
        // Alive after the registry: poking it would crash otherwise.
        service.poke();
        QCOMPARE(service.value, 1);
    }

    // Another feature reaches the model through the interface only, and does not make it.
    void aModelIsFoundThroughItsInterface() {
        ModelRegistry registry(nullptr);
        int built = 0;
        registry.declare<Book>([&built](ModelRegistry&) {
            ++built;
            return new Book;
        });
        registry.publishAs<Products, Book>();
        QCOMPARE(registry.existing<Products>(), nullptr);
        QCOMPARE(built, 0);
        Book* book = registry.obtain<Book>();
        Products* products = registry.existing<Products>();
        QVERIFY(products);
        QCOMPARE(products, static_cast<Products*>(book));
        QCOMPARE(products->count(), 3);
        QCOMPARE(registry.obtain<Products>(), products);
        QCOMPARE(built, 1);
    }

    // A QML singleton asks the registry of its own engine; another engine has none.
    void eachEngineAsksTheRegistryInstalledInIt() {
        QQmlEngine engine;
        QQmlEngine other;
        auto registry = std::make_unique<ModelRegistry>(nullptr);
        registry->declare<A>([](ModelRegistry&) { return new A; });
        registry->install(engine);
        QCOMPARE(ModelRegistry::of(&engine), registry.get());
        A* model = ModelRegistry::singleton<A>(&engine);
        QVERIFY(model);
        QCOMPARE(model, registry->existing<A>());
        QCOMPARE(QQmlEngine::objectOwnership(model), QQmlEngine::CppOwnership);

        QCOMPARE(ModelRegistry::of(&other), nullptr);
        QTest::ignoreMessage(QtWarningMsg,
                             "Models: no A for this engine: no registry was installed, or it does "
                             "not make one");
        QCOMPARE(ModelRegistry::singleton<A>(&other), nullptr);

        // A registry that goes leaves the engine without one, not with a dangling one.
        registry.reset();
        QCOMPARE(ModelRegistry::of(&engine), nullptr);
    }
};

QTEST_MAIN(ModelRegistryTest)
#include "tst_model_registry.moc"
