#include "core/save_status.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlEngine>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/message_host_key.h"
#include "records/box_names.h"

namespace {

constexpr const char* kEngineProperty = "_pantreloSaveStatus";

}  // namespace

// ---------------------------------------------------------------------------------------
// SaveStatus

SaveStatus::SaveStatus(QObject* parent) : QObject(parent) {
    m_retryTimer.setInterval(kRetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &SaveStatus::retryNow);
}

namespace {

// A path under the home folder as "~/…", so that the message strip shows its end.
QString shortened(const std::string& path) {
    const QString full = QDir::cleanPath(QString::fromStdString(path));
    const QString home = QDir::cleanPath(QDir::homePath());
    if (full.startsWith(home + QLatin1Char('/')))
        return QDir::toNativeSeparators(QStringLiteral("~") + full.mid(home.size()));
    return QDir::toNativeSeparators(full);
}

}  // namespace

void SaveStatus::setMessageHost(MessageHostKey* host) {
    if (m_messages) disconnect(m_messages, nullptr, this, nullptr);
    m_messages = host;
    if (m_messages)
        connect(m_messages, &MessageHostKey::hostChanged, this, &SaveStatus::showPendingRecoveries);
}

QString SaveStatus::boxTitle(const std::string& box) {
    if (const pantrelo::BoxTitle* title = pantrelo::boxTitle(box))
        return QString::fromUtf8(title->name);
    return QString::fromStdString(box);
}

QString SaveStatus::recoveryMessage(const varn::RecoveryReport& report, bool forStrip) {
    const pantrelo::BoxTitle* title = pantrelo::boxTitle(report.box);
    const QString what =
        title ? QStringLiteral("Plik z %1").arg(QString::fromUtf8(title->withName))
              : QStringLiteral("Plik z danymi (%1)").arg(QString::fromStdString(report.box));
    const std::uint64_t total = report.framesTotal();
    // Two lines of the message strip hold the folder, not the whole path; its action opens it.
    const QString where =
        forStrip ? QStringLiteral("folderze %1")
                       .arg(shortened(QFileInfo(QString::fromStdString(report.damagedCopy))
                                          .absolutePath()
                                          .toStdString()))
                 : QDir::toNativeSeparators(QString::fromStdString(report.damagedCopy));
    return QStringLiteral(
               "%1 był uszkodzony. Odzyskano %2 z %3 %4; kopię uszkodzonego pliku zachowano "
               "w %5.")
        .arg(what)
        .arg(report.framesRecovered)
        .arg(total)
        .arg(total == 1 ? QStringLiteral("zmiany") : QStringLiteral("zmian"))
        .arg(where);
}

void SaveStatus::reportRecovery(const varn::RecoveryReport& report) {
    std::fprintf(stderr, "Pantrelo: %s\n", recoveryMessage(report).toUtf8().constData());
    std::fflush(stderr);
    m_pendingRecoveries.append(recoveryMessage(report, true));
    m_recoveryFolder = QFileInfo(QString::fromStdString(report.damagedCopy)).absolutePath();
    showPendingRecoveries();
}

