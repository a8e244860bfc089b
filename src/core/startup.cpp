#include "core/startup.h"

#include <QEventLoop>
#include <QStandardPaths>
#include <exception>

#include "core/save_texts.h"
#include "records/box_names.h"
#include "records/list_records.h"
#include "records/records.h"
#include "storage/errors.h"
#include "storage/varn.h"

namespace pantrelo {

namespace {

constexpr const char* kStartupBoxes[] = {box_names::kGroceryLists, box_names::kStores,
                                         box_names::kLastOpenedList};

// The lock failure of a box that another process holds open.
bool isHeldLock(const varn::IoError& error) {
    return error.condition() == varn::IoCondition::Locked;
}

void openNext(varn::BoxStore& store, std::size_t next, varn::Promise<void> done) {
    if (next == std::size(kStartupBoxes)) {
        done.setValue();
        return;
    }
    const char* name = kStartupBoxes[next];
    if (store.isBoxOpen(name)) {
        openNext(store, next + 1, std::move(done));
        return;
    }
    // "groceryLists" holds GroceryList records only; the other two hold any value.
    const varn::ValueType type =
        next == 0 ? varn::ValueType::of<pantrelo::GroceryList>() : varn::ValueType::dynamic();
    store.openBox(name, type)
        .then([&store, next, done](const varn::Future<std::shared_ptr<varn::BoxBase>>& f) mutable {
            if (f.hasError())
                done.setError(f.error());
            else
                openNext(store, next + 1, std::move(done));
        });
}

}  // namespace

QString StartupFailure::consoleText() const {
    switch (kind) {
        case Kind::NoDocumentsDirectory:
            return QStringLiteral("pantrelo: the platform reports no documents directory");
        case Kind::AlreadyRunning:
            return QStringLiteral("pantrelo: the box \"%1\" is locked by another process: %2")
                .arg(box, reason);
        case Kind::BoxUnavailable:
            return QStringLiteral("pantrelo: cannot open the box \"%1\": %2").arg(box, reason);
        case Kind::RestoreUnfinished:
            return QStringLiteral("pantrelo: a restore from a backup could not be finished: %1")
                .arg(reason);
    }
    return {};
}

QString StartupFailure::userMessage() const {
    switch (kind) {
        case Kind::NoDocumentsDirectory:
            return QStringLiteral(
                "Nie można odnaleźć katalogu Dokumenty, w którym Pantrelo przechowuje dane. "
                "Aplikacja zostanie zamknięta.");
        case Kind::AlreadyRunning:
            return QStringLiteral(
                "Pantrelo jest już uruchomione. Zamknij otwarte okno aplikacji i spróbuj "
                "ponownie.");
        case Kind::BoxUnavailable:
            return QStringLiteral(
                       "Nie można otworzyć danych aplikacji (%1). Aplikacja zostanie zamknięta.")
                .arg(pantrelo::save_texts::boxTitle(box.toStdString()));
        case Kind::RestoreUnfinished:
            return reason + QStringLiteral(" Aplikacja zostanie zamknięta.");
    }
    return {};
}

QString documentsDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void registerAdapters(varn::BoxStore& store) {
    // Store (0), Recipe (3), UnitType (4), ListItem (1) and GroceryList (2), in that order.
    pantrelo::registerRecordAdapters(store);
}

varn::Future<void> openStartupBoxes(varn::BoxStore& store) {
    varn::Promise<void> done;
    openNext(store, 0, done);
    return done.future();
}

void waitForFuture(const varn::Future<void>& future) {
    if (future.isReady()) return;
    QEventLoop loop;
    future.then([&loop](const varn::Future<void>&) { loop.quit(); });
    // The callback may already have run by now, before the loop started.
    if (!future.isReady()) loop.exec();
}

std::optional<StartupFailure> startBoxStore(varn::BoxStore& store, const QString& home) {
    if (home.isEmpty()) return StartupFailure{StartupFailure::Kind::NoDocumentsDirectory, {}, {}};
    store.init(home.toStdString());
    registerAdapters(store);

    const varn::Future<void> opened = openStartupBoxes(store);
    waitForFuture(opened);
    if (!opened.hasError()) return std::nullopt;

    StartupFailure failure{StartupFailure::Kind::BoxUnavailable, {}, {}};
    for (const char* name : kStartupBoxes) {
        if (!store.isBoxOpen(name)) {
            failure.box = QString::fromLatin1(name);
            break;
        }
    }
    try {
        std::rethrow_exception(opened.error());
    } catch (const varn::IoError& error) {
        if (isHeldLock(error)) failure.kind = StartupFailure::Kind::AlreadyRunning;
        failure.reason = QString::fromStdString(error.what());
    } catch (const std::exception& error) {
        failure.reason = QString::fromStdString(error.what());
    }
    waitForFuture(store.close());
    return failure;
}

}  // namespace pantrelo
