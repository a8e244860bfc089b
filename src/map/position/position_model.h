// The device's position, taken once after checking that the location service is on and that
// the application may use it; the user is told when either is not the case.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "position_service.h"

class MessageHostKey;

class PositionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PositionModel is obtained from Models")
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY changed)

public:
    static inline const QString kServiceOff =
        QStringLiteral("Lokalizacja urządzenia jest wyłączona. Włącz ją.");
    static inline const QString kDenied = QStringLiteral("Dostęp do lokalizacji został odmówiony");
    static inline const QString kDeniedForever = QStringLiteral(
        "Dostęp do lokalizacji został odmówiony, przywróć go ręcznie w ustawieniach urządzenia.");

    // Starts the permission check at once; `messages` must already have its host.
    PositionModel(PositionService* service, MessageHostKey* messages, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QGeoCoordinate>& position() const { return m_position; }
    [[nodiscard]] bool hasPosition() const { return m_position.has_value(); }
    [[nodiscard]] double latitude() const { return m_position ? m_position->latitude() : 0; }
    [[nodiscard]] double longitude() const { return m_position ? m_position->longitude() : 0; }
    [[nodiscard]] bool hasPermission() const { return m_hasPermission; }

signals:
    void changed();

private:
    void handleLocationPermission(std::function<void(const QString&)> report,
                                  std::function<void(bool)> done);
    void getCurrentPosition();
    void onPermissionDenied(const QString& text);

    QPointer<QObject> m_messageHost;
    QPointer<MessageHostKey> m_messages;
    QPointer<PositionService> m_service;
    std::optional<QGeoCoordinate> m_position;
    bool m_hasPermission = false;
};
