// The device's live location for the map: the position as the device moves, its horizontal
// accuracy, and the compass heading when the platform has a compass. Unlike PositionModel,
// which takes one position for the search, this follows the device, but only while `active`
// (the map turns it on while its tab is shown), so that the receiver and the compass rest
// otherwise. Its source comes from the position service the application gives it. No source
// or no compass simply means no position or no heading: PositionModel already tells the user
// about the location service.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCompass>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>

namespace pantrelo {

class PositionService;

class LiveLocation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    // Horizontal accuracy in metres; 0 when the source does not tell.
    Q_PROPERTY(double accuracy READ accuracy NOTIFY changed)
    Q_PROPERTY(bool hasHeading READ hasHeading NOTIFY changed)
    // Degrees clockwise from north.
    Q_PROPERTY(double heading READ heading NOTIFY changed)

public:
    // Smaller turns of the compass are not worth a re-render; compasses report many times a
    // second and jitter by fractions of a degree.
    static constexpr double kHeadingStep = 1.0;

    // As QML makes it: uses the service its engine's registry provides.
    explicit LiveLocation(QObject* parent = nullptr);
    // Uses `service`, which stays its owner's; nullptr means the device has no position.
    explicit LiveLocation(PositionService* service, QObject* parent = nullptr);
    ~LiveLocation() override;

    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active);

    [[nodiscard]] bool hasPosition() const { return m_hasPosition; }
    [[nodiscard]] double latitude() const { return m_latitude; }
    [[nodiscard]] double longitude() const { return m_longitude; }
    [[nodiscard]] double accuracy() const { return m_accuracy; }
    [[nodiscard]] bool hasHeading() const { return m_hasHeading; }
    [[nodiscard]] double heading() const { return m_heading; }

signals:
    void activeChanged();
    void changed();

private:
    void ensureSource();
    void ensureCompass();
    void applyPosition(const QGeoPositionInfo& info);
    void applyHeading();
    void start();
    void stop();

    bool m_active = false;
    // Made by QML: the service is looked up in the engine, which is known only once the
    // object is in it.
    bool m_serviceFromEngine = false;
    QPointer<PositionService> m_service;
    // The source is asked of the service on the first activation, so that a map that is
    // never shown never makes one.
    bool m_sourceMade = false;
    bool m_compassLooked = false;
    QPointer<QGeoPositionInfoSource> m_source;
    QCompass* m_compass = nullptr;

    bool m_hasPosition = false;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_accuracy = 0;
    bool m_hasHeading = false;
    double m_heading = 0;
};

}  // namespace pantrelo
