// The start-up of the box store: the documents directory as its home, the record codecs,
// and the three boxes that must be open before the first screen.
#pragma once

#include <QString>
#include <optional>

#include "storage/future.h"

namespace varn {
class BoxStore;
}

// Why start-up stopped, for the console and for the user.

namespace pantrelo {

struct StartupFailure {
    enum class Kind {
        NoDocumentsDirectory,  // the platform reported no documents directory
        AlreadyRunning,        // another process holds the lock of one of the boxes
        BoxUnavailable,        // a box could not be opened for another reason
        RestoreUnfinished,     // a restore from a backup could not be moved over the boxes
    };
    Kind kind;
    QString box;     // the box that failed, when one did
    QString reason;  // the technical cause, for stderr

    // One line for stderr.
    [[nodiscard]] QString consoleText() const;
    // A short message in Polish for the modal shown before exiting.
    [[nodiscard]] QString userMessage() const;
};

// The user's documents directory as the platform reports it; empty when it reports none.
[[nodiscard]] QString documentsDirectory();

// Registers the record codecs, in this order: Store, Recipe, UnitType, ListItem,
// GroceryList. Each is added here as its record type comes into being.
void registerAdapters(varn::BoxStore& store);

// Opens "groceryLists", "stores" and "lastOpenedList", in this order, each only if it is
// not open yet; completes when all three are open, or with the first failure.
[[nodiscard]] varn::Future<void> openStartupBoxes(varn::BoxStore& store);

// Steps 2 to 4 of start-up: initialises `store` at `home`, registers the codecs and opens
// the three boxes, waiting on the Qt event loop. On failure the boxes opened so far are
// closed again, so nothing stays locked and nothing is written.
[[nodiscard]] std::optional<StartupFailure> startBoxStore(varn::BoxStore& store,
                                                          const QString& home);

// Runs the Qt event loop until `future` is ready.
void waitForFuture(const varn::Future<void>& future);

}  // namespace pantrelo
