#include "backup/backup_cli.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "backup/backup_files.h"
#include "backup/backup_format.h"
#include "core/save_texts.h"
#include "core/startup.h"
#include "core/terminal.h"
#include "storage/env.h"
#include "storage/errors.h"
#include "storage/store.h"

namespace pantrelo::backup {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

// Every line the backup says starts with the program's name, as a script's log shows it.
void say(const QString& text) {
    Terminal::say(QStringLiteral("pantrelo: ") + text);
}
void fail(const QString& text) {
    Terminal::fail(QStringLiteral("pantrelo: ") + text);
}

// The documents folder, or a refusal when the system names none.
bool hasHome(const QString& home) {
    if (!home.isEmpty()) return true;
    fail(
        QStringLiteral("system nie podaje folderu Dokumenty, w którym Pantrelo "
                       "przechowuje dane."));
    return false;
}

int exportTo(const QString& path, const QString& home) {
    varn::ManualExecutor executor;
    varn::BoxStore store(executor);
    store.setConsole([](const std::string& line) { fail(QString::fromStdString(line)); });
    // A box mended on the way is told as the window tells it.
    store.setRecoveryHandler([](const varn::RecoveryReport& report) {
        fail(pantrelo::save_texts::recoveryMessage(report));
    });
    int status = kExitOk;
    try {
        store.init(home.toStdString());
        registerAdapters(store);
        Contents contents;
        try {
            contents = varn::waitFor(executor, readBoxes(store));
        } catch (const varn::IoError& e) {
            if (e.condition() == varn::IoCondition::Locked) throw;
            throw BackupError(
                QStringLiteral("nie można odczytać danych: %1")
                    .arg(pantrelo::save_texts::openCauseOf(std::current_exception())));
        } catch (const BackupError&) {
            throw;
        } catch (...) {
            throw BackupError(
                QStringLiteral("nie można odczytać danych: %1")
                    .arg(pantrelo::save_texts::openCauseOf(std::current_exception())));
        }
        const QByteArray json = toJson(contents, QDateTime::currentDateTimeUtc());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
            throw BackupError(
                QStringLiteral("nie można zapisać pliku %1: %2").arg(path, file.errorString()));
        say(QStringLiteral("wyeksportowano do %1: %2.").arg(path, summarize(contents).text()));
    } catch (...) {
        fail(QStringLiteral("eksport nie powiódł się: %1")
                 .arg(describeError(std::current_exception())));
        status = kExitFailure;
    }
    try {
        varn::waitFor(executor, store.close());
    } catch (...) {
        fail(QStringLiteral("nie udało się zamknąć danych: %1")
                 .arg(describeError(std::current_exception())));
        status = kExitFailure;
    }
    return status;
}

int importFrom(const QString& path, const QString& home) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw BackupError(
                QStringLiteral("nie można odczytać pliku %1: %2").arg(path, file.errorString()));
        if (file.size() > kMaxFileBytes) throw BackupError(fileTooLargeMessage(file.size()));
        const Contents contents = fromJson(file.readAll());
        const auto env = varn::defaultEnv();
        const std::string folder = home.toStdString();
        env->createDirectories(folder);
        const BoxLocks locks(*env, folder);
        stageRestore(*env, folder, contents);
        finishStagedRestore(*env, folder);
        say(QStringLiteral("zaimportowano z %1: %2.").arg(path, summarize(contents).text()));
        return kExitOk;
    } catch (...) {
        fail(QStringLiteral("import nie powiódł się: %1")
                 .arg(describeError(std::current_exception())));
        return kExitFailure;
    }
}

}  // namespace

int exportToFile(const QString& file, const QString& home) {
    if (!hasHome(home)) return kExitFailure;
    return exportTo(QFileInfo(file).absoluteFilePath(), home);
}

int importFromFile(const QString& file, const QString& home) {
    if (!hasHome(home)) return kExitFailure;
    return importFrom(QFileInfo(file).absoluteFilePath(), home);
}

}  // namespace pantrelo::backup