void SaveStatus::showPendingRecoveries() {
    if (m_pendingRecoveries.isEmpty() || !m_messages || !m_messages->host()) return;
    // Boxes mended together (at start-up) are told in one message.
    const QString message = m_pendingRecoveries.join(QLatin1Char(' '));
    m_pendingRecoveries.clear();
    m_messages->showMessage(
        message, kRecoveryMessageMs, QStringLiteral("Pokaż folder"),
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

QString SaveStatus::causeOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const varn::IoError& e) {
        switch (e.condition()) {
            case varn::IoCondition::NoSpace:
                return QStringLiteral("na dysku zabrakło miejsca");
            case varn::IoCondition::NoPermission:
                return QStringLiteral("brak uprawnień do zapisu w folderze z danymi");
            case varn::IoCondition::Locked:
                return QStringLiteral("plik z danymi jest zablokowany przez inny program");
            case varn::IoCondition::Other:
                break;
        }
        return QStringLiteral("wystąpił błąd dysku");
    } catch (const varn::VarnError& e) {
        // The store refused the value itself: say what about it.
        const std::string& m = e.message();
        if (m.find("nested too deeply") != std::string::npos)
            return QStringLiteral("dane są zagnieżdżone zbyt głęboko");
        if (m.find("Integer key") != std::string::npos)
            return QStringLiteral("klucz danych wykracza poza dozwolony zakres");
        if (m.find("Text key") != std::string::npos)
            return QStringLiteral("klucz danych jest za długi");
        if (m.find("too large") != std::string::npos) return QStringLiteral("dane są za duże");
    } catch (const varn::FormatError&) {
        return QStringLiteral("tekst zawiera nieprawidłowe znaki");
    } catch (...) {
    }
    return QStringLiteral("wystąpił nieoczekiwany błąd zapisu");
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

QString SaveStatus::failureMessage(std::exception_ptr error) {
    if (!canSucceedLater(error))
        return QStringLiteral(
                   "Nie udało się zapisać zmian: %1. Takich danych nie da się zapisać, więc ta "
                   "zmiana nie zostanie zachowana po ponownym uruchomieniu.")
            .arg(causeOf(error));
    return QStringLiteral(
               "Nie udało się zapisać zmian: %1. Pantrelo ponowi zapis, "
               "gdy tylko będzie to możliwe.")
        .arg(causeOf(error));
}

namespace {

// The error's own text, for the console: the box name and this only, never the values,
// which are the user's data.
std::string errorText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace

// Why a box did not open, in plain words: reading, not writing, failed.
QString SaveStatus::openCauseOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const varn::IoError& e) {
        if (e.condition() == varn::IoCondition::NoPermission)
            return QStringLiteral("brak uprawnień do folderu z danymi");
        return SaveStatus::causeOf(error);
    } catch (...) {
    }
    return QStringLiteral("plik z danymi jest uszkodzony");
}

QString SaveStatus::openFailureMessage(std::exception_ptr error) {
    // Short enough for two lines of the message strip on a narrow window.
    return QStringLiteral("Nie udało się wczytać danych: %1. Pantrelo spróbuje ponownie.")
        .arg(openCauseOf(error));
}

void SaveStatus::reportOpenFailure(const std::string& box, std::exception_ptr error) {
    logFailure("opening", box, error);
    m_cause = openCauseOf(error);
    // One message for every box that fails together (an unreadable folder fails them all).
    const bool episodeShown = !m_openFailuresShown.empty();
    if (!m_openFailuresShown.insert(box).second || episodeShown) return;
    showFailure(openFailureMessage(error));
}

void SaveStatus::reportOpened(const std::string& box) {
    if (m_openFailuresShown.erase(box) && m_openFailuresShown.empty() && m_messages)
        m_messages->showMessage(QStringLiteral("Zapisane dane zostały wczytane."), 4000);
}

void SaveStatus::reportFailure(const std::string& box, std::exception_ptr error) {
    logFailure("writing", box, error);
    m_cause = causeOf(error);
    if (!m_episodeShown) {
        m_episodeShown = true;
        showFailure(failureMessage(error));
    }
    savedStateChanged();
}

void SaveStatus::logFailure(const char* action, const std::string& box,
                            const std::exception_ptr& error) {
    std::fprintf(stderr, "Pantrelo: %s box \"%s\" failed: %s\n", action, box.c_str(),
                 errorText(error).c_str());
    std::fflush(stderr);
}

void SaveStatus::showFailure(const QString& message) {
    if (m_messages)
        m_messages->showMessage(message, kMessageMs, QStringLiteral("Ponów"),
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
        if (healed && m_messages)
            m_messages->showMessage(QStringLiteral("Wszystkie zmiany zostały zapisane."), 4000);
    }
    if (now != m_wasUnsaved) {
        m_wasUnsaved = now;
        emit unsavedChanged();
    }
}

void SaveStatus::install(QQmlEngine& engine) {
    engine.setProperty(kEngineProperty, QVariant::fromValue<QObject*>(this));
}

SaveStatus* SaveStatus::of(const QQmlEngine* engine) {
    if (!engine) return nullptr;
    return qobject_cast<SaveStatus*>(engine->property(kEngineProperty).value<QObject*>());
}

SaveStatus* SaveStatus::create(QQmlEngine* engine, QJSEngine*) {
    SaveStatus* status = of(engine);
    if (status)
        QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    else
        qWarning("SaveStatus: none was installed in this engine");
    return status;
}

