#include "core/save_status.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "core/box_saver.h"
#include "core/logging.h"
#include "core/message_host_key.h"
#include "core/model_registry.h"
#include "core/save_texts.h"

namespace pantrelo {

namespace texts = save_texts;

SaveStatus::SaveStatus(QObject* parent) : QObject(parent) {
    m_retryTimer.setInterval(kRetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &SaveStatus::retryNow);
}

void SaveStatus::setMessageHost(MessageHostKey* host) {
    if (m_messages) disconnect(m_messages, nullptr, this, nullptr);
    m_messages = host;
    if (m_messages)
        connect(m_messages, &MessageHostKey::hostChanged, this, &SaveStatus::showPendingRecoveries);
}

void SaveStatus::reportRecovery(const varn::RecoveryReport& report) {
    qCWarning(lcStorage).noquote() << texts::recoveryMessage(report);
    m_pendingRecoveries.append(texts::recoveryMessage(report, true));
    m_recoveryFolder = QFileInfo(QString::fromStdString(report.damagedCopy)).absolutePath();
    showPendingRecoveries();
}

void SaveStatus::showPendingRecoveries() {
    if (m_pendingRecoveries.isEmpty() || !m_messages || !m_messages->host()) return;
    // Boxes mended together (at start-up) are told in one message.
    const QString message = m_pendingRecoveries.join(QLatin1Char(' '));
    m_pendingRecoveries.clear();
    m_messages->showMessage(
        message, kRecoveryMessageMs, texts::showFolderAction(),
        [folder = m_recoveryFolder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    emit recoveryShown(message);
}

SaveStatus::~SaveStatus() {
    for (BoxSaver* saver : m_savers) saver->m_status = nullptr;
}

bool SaveStatus::unsaved() const {
    return std::any_of(m_savers.begin(), m_savers.end(),
                       [](const BoxSaver* s) { return s->unsaved(); });
}

bool SaveStatus::canSucceedLater(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const varn::IoError&) {
        return true;  // the disk may have room, the lock may go
    } catch (...) {
    }
    // The store refused the change itself: the same bytes fail the same way every time.
    return false;
}

namespace {

// The error's own text, for the log: the box name and this only, never the values, which are
// the user's data.
std::string errorText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const varn::VarnError& e) {
        // The one refusal that names what it refused: the key is the user's, the range is not.
        if (e.message().starts_with("Integer key")) return "Integer key outside 0 to 4294967295.";
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace

void SaveStatus::reportOpenFailure(const std::string& box, std::exception_ptr error) {
    logFailure("opening", box, error);
    m_cause = texts::openCauseOf(error);
    // One message for every box that fails together (an unreadable folder fails them all).
    const bool episodeShown = !m_openFailuresShown.empty();
    if (!m_openFailuresShown.insert(box).second || episodeShown) return;
    showFailure(texts::openFailureMessage(error));
}

void SaveStatus::reportOpened(const std::string& box) {
    if (m_openFailuresShown.erase(box) && m_openFailuresShown.empty() && m_messages)
        m_messages->showMessage(texts::allLoadedMessage(), kNoticeMs);
}

void SaveStatus::reportFailure(const std::string& box, std::exception_ptr error) {
    logFailure("writing", box, error);
    m_cause = texts::causeOf(error);
    if (!m_episodeShown) {
        m_episodeShown = true;
        showFailure(texts::failureMessage(error, canSucceedLater(error)));
    }
    savedStateChanged();
}

void SaveStatus::logFailure(const char* action, const std::string& box,
                            const std::exception_ptr& error) {
    qCWarning(lcSave, "%s box \"%s\" failed: %s", action, box.c_str(), errorText(error).c_str());
}

void SaveStatus::showFailure(const QString& message) {
    if (m_messages)
        m_messages->showMessage(message, kMessageMs, texts::retryAction(),
                                [self = QPointer<SaveStatus>(this)] {
                                    if (self) self->retryNow();
                                });
    emit failureShown(message);
}

void SaveStatus::retryNow() {
    // A copy: a retry may fail at once and change nothing here, but be safe with the list.
    const std::vector<BoxSaver*> savers = m_savers;
    for (BoxSaver* saver : savers)
        if (std::find(m_savers.begin(), m_savers.end(), saver) != m_savers.end()) saver->retry();
}

bool SaveStatus::checkBeforeClose() {
    if (m_inFlight == 0 && !unsaved()) return false;
    m_closeCheck = CloseCheck::Waiting;
    QTimer::singleShot(0, this, &SaveStatus::continueCloseCheck);
    return true;
}

void SaveStatus::continueCloseCheck() {
    if (m_closeCheck == CloseCheck::Idle || m_inFlight > 0) return;  // writeEnded() calls again
    if (m_closeCheck == CloseCheck::Waiting && unsaved()) {
        m_closeCheck = CloseCheck::Retrying;
        retryNow();
        if (m_inFlight > 0) return;
    }
    m_closeCheck = CloseCheck::Idle;
    emit closeChecked(!unsaved());
}

void SaveStatus::attach(BoxSaver* saver) {
    m_savers.push_back(saver);
}

void SaveStatus::detach(BoxSaver* saver) {
    std::erase(m_savers, saver);
    savedStateChanged();
}

void SaveStatus::writeEnded() {
    --m_inFlight;
    if (m_inFlight == 0 && m_closeCheck != CloseCheck::Idle)
        QTimer::singleShot(0, this, &SaveStatus::continueCloseCheck);
}

void SaveStatus::savedStateChanged() {
    const bool now = unsaved();
    if (now) {
        if (!m_retryTimer.isActive()) m_retryTimer.start();
    } else {
        m_retryTimer.stop();
        // The episode ends: a later failure is told again.
        const bool healed = m_wasUnsaved && m_episodeShown;
        m_episodeShown = false;
        if (healed && m_messages) m_messages->showMessage(texts::allSavedMessage(), kNoticeMs);
    }
    if (now != m_wasUnsaved) {
        m_wasUnsaved = now;
        emit unsavedChanged();
    }
}

SaveStatus* SaveStatus::create(QQmlEngine* engine, QJSEngine*) {
    return ModelRegistry::singleton<SaveStatus>(engine);
}

}  // namespace pantrelo
