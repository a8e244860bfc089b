// What happens when a box write or a box's opening fails. Each model writes through a
// BoxSaver (box_saver.h), which keeps the box in step with the model; SaveStatus is the one
// place every failure reaches: it tells the user once per episode (the words are in
// save_texts.h), keeps a lasting notice while changes are unsaved, and drives the retries.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/message_host_key.h"
#include "storage/varn.h"

class QQmlEngine;
class QJSEngine;

namespace pantrelo {

class BoxSaver;

class SaveStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True while a change the user made is not in its box file.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY unsavedChanged)
    // The cause of the last failure, in Polish, for the lasting notice.
    Q_PROPERTY(QString cause READ cause NOTIFY unsavedChanged)

public:
    static constexpr int kRetryIntervalMs = 5000;
    static constexpr int kMessageMs = 10000;
    // The notices that close an episode ("Wszystkie zmiany zostały zapisane.").
    static constexpr int kNoticeMs = 4000;
    // Long enough to read a path.
    static constexpr int kRecoveryMessageMs = 30000;

    // No default: QML must take the published status from create(), never make its own.
    explicit SaveStatus(QObject* parent);
    ~SaveStatus() override;

    void setMessageHost(MessageHostKey* host);

    [[nodiscard]] bool unsaved() const;
    [[nodiscard]] QString cause() const { return m_cause; }
    // Writes issued and not yet confirmed or failed, over every saver.
    [[nodiscard]] int inFlight() const { return m_inFlight; }

    // Every failed write of a box comes here, from a saver or from the store's handler for
    // failures nobody observed.
    void reportFailure(const std::string& box, std::exception_ptr error);

    // Writes every unsaved state now.
    Q_INVOKABLE void retryNow();
    // Before closing: waits for the writes in flight, tries once more if anything is unsaved,
    // then emits closeChecked(). False when there is nothing to wait for (close at once).
    Q_INVOKABLE bool checkBeforeClose();

    // A box that a model keeps its data in could not be opened. The user is told once, until
    // every such box has opened; a retry (the message's action, or the timer while changes
    // wait for a box) opens it again.
    void reportOpenFailure(const std::string& box, std::exception_ptr error);
    void reportOpened(const std::string& box);

    // A box whose file was damaged in the middle was mended when it opened. The user is told
    // once, in Polish, what was kept and where the copy of the damaged file is; a report that
    // comes before the window's message strip exists waits for it.
    void reportRecovery(const varn::RecoveryReport& report);

    // Whether writing again may succeed (a full disk, a lock); a change the store refuses
    // (a value nested past its limit, a key out of range) never will, and is not retried.
    [[nodiscard]] static bool canSucceedLater(std::exception_ptr error);

    // The one the application's registry provides.
    static SaveStatus* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    void unsavedChanged();
    // Every failure that was told to the user, with the message shown.
    void failureShown(const QString& message);
    // checkBeforeClose() is done; `saved` is false when changes are still unsaved.
    void closeChecked(bool saved);
    // Every mended box that was told to the user, with the message shown.
    void recoveryShown(const QString& message);

private:
    friend class BoxSaver;
    void attach(BoxSaver* saver);
    void detach(BoxSaver* saver);
    void writeStarted() { ++m_inFlight; }
    void writeEnded();
    void savedStateChanged();
    void continueCloseCheck();
    // The failure on standard error, for a report; the message with "Ponów" on screen.
    static void logFailure(const char* action, const std::string& box,
                           const std::exception_ptr& error);
    void showFailure(const QString& message);
    void showPendingRecoveries();

    std::vector<BoxSaver*> m_savers;
    QPointer<MessageHostKey> m_messages;
    QTimer m_retryTimer;
    QString m_cause;
    int m_inFlight = 0;
    bool m_wasUnsaved = false;
    bool m_episodeShown = false;      // the failure message of this episode has been shown
    QStringList m_pendingRecoveries;  // told once the message strip exists
    QString m_recoveryFolder;         // where the last copy of a damaged file is
    std::set<std::string> m_openFailuresShown;  // boxes told as not opened, until they open
    enum class CloseCheck { Idle, Waiting, Retrying } m_closeCheck = CloseCheck::Idle;
};

}  // namespace pantrelo
