// What the position model and the map's live location need of the platform's position
// service: whether the location service is on, the permission and its request, one current
// position, and a source that follows the device. Every answer comes later, on the UI thread.
#pragma once

#include <QGeoCoordinate>
#include <QObject>
#include <functional>
#include <optional>

class QGeoPositionInfoSource;

namespace pantrelo {

class PositionService : public QObject {
    Q_OBJECT

public:
    enum class Permission { Denied, DeniedForever, WhileInUse, Always };

    using QObject::QObject;

    virtual void isLocationServiceEnabled(std::function<void(bool)> answer) = 0;
    virtual void checkPermission(std::function<void(Permission)> answer) = 0;
    virtual void requestPermission(std::function<void(Permission)> answer) = 0;
    // Best accuracy, no time limit; none when the service cannot deliver one.
    virtual void getCurrentPosition(std::function<void(std::optional<QGeoCoordinate>)> answer) = 0;
    // A new source that follows the device, owned by `parent`, not started; nullptr when the
    // device has none.
    [[nodiscard]] virtual QGeoPositionInfoSource* createLiveSource(QObject* parent) = 0;
};

}  // namespace pantrelo
