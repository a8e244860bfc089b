#include "map/position/live_location.h"

#include <QCompassReading>
#include <QQmlEngine>
#include <QSensor>
#include <algorithm>
#include <cmath>

#include "core/logging.h"
#include "core/model_registry.h"
#include "platform/position_service.h"
#include "records/coordinates.h"

namespace pantrelo {

namespace {
// How often the source is asked for a fix while the map is shown.
constexpr int kUpdateIntervalMs = 1000;

// A circle wider than this says nothing about where the device is.
constexpr double kMaxAccuracyMeters = 100000;

// The smaller angle between two headings, in degrees.
double headingDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}
}  // namespace

LiveLocation::LiveLocation(QObject* parent) : QObject(parent), m_serviceFromEngine(true) {}

LiveLocation::LiveLocation(PositionService* service, QObject* parent)
    : QObject(parent), m_service(service) {}

// Only the devices are stopped: nobody should hear from an object being destroyed.
LiveLocation::~LiveLocation() {
    if (!m_active) return;
    if (m_source) m_source->stopUpdates();
    if (m_compass) m_compass->stop();
}

void LiveLocation::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (active)
        start();
    else
        stop();
    emit activeChanged();
}

void LiveLocation::ensureSource() {
    if (m_sourceMade) return;
    m_sourceMade = true;
    if (m_serviceFromEngine) {
        if (ModelRegistry* registry = ModelRegistry::of(qmlEngine(this)))
            m_service = registry->existing<PositionService>();
        // The application always installs one: without it the map would quietly show no
        // position, and only a developer can put that right.
        if (!m_service)
            qCWarning(lcPosition, "LiveLocation: no position service was installed in this engine");
    }
    if (m_service) m_source = m_service->createLiveSource(this);
}

void LiveLocation::ensureCompass() {
    if (m_compassLooked) return;
    m_compassLooked = true;
    // Asking first keeps a desktop without a compass quiet: a QCompass with no backend warns.
    if (QSensor::sensorsForType(QCompass::sensorType).isEmpty()) return;
    m_compass = new QCompass(this);
    if (!m_compass->connectToBackend()) {
        delete m_compass;
        m_compass = nullptr;
        return;
    }
    connect(m_compass, &QSensor::readingChanged, this, &LiveLocation::applyHeading);
}

void LiveLocation::start() {
    ensureSource();
    if (m_source) {
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                &LiveLocation::applyPosition, Qt::UniqueConnection);
        m_source->setUpdateInterval(kUpdateIntervalMs);
        // Show where the device last was until the first fix comes.
        const QGeoPositionInfo last = m_source->lastKnownPosition();
        if (last.isValid()) applyPosition(last);
        m_source->startUpdates();
    }
    ensureCompass();
    if (m_compass) m_compass->start();
}

void LiveLocation::stop() {
    if (m_source) m_source->stopUpdates();
    if (m_compass) m_compass->stop();
    // A heading goes stale within moments; the position is still the best guess when the map
    // comes back.
    if (m_hasHeading) {
        m_hasHeading = false;
        emit changed();
    }
}

void LiveLocation::applyPosition(const QGeoPositionInfo& info) {
    // A source may still deliver a fix that was on its way when it was stopped.
    if (!m_active || !info.isValid()) return;
    const QGeoCoordinate c = info.coordinate();
    // A source (a receiver's NMEA sentences, a file) may say anything: the map sizes the
    // marker and its circle from these.
    if (!pantrelo::isValidCoordinate(c.latitude(), c.longitude())) return;
    double accuracy = 0;
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
        const double a = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        if (std::isfinite(a) && a > 0) accuracy = std::min(a, kMaxAccuracyMeters);
    }
    if (m_hasPosition && c.latitude() == m_latitude && c.longitude() == m_longitude &&
        accuracy == m_accuracy)
        return;
    m_hasPosition = true;
    m_latitude = c.latitude();
    m_longitude = c.longitude();
    m_accuracy = accuracy;
    emit changed();
}

void LiveLocation::applyHeading() {
    if (!m_active || !m_compass) return;
    const QCompassReading* reading = m_compass->reading();
    if (!reading) return;
    double azimuth = std::fmod(reading->azimuth(), 360.0);
    if (!std::isfinite(azimuth)) return;
    if (azimuth < 0) azimuth += 360.0;
    if (m_hasHeading && headingDistance(azimuth, m_heading) < kHeadingStep) return;
    m_hasHeading = true;
    m_heading = azimuth;
    emit changed();
}

}  // namespace pantrelo
