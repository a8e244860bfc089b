#include "map/position/position_model.h"

#include <memory>

#include "core/message_host_key.h"
#include "records/coordinates.h"

namespace pantrelo {

namespace {
// The toolkit's usual duration of a transient message.
constexpr int kMessageMs = 4000;
}  // namespace

PositionModel::PositionModel(PositionService* service, MessageHostKey* messages, QObject* parent,
                             int noFixMs)
    : ObservableModel(parent), m_messages(messages), m_service(service), m_noFix(new QTimer(this)) {
    if (service && !service->parent()) service->setParent(this);
    if (messages) m_messageHost = messages->host();
    m_noFix->setSingleShot(true);
    m_noFix->setInterval(noFixMs);
    connect(m_noFix, &QTimer::timeout, this, [this] { giveUp(kProblemNoFix); });
    QPointer<PositionModel> self(this);
    // The reason of a refusal, for the screens; the reporter's text is the transient message.
    auto reason = std::make_shared<QString>();
    handleLocationPermission(
        [self, reason](const QString& text) {
            *reason = text == kServiceOff ? kProblemServiceOff : kProblemDenied;
            if (self) self->onPermissionDenied(text);
        },
        [self, reason](bool granted) {
            if (!self) return;
            self->m_hasPermission = granted;
            if (!granted) self->m_problem = reason->isEmpty() ? kProblemDenied : *reason;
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
    m_noFix->start();
    m_service->getCurrentPosition([self](std::optional<QGeoCoordinate> position) {
        if (!self) return;
        // A service that cannot deliver leaves the model without a position; no message, but
        // the screens stop waiting.
        if (!position || !position->isValid() ||
            !pantrelo::isValidCoordinate(position->latitude(), position->longitude())) {
            self->giveUp(kProblemNoFix);
            return;
        }
        self->m_noFix->stop();
        self->m_position = position;
        emit self->changed();
    });
}

void PositionModel::giveUp(const QString& problem) {
    m_noFix->stop();
    if (m_position || !m_problem.isEmpty()) return;
    m_problem = problem;
    emit changed();
}

void PositionModel::onPermissionDenied(const QString& text) {
    if (m_messages) m_messages->showMessage(text, kMessageMs);
}

}  // namespace pantrelo
