#include "backup/backup_model.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QSaveFile>

#include "backup/backup_files.h"
#include "core/model_registry.h"
#include "storage/store.h"

namespace pantrelo {

namespace {
QString localPath(const QUrl& file) {
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}
}  // namespace

using namespace pantrelo::backup;

BackupModel::BackupModel(varn::BoxStore& store, QString home, QObject* parent)
    : QObject(parent), m_store(store), m_home(std::move(home)) {}

BackupModel::~BackupModel() = default;

BackupModel* BackupModel::create(QQmlEngine* engine, QJSEngine*) {
    return ModelRegistry::singleton<BackupModel>(engine);
}

void BackupModel::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

QString BackupModel::suggestedFileName() const {
    return QStringLiteral("pantrelo-%1.json").arg(QDate::currentDate().toString(Qt::ISODate));
}

void BackupModel::exportTo(const QUrl& file) {
    if (m_busy) return;
    setBusy(true);
    const QString path = localPath(file);
    QPointer<BackupModel> self(this);
    readBoxes(m_store).then([self, path](const varn::Future<Contents>& f) {
        if (!self) return;
        self->setBusy(false);
        try {
            const Contents& contents = f.get();
            const QByteArray json = toJson(contents, QDateTime::currentDateTimeUtc());
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size() || !out.commit())
                throw BackupError(
                    QStringLiteral("Nie można zapisać pliku: %1. Wybierz inne miejsce "
                                   "i spróbuj ponownie.")
                        .arg(out.errorString()));
            emit self->exportFinished(
                true,
                QStringLiteral("Zapisano kopię zapasową: %1.").arg(summarize(contents).text()));
        } catch (...) {
            emit self->exportFinished(false,
                                      QStringLiteral("Nie udało się zapisać kopii zapasowej. %1")
                                          .arg(describeError(std::current_exception())));
        }
    });
}

QVariantMap BackupModel::inspect(const QUrl& file) {
    m_inspected.reset();
    try {
        QFile in(localPath(file));
        if (!in.open(QIODevice::ReadOnly))
            throw BackupError(
                QStringLiteral("Nie można odczytać pliku: %1.").arg(in.errorString()));
        if (in.size() > kMaxFileBytes) throw BackupError(fileTooLargeMessage(in.size()));
        Contents contents = fromJson(in.readAll());
        const QString text = summarize(contents).text();
        m_inspected = std::move(contents);
        return {{QStringLiteral("ok"), true}, {QStringLiteral("text"), text}};
    } catch (...) {
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("text"), describeError(std::current_exception())}};
    }
}

QVariantMap BackupModel::restoreInspected() {
    if (!m_inspected)
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("text"), QStringLiteral("Najpierw wybierz plik kopii zapasowej.")}};
    try {
        stageRestore(m_store.env(), m_home.toStdString(), *m_inspected);
        m_inspected.reset();
        return {{QStringLiteral("ok"), true}, {QStringLiteral("text"), QString()}};
    } catch (...) {
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("text"), describeError(std::current_exception())}};
    }
}

}  // namespace pantrelo
