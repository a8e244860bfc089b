// The position model's permission paths, messages and notifications, on a fake service.
#include <QSignalSpy>
#include <QTest>

#include "core/message_host_key.h"
#include "map/position/position_model.h"
#include "tst_stores_support.h"

using namespace pantrelo;

using Permission = PositionService::Permission;
Q_DECLARE_METATYPE(PositionService::Permission)

class PositionModelTest : public QObject {
    Q_OBJECT

private slots:
    void permissionPaths_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<Permission>("requestAnswer");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("located");
        QTest::addColumn<QString>("problem");  // what the screens show instead of waiting
        QTest::newRow("service off")
            << false << Permission::WhileInUse << Permission::WhileInUse << "enabled"
            << PositionModel::kServiceOff << false << PositionModel::kProblemServiceOff;
        QTest::newRow("denied, then denied")
            << true << Permission::Denied << Permission::Denied << "enabled check request"
            << PositionModel::kDenied << false << PositionModel::kProblemDenied;
        QTest::newRow("denied, then denied forever")
            << true << Permission::Denied << Permission::DeniedForever << "enabled check request"
            << PositionModel::kDeniedForever << false << PositionModel::kProblemDenied;
        QTest::newRow("denied forever already")
            << true << Permission::DeniedForever << Permission::WhileInUse << "enabled check"
            << PositionModel::kDeniedForever << false << PositionModel::kProblemDenied;
        QTest::newRow("denied, then granted")
            << true << Permission::Denied << Permission::Always << "enabled check request position"
            << QString() << true << QString();
        QTest::newRow("granted while in use")
            << true << Permission::WhileInUse << Permission::Denied << "enabled check position"
            << QString() << true << QString();
        QTest::newRow("granted always")
            << true << Permission::Always << Permission::Denied << "enabled check position"
            << QString() << true << QString();
    }
    void permissionPaths() {
        QFETCH(bool, enabled);
        QFETCH(Permission, permission);
        QFETCH(Permission, requestAnswer);
        QFETCH(QString, calls);
        QFETCH(QString, message);
        QFETCH(bool, located);
        QFETCH(QString, problem);
        FakeMessageHost host;
        MessageHostKey messages(nullptr);
        messages.setHost(&host);
        auto* service = new FakePositionService;
        service->enabled = enabled;
        service->permission = permission;
        service->requestAnswer = requestAnswer;
        PositionModel model(service, &messages);
        QSignalSpy changed(&model, &PositionModel::changed);
        QVERIFY(!model.hasPermission());
        QVERIFY(changed.wait(5000));  // the check has ended
        QCOMPARE(model.hasPermission(), located);
        if (located) QVERIFY(changed.count() == 2 || changed.wait(5000));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCOMPARE(changed.count(), located ? 2 : 1);
        QCOMPARE(service->calls.join(QLatin1Char(' ')), calls);
        QCOMPARE(host.texts, message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) QVERIFY(host.actions[0].isEmpty());
        QCOMPARE(model.hasPosition(), located);
        if (located) {
            QCOMPARE(model.latitude(), 50.0614);
            QCOMPARE(model.longitude(), 19.9366);
        }
        QCOMPARE(model.unavailable(), !located);
        QCOMPARE(model.problem(), problem);
    }

    // No message, but the screens learn that no position is coming.
    void aServiceWithoutAPositionStaysSilent() {
        FakeMessageHost host;
        MessageHostKey messages(nullptr);
        messages.setHost(&host);
        auto* service = new FakePositionService;
        service->position.reset();
        PositionModel model(service, &messages);
        QSignalSpy changed(&model, &PositionModel::changed);
        QVERIFY(changed.wait(5000));
        QVERIFY(model.hasPermission());
        QVERIFY(!model.unavailable());
        QVERIFY(changed.wait(5000));
        QVERIFY(!changed.wait(200));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!model.hasPosition());
        QVERIFY(model.unavailable());
        QCOMPARE(model.problem(), PositionModel::kProblemNoFix);
        QVERIFY(host.texts.isEmpty());
    }

    // A fix off the globe (a receiver's garbled sentence) is no fix: the stores search and the
    // map would size their work from it.
    void aFixOffTheGlobeIsNoFix_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::newRow("longitude 1e308") << 50.0 << 1e308;
        QTest::newRow("latitude 95") << 95.0 << 19.9;
        QTest::newRow("longitude -180.5") << 50.0 << -180.5;
    }
    void aFixOffTheGlobeIsNoFix() {
        QFETCH(double, lat);
        QFETCH(double, lng);
        auto* service = new FakePositionService;
        service->position = QGeoCoordinate(lat, lng);
        PositionModel model(service, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return model.unavailable(); }, 5000));
        QVERIFY(!model.hasPosition());
        QCOMPARE(model.problem(), PositionModel::kProblemNoFix);
    }

    // A service that never answers: the model gives up after its time for a fix, once, and
    // still takes a position that comes later.
    void noFixInTimeMakesThePositionUnavailable() {
        FakeMessageHost host;
        MessageHostKey messages(nullptr);
        messages.setHost(&host);
        auto* service = new FakePositionService;
        service->answers = false;
        PositionModel model(service, &messages, nullptr, 50);
        QSignalSpy changed(&model, &PositionModel::changed);
        QVERIFY(QTest::qWaitFor([&] { return model.unavailable(); }, 10000));
        QCOMPARE(changed.count(), 2);  // the check, then giving up
        QCOMPARE(model.problem(), PositionModel::kProblemNoFix);
        QVERIFY(host.texts.isEmpty());
        QVERIFY(service->pending);
        service->pending(QGeoCoordinate(52.2297, 21.0122));
        QCOMPARE(changed.count(), 3);
        QVERIFY(model.hasPosition());
        QVERIFY(!model.unavailable());
        QVERIFY(model.problem().isEmpty());
        QCOMPARE(model.latitude(), 52.2297);
    }

    // A fix that comes in time stops the clock: nothing is given up afterwards.
    void aFixInTimeIsNotGivenUpLater() {
        auto* service = new FakePositionService;
        PositionModel model(service, nullptr, nullptr, 100);
        QVERIFY(QTest::qWaitFor([&] { return model.hasPosition(); }, 10000));
        QSignalSpy changed(&model, &PositionModel::changed);
        QTest::qWait(300);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model.unavailable());
    }
};

QTEST_MAIN(PositionModelTest)
#include "tst_position_model.moc"
