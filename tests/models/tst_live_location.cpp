// LiveLocation: follows a position source and a compass only while active, and reports what
// they say in the units the map draws with.
#include <QCompass>
#include <QCompassReading>
#include <QGeoPositionInfoSource>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSensorBackend>
#include <QSensorManager>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <optional>

#include "core/model_registry.h"
#include "map/position/live_location.h"
#include "platform/position_service.h"

using namespace pantrelo;

namespace {

// A source that delivers the fixes a test hands it, whether it was started or not, as a real
// source may deliver one that was already on its way.
class FakeSource : public QGeoPositionInfoSource {
    Q_OBJECT

public:
    explicit FakeSource(QObject* parent = nullptr) : QGeoPositionInfoSource(parent) {}

    QGeoPositionInfo lastKnownPosition(bool = false) const override { return last; }
    PositioningMethods supportedPositioningMethods() const override {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {
        running = true;
        ++starts;
    }
    void stopUpdates() override { running = false; }
    void requestUpdate(int) override {}

    void deliver(double lat, double lng, std::optional<double> accuracy) {
        QGeoPositionInfo info(QGeoCoordinate(lat, lng), QDateTime::currentDateTimeUtc());
        if (accuracy) info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, *accuracy);
        emit positionUpdated(info);
    }

    QGeoPositionInfo last;
    bool running = false;
    int starts = 0;
};

// A position service whose live source is the test's own (nullptr: the device has none). It
// counts how often it was asked for one; the one-shot questions are the position model's.
class FakeService : public PositionService {
public:
    explicit FakeService(QGeoPositionInfoSource* source) : m_source(source) {}

    void isLocationServiceEnabled(std::function<void(bool)>) override {}
    void checkPermission(std::function<void(Permission)>) override {}
    void requestPermission(std::function<void(Permission)>) override {}
    void getCurrentPosition(std::function<void(std::optional<QGeoCoordinate>)>) override {}
    QGeoPositionInfoSource* createLiveSource(QObject*) override {
        ++asked;
        return m_source;
    }

    int asked = 0;

private:
    QGeoPositionInfoSource* m_source;
};

// The compass that tests turn by hand. The latest one made is `current`.
class FakeCompass : public QSensorBackend {
public:
    explicit FakeCompass(QSensor* sensor) : QSensorBackend(sensor) {
        setReading<QCompassReading>(&m_reading);
        addDataRate(1, 100);
        current = this;
    }
    ~FakeCompass() override {
        if (current == this) current = nullptr;
    }
    void start() override { running = true; }
    void stop() override { running = false; }

    void turnTo(double azimuth) {
        m_reading.setTimestamp(++m_time);
        m_reading.setAzimuth(azimuth);
        m_reading.setCalibrationLevel(1);
        newReadingAvailable();
    }

    static inline FakeCompass* current = nullptr;
    bool running = false;

private:
    QCompassReading m_reading;
    quint64 m_time = 0;
};

class FakeCompassFactory : public QSensorBackendFactory {
public:
    QSensorBackend* createBackend(QSensor* sensor) override { return new FakeCompass(sensor); }
};

constexpr const char* kFakeCompassId = "pantrelo.test";

// Makes the fake the compass that a new QCompass connects to.
void useFakeCompass() {
    static FakeCompassFactory factory;
    if (!QSensorManager::isBackendRegistered(QCompass::sensorType, kFakeCompassId))
        QSensorManager::registerBackend(QCompass::sensorType, kFakeCompassId, &factory);
    QSensorManager::setDefaultBackend(QCompass::sensorType, kFakeCompassId);
}

}  // namespace

class TestLiveLocation : public QObject {
    Q_OBJECT

private slots:
    // Runs first, before the fake compass is registered.
    void noCompassMeansNoHeadingAndNoWarnings() {
        if (!QSensor::sensorsForType(QCompass::sensorType).isEmpty())
            QSKIP("this machine has a compass backend");
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        live.setActive(true);
        source.deliver(52.2, 21.0, 12.0);
        QVERIFY(live.hasPosition());
        QVERIFY(!live.hasHeading());
        live.setActive(false);
        live.setActive(true);
        QVERIFY(!live.hasHeading());
    }

