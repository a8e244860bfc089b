#include "backup/backup_cli.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

#include "backup/backup_files.h"
#include "backup/backup_format.h"
#include "core/save_texts.h"
#include "core/startup.h"
#include "storage/env.h"
#include "storage/errors.h"
#include "storage/store.h"

namespace pantrelo::backup {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void say(std::FILE* stream, const QString& text) {
    std::fputs(("pantrelo: " + text + '\n').toUtf8().constData(), stream);
    std::fflush(stream);
}

int exportTo(const QString& path, const QString& home) {
    varn::ManualExecutor executor;
    varn::BoxStore store(executor);
    store.setConsole([](const std::string& line) { say(stderr, QString::fromStdString(line)); });
    // A box mended on the way is told as the window tells it.
    store.setRecoveryHandler([](const varn::RecoveryReport& report) {
        say(stderr, pantrelo::save_texts::recoveryMessage(report));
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
        say(stdout,
            QStringLiteral("wyeksportowano do %1: %2.").arg(path, summarize(contents).text()));
    } catch (...) {
        say(stderr, QStringLiteral("eksport nie powiódł się: %1")
                        .arg(describeError(std::current_exception())));
        status = kExitFailure;
    }
    try {
        varn::waitFor(executor, store.close());
    } catch (...) {
        say(stderr, QStringLiteral("nie udało się zamknąć danych: %1")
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
        say(stdout,
            QStringLiteral("zaimportowano z %1: %2.").arg(path, summarize(contents).text()));
        return kExitOk;
    } catch (...) {
        say(stderr, QStringLiteral("import nie powiódł się: %1")
                        .arg(describeError(std::current_exception())));
        return kExitFailure;
    }
}

}  // namespace

bool isCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--export") == 0 || std::strcmp(argv[i], "--import") == 0)
            return true;
    return false;
}

std::optional<int> runCommandLine(const QStringList& arguments, const QString& home) {
    const qsizetype exportAt = arguments.indexOf(QStringLiteral("--export"));
    const qsizetype importAt = arguments.indexOf(QStringLiteral("--import"));
    if (exportAt < 0 && importAt < 0) return std::nullopt;
    const qsizetype at = exportAt >= 0 ? exportAt : importAt;
    if ((exportAt >= 0 && importAt >= 0) || at + 1 >= arguments.size() || arguments.size() != 3) {
        say(stderr, QStringLiteral("użycie: pantrelo --export PLIK | pantrelo --import PLIK"));
        return kExitUsage;
    }
    if (home.isEmpty()) {
        say(stderr, QStringLiteral("system nie podaje folderu Dokumenty, w którym Pantrelo "
                                   "przechowuje dane."));
        return kExitFailure;
    }
    const QString file = QFileInfo(arguments.at(at + 1)).absoluteFilePath();
    return exportAt >= 0 ? exportTo(file, home) : importFrom(file, home);
}

}  // namespace pantrelo::backup
