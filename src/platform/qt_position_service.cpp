#include "platform/qt_position_service.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace pantrelo {

QGeoPositionInfoSource* QtPositionService::createSource(QObject* parent) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(QLatin1String(kPositionVariable)) == QLatin1String("none"))
        return nullptr;
    const QString file = environment.value(QLatin1String(kNmeaFileVariable));
    if (!file.isEmpty()) {
        QVariantMap parameters;
        parameters.insert(QStringLiteral("nmea.source"),
                          QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString());
        return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, parent);
    }
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

QtPositionService::QtPositionService(QObject* parent) : PositionService(parent) {}

QGeoPositionInfoSource* QtPositionService::source() {
    if (!m_sourceMade) {
        m_sourceMade = true;
        m_source = createSource(this);
    }
    return m_source;
}

QGeoPositionInfoSource* QtPositionService::createLiveSource(QObject* parent) {
    QGeoPositionInfoSource* live = createSource(parent);
    if (live) live->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    return live;
}

// Answers are queued so that they always come after the caller has returned, as a real
// platform's do.
void QtPositionService::isLocationServiceEnabled(std::function<void(bool)> answer) {
    QGeoPositionInfoSource* s = source();
    const bool enabled =
        s && s->error() != QGeoPositionInfoSource::ClosedError &&
        s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
    QTimer::singleShot(0, this, [answer = std::move(answer), enabled] { answer(enabled); });
}

PositionService::Permission QtPositionService::currentPermission() {
    QGeoPositionInfoSource* s = source();
    if (s && s->error() == QGeoPositionInfoSource::AccessError) return Permission::DeniedForever;
    return Permission::WhileInUse;
}

void QtPositionService::checkPermission(std::function<void(Permission)> answer) {
    QTimer::singleShot(0, this,
                       [answer = std::move(answer), p = currentPermission()] { answer(p); });
}

void QtPositionService::requestPermission(std::function<void(Permission)> answer) {
    checkPermission(std::move(answer));
}

void QtPositionService::getCurrentPosition(
    std::function<void(std::optional<QGeoCoordinate>)> answer) {
    if (!source()) {
        QTimer::singleShot(0, this, [answer = std::move(answer)] { answer(std::nullopt); });
        return;
    }
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    auto pending =
        std::make_shared<std::function<void(std::optional<QGeoCoordinate>)>>(std::move(answer));
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto finish = [pending, connections](std::optional<QGeoCoordinate> position) {
        for (const auto& c : *connections) QObject::disconnect(c);
        if (*pending) {
            auto callback = std::move(*pending);
            *pending = nullptr;
            callback(position);
        }
    };
    connections->push_back(connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                                   [finish](const QGeoPositionInfo& info) {
                                       if (info.isValid()) finish(info.coordinate());
                                   }));
    QPointer<QGeoPositionInfoSource> source = m_source;
    connections->push_back(connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                                   [finish, source](QGeoPositionInfoSource::Error error) {
                                       // No time limit: a timeout asks again; any other error means
                                       // no position.
                                       if (error == QGeoPositionInfoSource::UpdateTimeoutError &&
                                           source)
                                           source->requestUpdate(0);
                                       else
                                           finish(std::nullopt);
                                   }));
    m_source->requestUpdate(0);
}

}  // namespace pantrelo
