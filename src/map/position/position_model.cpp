#include "position_model.h"

#include "app/message_host_key.h"

namespace {
// The toolkit's usual duration of a transient message.
constexpr int kMessageMs = 4000;
}  // namespace

PositionModel::PositionModel(PositionService* service, MessageHostKey* messages, QObject* parent)
    : QObject(parent), m_messages(messages), m_service(service) {
    if (service && !service->parent()) service->setParent(this);
    if (messages) m_messageHost = messages->host();
    QPointer<PositionModel> self(this);
    handleLocationPermission([self](const QString& text) {
        if (self) self->onPermissionDenied(text);
    },
                             [self](bool granted) {
                                 if (!self) return;
                                 self->m_hasPermission = granted;
                                 emit self->changed();
                                 self->getCurrentPosition();
                             });
}

void PositionModel::handleLocationPermission(std::function<void(const QString&)> report,
                                             std::function<void(bool)> done) {
    if (!m_service) return;
    QPointer<PositionService> service(m_service);
    // A refusal for good ends the check whether it was found or answered to the request.
    auto finish = [report, done](PositionService::Permission p) {
        if (p == PositionService::Permission::DeniedForever) {
            report(kDeniedForever);
            done(false);
        } else {
            done(true);
        }
    };
    service->isLocationServiceEnabled([service, report, done, finish](bool enabled) {
        if (!enabled) {
            report(kServiceOff);
            done(false);
            return;
        }
        if (!service) return;
        service->checkPermission([service, report, done, finish](PositionService::Permission p) {
            if (p != PositionService::Permission::Denied) {
                finish(p);
                return;
            }
            if (!service) return;
            service->requestPermission([report, done, finish](PositionService::Permission asked) {
                if (asked == PositionService::Permission::Denied) {
                    report(kDenied);
                    done(false);
                    return;
                }
                finish(asked);
            });
        });
    });
}

void PositionModel::getCurrentPosition() {
    if (!m_hasPermission || !m_service) return;
    QPointer<PositionModel> self(this);
    m_service->getCurrentPosition([self](std::optional<QGeoCoordinate> position) {
        // A service that cannot deliver leaves the model without a position, silently.
        if (!self || !position || !position->isValid()) return;
        self->m_position = position;
        emit self->changed();
    });
}

void PositionModel::onPermissionDenied(const QString& text) {
    if (m_messages) m_messages->showMessage(text, kMessageMs);
}
