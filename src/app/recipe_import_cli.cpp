#include "app/recipe_import_cli.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "backup/backup_files.h"
#include "core/qt_executor.h"
#include "core/save_status.h"
#include "core/startup.h"
#include "core/terminal.h"
#include "recipes/import/page_fetch.h"
#include "recipes/import/recipe_draft.h"
#include "recipes/recipes_model.h"
#include "storage/env.h"
#include "storage/store.h"

namespace pantrelo::recipe_cli {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

void fail(const QString& reason) {
    Terminal::fail(QStringLiteral("pantrelo: nie dodano przepisu: ") + reason);
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (done()) return true;
    poll.start();
    loop.exec();
    return done();
}

// Fetches and reads the page; the draft, or the reason on stderr.
std::optional<recipe_import::RecipeDraft> readSource(const QString& text) {
    recipe_import::PageFetch fetch;
    std::optional<recipe_import::FetchedPage> page;
    QString error;
    bool done = false;
    QObject::connect(&fetch, &recipe_import::PageFetch::finished,
                     [&](const recipe_import::FetchedPage& p) {
                         page = p;
                         done = true;
                     });
    QObject::connect(&fetch, &recipe_import::PageFetch::failed, [&](const QString& message) {
        error = message;
        done = true;
    });
    fetch.start(recipe_import::PageSource::parse(text));
    // The fetch keeps its own deadline; this one only guards against a fetch that never ends.
    if (!waitUntil([&] { return done; }, recipe_import::PageFetch::kDeadlineMs + 5000)) {
        fetch.cancel();
        error = recipe_import::PageFetch::timeoutMessage();
    }
    if (!page) {
        fail(error);
        return std::nullopt;
    }
    auto draft =
        recipe_import::draftOfPage(page->bytes, page->contentType, page->address, page->fromFile);
    if (!draft) fail(recipe_import::noRecipeMessage());
    return draft;
}

// Adds the recipe through the recipe book, which gives it its id as the editor would.
int addRecipe(const recipe_import::RecipeDraft& draft, const QString& home) {
    QObject context;
    QtExecutor executor(&context);
    varn::BoxStore store(executor);
    store.setConsole([](const std::string& line) { Terminal::fail(QString::fromStdString(line)); });
    int status = kExitOk;
    {
        SaveStatus saves(nullptr);
        store.init(home.toStdString());
        registerAdapters(store);
        RecipesModel book(store, &saves);
        if (!waitUntil([&] { return !book.isLoading(); }, 30000)) {
            fail(QStringLiteral("nie udało się wczytać książki przepisów."));
            status = kExitFailure;
        } else {
            book.saveCustomRecipe(-1, draft.title, draft.products, {draft.preparation},
                                  draft.categories);
            (void)waitUntil([&] { return saves.inFlight() == 0; }, 30000);
            if (saves.unsaved() || saves.inFlight() > 0) {
                fail(QStringLiteral("nie udało się zapisać przepisu: %1").arg(saves.cause()));
                status = kExitFailure;
            }
        }
    }
    waitForFuture(store.close());
    return status;
}

}  // namespace

int importRecipe(const QString& source, const QString& home) {
    if (home.isEmpty()) {
        fail(
            QStringLiteral("system nie podaje folderu Dokumenty, w którym Pantrelo przechowuje "
                           "dane."));
        return kExitFailure;
    }
    // Refused, as a restore is, while Pantrelo (or a tool) has the data open.
    try {
        const auto env = varn::defaultEnv();
        env->createDirectories(home.toStdString());
        { const backup::BoxLocks locks(*env, home.toStdString()); }
        // A restore left half-way is finished first, as start-up would.
        (void)backup::finishPendingRestore(*env, home.toStdString());
    } catch (...) {
        fail(backup::describeError(std::current_exception()));
        return kExitFailure;
    }
    const auto draft = readSource(source);
    if (!draft) return kExitFailure;
    const int status = addRecipe(*draft, home);
    if (status == kExitOk)
        Terminal::say(QStringLiteral("dodano przepis „%1” (%2)")
                          .arg(draft->title,
                               recipe_import::countsText(static_cast<int>(draft->products.size()),
                                                         draft->stepCount)));
    return status;
}

}  // namespace pantrelo::recipe_cli
