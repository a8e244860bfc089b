// The device's position, taken once after checking that the location service is on and that
// the application may use it; the user is told when either is not the case. When no position
// comes (service off, access refused, no source, or no fix within kNoFixMs) the model says so
// through `unavailable` and `problem`, so that the screens can offer another way forward.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/model_registry.h"
#include "core/observable_model.h"
#include "platform/position_service.h"

namespace pantrelo {

class MessageHostKey;

class PositionModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY changed)
    // No position is coming: the screens show `problem` instead of waiting.
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static PositionModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<PositionModel>(engine);
    }

    static inline const QString kServiceOff =
        QStringLiteral("Lokalizacja urządzenia jest wyłączona. Włącz ją.");
    static inline const QString kDenied = QStringLiteral("Dostęp do lokalizacji został odmówiony");
    static inline const QString kDeniedForever = QStringLiteral(
        "Dostęp do lokalizacji został odmówiony, przywróć go ręcznie w ustawieniach urządzenia.");

    // What the screens say in place of waiting, by cause.
    static inline const QString kProblemServiceOff =
        QStringLiteral("Usługa lokalizacji jest wyłączona lub niedostępna na tym urządzeniu.");
    static inline const QString kProblemDenied =
        QStringLiteral("Aplikacja nie ma dostępu do lokalizacji urządzenia.");
    static inline const QString kProblemNoFix =
        QStringLiteral("Nie udało się ustalić położenia urządzenia.");

    // A desktop without a receiver may never answer; this long is waited for a fix.
    static constexpr int kNoFixMs = 15000;

    // Starts the permission check at once; `messages` must already have its host.
    PositionModel(PositionService* service, MessageHostKey* messages, QObject* parent = nullptr,
                  int noFixMs = kNoFixMs);

    [[nodiscard]] const std::optional<QGeoCoordinate>& position() const { return m_position; }
    [[nodiscard]] bool hasPosition() const { return m_position.has_value(); }
    [[nodiscard]] double latitude() const { return m_position ? m_position->latitude() : 0; }
    [[nodiscard]] double longitude() const { return m_position ? m_position->longitude() : 0; }
    [[nodiscard]] bool hasPermission() const { return m_hasPermission; }
    // True until a position arrives, once the check failed or no fix came in time. A fix that
    // comes late is still taken.
    [[nodiscard]] bool unavailable() const { return !m_position && !m_problem.isEmpty(); }
    [[nodiscard]] QString problem() const { return m_position ? QString() : m_problem; }

private:
    void handleLocationPermission(std::function<void(const QString&)> report,
                                  std::function<void(bool)> done);
    void getCurrentPosition();
    void onPermissionDenied(const QString& text);
    void giveUp(const QString& problem);

    QPointer<QObject> m_messageHost;
    QPointer<MessageHostKey> m_messages;
    QPointer<PositionService> m_service;
    std::optional<QGeoCoordinate> m_position;
    bool m_hasPermission = false;
    QString m_problem;
    QTimer* m_noFix = nullptr;
};

}  // namespace pantrelo
