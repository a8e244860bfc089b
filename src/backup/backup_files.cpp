#include "backup/backup_files.h"

#include <QDir>
#include <QFile>

#include "core/save_texts.h"
#include "core/startup.h"
#include "records/list_records.h"
#include "records/recipe_record.h"
#include "storage/box.h"
#include "storage/env.h"
#include "storage/errors.h"
#include "storage/format.h"
#include "storage/frame.h"
#include "storage/store.h"

namespace pantrelo::backup {

namespace {

constexpr const char* kStagingFolder = ".pantrelo-restore";
constexpr const char* kReadyMarker = "ready";

varn::ValueType valueTypeOf(const BoxKind& box) {
    const std::string_view type = box.recordType;
    if (type == GroceryList::staticTypeName) return varn::ValueType::of<GroceryList>();
    if (type == Recipe::staticTypeName) return varn::ValueType::of<Recipe>();
    return varn::ValueType::dynamic();
}

std::string join(const varn::Env& env, const std::string& folder, const std::string& name) {
    return folder + env.separator() + name;
}

// A box's file in `folder`, named as the store names it.
std::string boxFile(const varn::Env& env, const std::string& folder, const BoxKind& box,
                    const char* extension) {
    return join(env, folder, varn::lowerBoxName(box.name) + extension);
}

QString stagingFolder(const std::string& home) {
    return QDir(QString::fromStdString(home)).filePath(QString::fromLatin1(kStagingFolder));
}

void collect(varn::BoxStore& store, std::size_t next, std::shared_ptr<Contents> contents,
             varn::Promise<Contents> done) {
    const auto& boxes = userBoxes();
    if (next == boxes.size()) {
        done.setValue(std::move(*contents));
        return;
    }
    const BoxKind& kind = boxes[next];
    store.openBox(kind.name, valueTypeOf(kind))
        .then([&store, next, contents, done, name = std::string(kind.name)](
                  const varn::Future<std::shared_ptr<varn::BoxBase>>& f) mutable {
            if (f.hasError()) {
                done.setError(f.error());
                return;
            }
            contents->boxes[name] = f.get()->entries();
            collect(store, next + 1, contents, std::move(done));
        });
}

QString boxesInUseMessage() {
    return QStringLiteral(
        "Dane Pantrelo są w tej chwili otwarte w innym programie (zwykle w uruchomionym "
        "Pantrelo). Zamknij go i spróbuj ponownie.");
}

}  // namespace

varn::Future<Contents> readBoxes(varn::BoxStore& store) {
    varn::Promise<Contents> promise;
    collect(store, 0, std::make_shared<Contents>(), promise);
    return promise.future();
}

QString describeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackupError& e) {
        return e.message();
    } catch (const varn::IoError& e) {
        if (e.condition() == varn::IoCondition::Locked) return boxesInUseMessage();
        return pantrelo::save_texts::causeOf(error);
    } catch (...) {
        return pantrelo::save_texts::causeOf(error);
    }
}

struct BoxLocks::Held {
    std::vector<std::unique_ptr<varn::FileLock>> locks;
};

BoxLocks::BoxLocks(varn::Env& env, const std::string& home) : m_held(std::make_unique<Held>()) {
    for (const BoxKind& box : userBoxes()) {
        try {
            m_held->locks.push_back(
                env.lockFile(boxFile(env, home, box, varn::format::kLockFileExtension)));
        } catch (const varn::IoError& e) {
            if (e.condition() == varn::IoCondition::Locked) throw DataInUse(boxesInUseMessage());
            throw BackupError(QStringLiteral("Nie można otworzyć danych Pantrelo: %1.")
                                  .arg(describeError(std::current_exception())));
        }
    }
}

BoxLocks::~BoxLocks() {
    for (auto& lock : m_held->locks) {
        try {
            lock->close();
        } catch (...) {  // the lock goes with the handle all the same
        }
    }
}

void stageRestore(varn::Env& env, const std::string& home, const Contents& contents) {
    QDir staging(stagingFolder(home));
    const auto cleanUp = [&] { staging.removeRecursively(); };
    cleanUp();
    try {
        env.createDirectories(staging.path().toStdString());
        const std::string folder = staging.path().toStdString();
        {
            varn::ManualExecutor executor;
            varn::BoxStore store(executor, std::shared_ptr<varn::Env>(&env, [](varn::Env*) {}));
            store.setConsole([](const std::string&) {});
            store.init(folder);
            registerAdapters(store);
            for (const BoxKind& kind : userBoxes()) {
                const auto box =
                    varn::waitFor(executor, store.openBox(kind.name, valueTypeOf(kind)));
                std::vector<varn::Frame> frames;
                for (const auto& [key, value] : contents.entries(kind.name))
                    frames.push_back(varn::Frame::put(key, value));
                if (!frames.empty()) varn::waitFor(executor, box->writeFrames(std::move(frames)));
            }
            varn::waitFor(executor, store.close());
        }
        // Every staged file reaches the disk before the marker says the set is complete.
        for (const BoxKind& kind : userBoxes())
            env.openFile(boxFile(env, folder, kind, varn::format::kBoxFileExtension),
                         varn::OpenMode::Write)
                ->sync();
        const auto marker = env.openFile(join(env, folder, kReadyMarker), varn::OpenMode::Truncate);
        static constexpr char kText[] = "complete\n";
        marker->writeAt(0, kText, sizeof kText - 1);
        marker->sync();
        marker->close();
        env.syncDirectory(folder);
    } catch (...) {
        const QString cause = describeError(std::current_exception());
        cleanUp();
        throw BackupError(
            QStringLiteral("Nie udało się przygotować danych z kopii zapasowej: %1. Dane nie "
                           "zostały zmienione.")
                .arg(cause));
    }
}

bool restorePending(const std::string& home) {
    return QFile::exists(QDir(stagingFolder(home)).filePath(QString::fromLatin1(kReadyMarker)));
}

void finishStagedRestore(varn::Env& env, const std::string& home) {
    const std::string folder = stagingFolder(home).toStdString();
    try {
        for (const BoxKind& kind : userBoxes()) {
            const std::string staged = boxFile(env, folder, kind, varn::format::kBoxFileExtension);
            if (!env.fileExists(staged)) continue;  // moved by an earlier, interrupted attempt
            // A left-behind compaction copy would be taken for the box if it came first.
            const std::string compaction =
                boxFile(env, home, kind, varn::format::kCompactionFileExtension);
            if (env.fileExists(compaction)) env.deleteFile(compaction);
            env.renameFile(staged, boxFile(env, home, kind, varn::format::kBoxFileExtension));
        }
        env.syncDirectory(home);
        env.deleteFile(join(env, folder, kReadyMarker));
    } catch (...) {
        throw BackupError(
            QStringLiteral("Nie udało się wczytać kopii zapasowej do końca: %1. Pantrelo "
                           "dokończy to przy następnym uruchomieniu.")
                .arg(describeError(std::current_exception())));
    }
    QDir(QString::fromStdString(folder)).removeRecursively();
}

bool finishPendingRestore(varn::Env& env, const std::string& home) {
    if (!restorePending(home)) {
        // A staging that never got its marker was abandoned: the boxes are as they were.
        QDir(stagingFolder(home)).removeRecursively();
        return false;
    }
    BoxLocks locks(env, home);
    finishStagedRestore(env, home);
    return true;
}

}  // namespace pantrelo::backup