    // A source may say anything: a fix off the globe is not taken, and an accuracy circle
    // wider than a region is drawn at most that wide.
    void fixesOffTheGlobeAreIgnored() {
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        live.setActive(true);
        source.deliver(50.06, 19.94, 1e308);
        QVERIFY(live.hasPosition());
        QCOMPARE(live.accuracy(), 100000.0);
        QSignalSpy changed(&live, &LiveLocation::changed);
        for (const auto& [lat, lng] : std::vector<std::pair<double, double>>{
                 {50.0, 1e308}, {91.0, 0.0}, {0.0, -180.5}, {std::nan(""), 0.0}}) {
            source.deliver(lat, lng, 5.0);
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(live.latitude(), 50.06);
        QCOMPARE(live.longitude(), 19.94);
    }

    void noSourceMeansNoPosition() {
        FakeService service(nullptr);
        LiveLocation live(&service);
        QSignalSpy changed(&live, &LiveLocation::changed);
        live.setActive(true);
        QVERIFY(live.isActive());
        QVERIFY(!live.hasPosition());
        QCOMPARE(live.accuracy(), 0.0);
        live.setActive(false);
        QCOMPARE(changed.count(), 0);
    }

    // The fixes come one after another to the same location, so each row also says whether
    // it differs from the row before.
    void fixesMoveThePosition() {
        struct Fix {
            const char* name;
            double lat, lng;
            std::optional<double> reported;
            double accuracy;
            bool notifies;
        };
        const Fix fixes[] = {
            {"first fix", 52.2297, 21.0122, 35.0, 35.0, true},
            {"moved", 52.2301, 21.0130, 35.0, 35.0, true},
            {"same place, better accuracy", 52.2301, 21.0130, 8.0, 8.0, true},
            {"same fix again", 52.2301, 21.0130, 8.0, 8.0, false},
            {"no accuracy attribute", 52.2301, 21.0130, std::nullopt, 0.0, true},
            {"not-a-number accuracy", 52.24, 21.02, qQNaN(), 0.0, true},
            {"negative accuracy", 52.25, 21.03, -1.0, 0.0, true},
            {"southern, western", -33.8688, -151.2093, 4.5, 4.5, true},
        };
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        live.setActive(true);
        QSignalSpy changed(&live, &LiveLocation::changed);
        for (const Fix& fix : fixes) {
            const int before = changed.count();
            source.deliver(fix.lat, fix.lng, fix.reported);
            QVERIFY2(changed.count() - before == (fix.notifies ? 1 : 0), fix.name);
            QVERIFY2(live.hasPosition(), fix.name);
            QVERIFY2(live.latitude() == fix.lat && live.longitude() == fix.lng, fix.name);
            QVERIFY2(live.accuracy() == fix.accuracy, fix.name);
        }
    }

    void invalidFixIsIgnored() {
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        live.setActive(true);
        QSignalSpy changed(&live, &LiveLocation::changed);
        emit source.positionUpdated(QGeoPositionInfo());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!live.hasPosition());
    }

    void sourceRunsOnlyWhileActive() {
        FakeSource source;
        source.last = QGeoPositionInfo(QGeoCoordinate(50.06, 19.94), QDateTime());
        source.last.setTimestamp(QDateTime::currentDateTimeUtc());
        FakeService service(&source);
        LiveLocation live(&service);
        QSignalSpy changed(&live, &LiveLocation::changed);
        QSignalSpy activeChanged(&live, &LiveLocation::activeChanged);

        // Not started yet: the source is left alone and its fixes do not count.
        source.deliver(1, 2, 3.0);
        QVERIFY(!source.running);
        QVERIFY(!live.hasPosition());
        QCOMPARE(changed.count(), 0);

        // On: the source runs once, and the last known position shows until a fix comes.
        live.setActive(true);
        live.setActive(true);
        QVERIFY(source.running);
        QCOMPARE(source.starts, 1);
        QCOMPARE(activeChanged.count(), 1);
        QVERIFY(live.hasPosition());
        QCOMPARE(live.latitude(), 50.06);
        QCOMPARE(live.longitude(), 19.94);
        source.deliver(50.07, 19.95, 20.0);
        QCOMPARE(live.latitude(), 50.07);

        // Off: stopped, and a late fix is not applied; the last position is kept.
        live.setActive(false);
        QVERIFY(!source.running);
        QCOMPARE(activeChanged.count(), 2);
        const int before = changed.count();
        source.deliver(10, 10, 5.0);
        QCOMPARE(changed.count(), before);
        QCOMPARE(live.latitude(), 50.07);
        QCOMPARE(live.accuracy(), 20.0);

        // On again: started again and follows once more.
        live.setActive(true);
        QCOMPARE(source.starts, 2);
        source.deliver(50.08, 19.96, 10.0);
        QCOMPARE(live.latitude(), 50.08);
    }

    void destroyingWhileActiveStopsTheSource() {
        FakeSource source;
        FakeService service(&source);
        {
            LiveLocation live(&service);
            live.setActive(true);
            QVERIFY(source.running);
        }
        QVERIFY(!source.running);
    }