// ---------------------------------------------------------------------------------------
// BoxSaver

BoxSaver::BoxSaver(SaveStatus* status, Snapshot snapshot, Others others)
    : m_status(status),
      m_snapshot(std::move(snapshot)),
      m_others(others),
      m_self(std::make_shared<BoxSaver*>(this)) {
    if (m_status) m_status->attach(this);
}

BoxSaver::~BoxSaver() {
    detach();
}

void BoxSaver::detach() {
    *m_self = nullptr;
    if (m_status) m_status->detach(this);
    m_status = nullptr;
}

void BoxSaver::setBox(std::shared_ptr<varn::BoxBase> box) {
    m_box = std::move(box);
    m_reopen = nullptr;
    if (!m_unopenedBox.empty()) {
        if (m_status) m_status->reportOpened(m_unopenedBox);
        m_unopenedBox.clear();
    }
    if (m_behind) retry();
}

void BoxSaver::openFailed(const std::string& box, std::exception_ptr error,
                          std::function<void()> reopen) {
    m_reopen = std::move(reopen);
    m_unopenedBox = box;
    if (m_status) m_status->reportOpenFailure(box, std::move(error));
}

void BoxSaver::write(const std::function<varn::Future<void>(varn::BoxBase&)>& change) {
    if (!m_box || !m_box->isOpen()) {
        // Written as a whole once the box is open.
        m_behind = true;
        return;
    }
    if (m_behind) {
        retry();
        return;
    }
    try {
        watch(change(*m_box));
    } catch (...) {
        watch(varn::Future<void>::failed(std::current_exception()));
    }
}

void BoxSaver::retry() {
    if (!m_box && m_reopen) {
        const auto reopen = std::exchange(m_reopen, nullptr);
        reopen();
        return;
    }
    if (!m_behind || !m_box || !m_box->isOpen()) return;
    varn::Future<void> result;
    try {
        result = writeAll(*m_box);
    } catch (...) {
        result = varn::Future<void>::failed(std::current_exception());
    }
    // Only a whole-state write that lands brings the box level with the model again; the
    // completions come in issue order, so a later failure sets it back.
    auto self = m_self;
    if (m_status) m_status->writeStarted();
    QPointer<SaveStatus> status = m_status;
    const std::string name = m_box->name();
    result.then([self, status, name](const varn::Future<void>& f) {
        BoxSaver* saver = *self;
        // A write the store refuses would fail the same way for ever: it is told, not retried.
        if (saver) saver->m_behind = f.hasError() && SaveStatus::canSucceedLater(f.error());
        if (status) {
            if (f.hasError())
                status->reportFailure(name, f.error());
            else
                status->savedStateChanged();
            status->writeEnded();
        }
    });
}

void BoxSaver::watch(varn::Future<void> result) {
    auto self = m_self;
    if (m_status) m_status->writeStarted();
    QPointer<SaveStatus> status = m_status;
    const std::string name = m_box ? m_box->name() : std::string();
    result.then([self, status, name](const varn::Future<void>& f) {
        if (f.hasError()) {
            if (BoxSaver* saver = *self)
                if (SaveStatus::canSucceedLater(f.error())) saver->m_behind = true;
            if (status) status->reportFailure(name, f.error());
        }
        if (status) status->writeEnded();
    });
}

varn::Future<void> BoxSaver::writeAll(varn::BoxBase& box) {
    Entries wanted = m_snapshot();
    std::vector<varn::Frame> frames;
    frames.reserve(wanted.size());
    if (m_others == Others::Delete) {
        auto before = [](const varn::Key& a, const varn::Key& b) {
            return varn::Key::compareKeys(a, b) < 0;
        };
        std::vector<varn::Key> keep;
        keep.reserve(wanted.size());
        for (const auto& entry : wanted) keep.push_back(entry.first);
        std::sort(keep.begin(), keep.end(), before);
        for (auto& [key, value] : box.entries())
            if (!std::binary_search(keep.begin(), keep.end(), key, before))
                frames.push_back(varn::Frame::deletion(key));
    }
    for (auto& [key, value] : wanted) frames.push_back(varn::Frame::put(key, std::move(value)));
    if (frames.empty()) return varn::Future<void>::ready();
    return box.writeFrames(std::move(frames));
}
