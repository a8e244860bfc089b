// Backups from the settings screen: export to a file, and restore from one after showing what
// it holds. A restore replaces the data as a whole, so it is finished by a restart: the
// running models never see half of the old data and half of the new.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include "backup/backup_format.h"

class QQmlEngine;
class QJSEngine;
namespace varn {
class BoxStore;
}

namespace pantrelo {

class BackupModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Backup)
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // No default: QML must take the published one from create().
    BackupModel(varn::BoxStore& store, QString home, QObject* parent);
    ~BackupModel() override;

    // The one the application's registry provides.
    static BackupModel* create(QQmlEngine* engine, QJSEngine*);

    [[nodiscard]] bool busy() const { return m_busy; }
    // "pantrelo-2026-12-16.json", today's date.
    Q_INVOKABLE [[nodiscard]] QString suggestedFileName() const;
    // Writes every box's contents to `file`; exportFinished() tells how it went.
    Q_INVOKABLE void exportTo(const QUrl& file);
    // Reads `file` and keeps it for restoreInspected(): {"ok": bool, "text": summary or error}.
    Q_INVOKABLE QVariantMap inspect(const QUrl& file);
    // Stages the inspected backup for the restart; {"ok": bool, "text": error when not ok}.
    Q_INVOKABLE QVariantMap restoreInspected();
    // Asks main() to start the application again once this window has closed.
    Q_INVOKABLE void restartAfterClose() { m_restart = true; }
    [[nodiscard]] bool restartRequested() const { return m_restart; }

signals:
    void busyChanged();
    void exportFinished(bool ok, const QString& message);

private:
    void setBusy(bool busy);

    varn::BoxStore& m_store;
    QString m_home;
    std::optional<pantrelo::backup::Contents> m_inspected;
    bool m_busy = false;
    bool m_restart = false;
};

}  // namespace pantrelo