    // The receiver rests until the map is first shown: the service is asked for a source on
    // the first activation, and only then.
    void sourceIsAskedForOnceOnFirstActivation() {
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        QCOMPARE(service.asked, 0);
        live.setActive(true);
        QCOMPARE(service.asked, 1);
        live.setActive(false);
        live.setActive(true);
        QCOMPARE(service.asked, 1);
        QCOMPARE(source.starts, 2);
    }

    // As QML makes it: the service is the one the application installed in the engine.
    void madeByQmlUsesTheEnginesService() {
        QQmlEngine engine;
        FakeSource source;
        FakeService service(&source);
        ModelRegistry registry(nullptr);
        registry.provide<PositionService>(&service);
        registry.install(engine);
        LiveLocation live;
        QQmlEngine::setContextForObject(&live, engine.rootContext());
        live.setActive(true);
        QCOMPARE(service.asked, 1);
        QVERIFY(source.running);
        source.deliver(50.06, 19.94, 5.0);
        QVERIFY(live.hasPosition());
        QCOMPARE(live.latitude(), 50.06);
    }

    // An engine without a service is a mistake in the application: it is said, not hidden.
    void madeByQmlWithoutServiceWarns() {
        QQmlEngine engine;
        LiveLocation live;
        QQmlEngine::setContextForObject(&live, engine.rootContext());
        QTest::ignoreMessage(QtWarningMsg,
                             "LiveLocation: no position service was installed in this engine");
        live.setActive(true);
        QVERIFY(live.isActive());
        QVERIFY(!live.hasPosition());
    }

    // Each row: the compass readings in turn, the heading after the last, and how many of
    // them notified.
    void compassSetsHeading_data() {
        QTest::addColumn<QList<double>>("azimuths");
        QTest::addColumn<double>("heading");
        QTest::addColumn<int>("notifications");
        QTest::newRow("one reading") << QList<double>{90} << 90.0 << 1;
        QTest::newRow("north") << QList<double>{0} << 0.0 << 1;
        QTest::newRow("turning") << QList<double>{10, 45, 200} << 200.0 << 3;
        QTest::newRow("sub-degree jitter ignored") << QList<double>{90, 90.4, 89.7} << 90.0 << 1;
        QTest::newRow("jitter across north ignored") << QList<double>{359.8, 0.3} << 359.8 << 1;
        QTest::newRow("small steps add up") << QList<double>{90, 90.6, 91.2} << 91.2 << 2;
        QTest::newRow("negative azimuth") << QList<double>{-90} << 270.0 << 1;
        QTest::newRow("beyond a turn") << QList<double>{370} << 10.0 << 1;
    }
    void compassSetsHeading() {
        QFETCH(QList<double>, azimuths);
        QFETCH(double, heading);
        QFETCH(int, notifications);
        useFakeCompass();
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        QVERIFY(!live.hasHeading());
        live.setActive(true);
        QVERIFY(FakeCompass::current);
        QVERIFY(FakeCompass::current->running);
        QVERIFY(!live.hasHeading());
        QSignalSpy changed(&live, &LiveLocation::changed);
        for (double a : azimuths) FakeCompass::current->turnTo(a);
        QVERIFY(live.hasHeading());
        QCOMPARE(live.heading(), heading);
        QCOMPARE(changed.count(), notifications);
    }

    void compassRunsOnlyWhileActive() {
        useFakeCompass();
        FakeSource source;
        FakeService service(&source);
        LiveLocation live(&service);
        live.setActive(true);
        FakeCompass* compass = FakeCompass::current;
        QVERIFY(compass);
        compass->turnTo(120);
        QCOMPARE(live.heading(), 120.0);

        // Off: the compass stops and its stale heading is dropped.
        QSignalSpy changed(&live, &LiveLocation::changed);
        live.setActive(false);
        QVERIFY(!compass->running);
        QVERIFY(!live.hasHeading());
        QCOMPARE(changed.count(), 1);
        compass->turnTo(200);
        QVERIFY(!live.hasHeading());

        // On again: the same compass restarts; a heading waits for the next reading.
        live.setActive(true);
        QCOMPARE(FakeCompass::current, compass);
        QVERIFY(compass->running);
        QVERIFY(!live.hasHeading());
        compass->turnTo(30);
        QVERIFY(live.hasHeading());
        QCOMPARE(live.heading(), 30.0);
    }

    void cleanupTestCase() {
        if (QSensorManager::isBackendRegistered(QCompass::sensorType, kFakeCompassId))
            QSensorManager::unregisterBackend(QCompass::sensorType, kFakeCompassId);
    }
};

QTEST_GUILESS_MAIN(TestLiveLocation)
#include "tst_live_location.moc"
