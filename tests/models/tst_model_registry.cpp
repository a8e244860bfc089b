// The model registry: construction on first use, declaration order, dependencies that
// follow notifications, and a replaced model rebuilt when its sources notify.
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "core/model_registry.h"
#include "core/observable_model.h"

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

TestModel* as(QObject* model) {
    return qobject_cast<TestModel*>(model);
}

void disposeReplaced() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class ModelRegistryTest : public QObject {
    Q_OBJECT

    // The start-up declarations with test models: the stores model is built from the
    // current position, favourites and settings, and replaced when position or settings
    // notify.
    struct StoresWiring {
        ModelRegistry registry{nullptr};
        int storesBuilt = 0;
        StoresWiring() {
            registry.declare("PositionModel", [](ModelRegistry&) { return new TestModel; });
            registry.declare("FavoriteStoresModel", [](ModelRegistry&) { return new TestModel; });
            registry.declare("SettingsModel", [](ModelRegistry&) { return new TestModel; });
            registry.declareReplaced(
                "StoresModel", {"PositionModel", "SettingsModel"}, [this](ModelRegistry& r) {
                    ++storesBuilt;
                    const auto* position = as(r.obtain("PositionModel"));
                    const auto* favorites = as(r.obtain("FavoriteStoresModel"));
                    const auto* settings = as(r.obtain("SettingsModel"));
                    return new TestModel(QStringLiteral("%1/%2/%3")
                                             .arg(position->value)
                                             .arg(favorites->value)
                                             .arg(settings->value));
                });
        }
        TestModel* model(const char* type) { return as(registry.obtain(type)); }
    };

private slots:
    void aModelIsConstructedOnFirstUseOnly() {
        ModelRegistry registry(nullptr);
        QHash<QString, int> built;
        for (const char* type : {"A", "B", "C"})
            registry.declare(type, [&built, type](ModelRegistry&) {
                ++built[type];
                return new TestModel;
            });
        QSignalSpy constructed(&registry, &ModelRegistry::constructed);
        QVERIFY(!registry.existing("B"));
        QCOMPARE(built.value("B"), 0);

        QObject* first = registry.obtain("B");
        QVERIFY(first);
        QCOMPARE(registry.obtain("B"), first);
        QCOMPARE(registry.existing("B"), first);
        QCOMPARE(built.value("B"), 1);
        QCOMPARE(built.value("A") + built.value("C"), 0);
        QCOMPARE(constructed.count(), 1);
        QCOMPARE(first->parent(), &registry);
    }

    void aModelMayObtainOnlyThoseDeclaredBeforeIt() {
        ModelRegistry registry(nullptr);
        registry.declare("Earlier", [](ModelRegistry&) { return new TestModel; });
        QObject* laterGot = nullptr;
        registry.declare("Later", [&laterGot](ModelRegistry& r) {
            laterGot = r.obtain("Earlier");
            return new TestModel;
        });
        QVERIFY(registry.obtain("Later"));
        QVERIFY(laterGot);
        QCOMPARE(laterGot, registry.existing("Earlier"));

        ModelRegistry reversed(nullptr);
        bool asked = false;
        QObject* earlierGot = nullptr;
        reversed.declare("Earlier", [&](ModelRegistry& r) {
            asked = true;
            earlierGot = r.obtain("Later");
            return new TestModel;
        });
        reversed.declare("Later", [](ModelRegistry&) { return new TestModel; });
        QTest::ignoreMessage(QtWarningMsg,
                             "Models: Later may not be obtained while Earlier is constructed");
        QVERIFY(reversed.obtain("Earlier"));
        QVERIFY(asked);
        QCOMPARE(earlierGot, nullptr);
        QVERIFY(!reversed.existing("Later"));
    }

    void anUndeclaredTypeGivesNothing() {
        ModelRegistry registry(nullptr);
        QTest::ignoreMessage(QtWarningMsg, "Models: no model of type Missing is declared");
        QCOMPARE(registry.obtain("Missing"), nullptr);
    }

    void aDependencyCountsNotifications() {
        ModelRegistry registry(nullptr);
        registry.declare("A", [](ModelRegistry&) { return new TestModel; });
        ModelDependency dependency(registry, "A");
        QSignalSpy revisions(&dependency, &ModelDependency::revisionChanged);
        QCOMPARE(dependency.model(), registry.existing("A"));

        as(dependency.model())->poke();
        as(dependency.model())->poke();
        QCOMPARE(revisions.count(), 2);
        QCOMPARE(dependency.revision(), 2);
    }

    void beforeTheStoresSectionNothingIsReplaced() {
        StoresWiring wiring;
        wiring.model("PositionModel")->poke();
        wiring.model("SettingsModel")->poke();
        QCOMPARE(wiring.storesBuilt, 0);
        QVERIFY(!wiring.registry.existing("StoresModel"));
    }

    void aSourceNotificationReplacesTheStoresModel_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("position") << "PositionModel" << true;
        QTest::newRow("settings, e.g. a theme change") << "SettingsModel" << true;
        QTest::newRow("favourites") << "FavoriteStoresModel" << false;
    }
    void aSourceNotificationReplacesTheStoresModel() {
        QFETCH(QString, source);
        QFETCH(bool, replaced);
        StoresWiring wiring;
        QPointer<TestModel> first = wiring.model("StoresModel");
        QCOMPARE(first->built(), QStringLiteral("0/0/0"));
        ModelDependency screen(wiring.registry, "StoresModel");
        QSignalSpy modelChanged(&screen, &ModelDependency::modelChanged);

        as(wiring.registry.obtain(source))->poke();
        disposeReplaced();

        QCOMPARE(wiring.storesBuilt, replaced ? 2 : 1);
        QCOMPARE(modelChanged.count(), replaced ? 1 : 0);
        QCOMPARE(first.isNull(), replaced);
        auto* current = as(wiring.registry.existing("StoresModel"));
        QCOMPARE(screen.model(), current);
        if (replaced) {
            const QString expected = source == "PositionModel" ? "1/0/0" : "0/0/1";
            QCOMPARE(current->built(), expected);
        }
    }

    // Screens follow the new instance and hear only from it.
    void aReplacedModelIsNoLongerFollowed() {
        StoresWiring wiring;
        QPointer<TestModel> first = wiring.model("StoresModel");
        ModelDependency screen(wiring.registry, "StoresModel");
        QSignalSpy revisions(&screen, &ModelDependency::revisionChanged);

        wiring.model("PositionModel")->poke();
        auto* second = as(screen.model());
        QVERIFY(second && second != first);
        first->poke();  // still alive until the loop turns
        QCOMPARE(revisions.count(), 0);
        second->poke();
        QCOMPARE(revisions.count(), 1);

        wiring.model("SettingsModel")->poke();
        wiring.model("PositionModel")->poke();
        disposeReplaced();
        QCOMPARE(wiring.storesBuilt, 4);
        QVERIFY(first.isNull());
        QCOMPARE(wiring.registry.findChildren<TestModel*>().size(), 4);  // 3 sources + 1
    }
};

QTEST_MAIN(ModelRegistryTest)
#include "tst_model_registry.moc"
