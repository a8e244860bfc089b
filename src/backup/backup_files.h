// Backups and the box files: reading the user's boxes, and replacing them with a backup's
// contents as a whole. A restore is written beside the data first (a folder of complete box
// files and, last, a marker), then moved over the boxes while their locks are held. Until the
// marker exists nothing has changed; once it exists the restore is finished on the next start
// even if the process died half-way through the moves.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "backup/backup_format.h"
#include "storage/future.h"

namespace varn {
class Env;
class BoxStore;
}  // namespace varn

namespace pantrelo::backup {

// Opens each user box in `store` (a box that is open already is used as it is) and collects
// its entries. Fails with the store's error when a box cannot be opened.
[[nodiscard]] varn::Future<Contents> readBoxes(varn::BoxStore& store);

// The locks of every user box of `home`, held together.
class BoxLocks {
public:
    // Throws BackupError with a Polish message; `alreadyRunning` tells the lock case apart.
    BoxLocks(varn::Env& env, const std::string& home);
    ~BoxLocks();
    BoxLocks(const BoxLocks&) = delete;
    BoxLocks& operator=(const BoxLocks&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// A lock of another process: Pantrelo, or a tool, has the data open.
class DataInUse : public BackupError {
public:
    using BackupError::BackupError;
};

// Writes `contents` as complete box files into the staging folder of `home`, then the marker.
// Throws BackupError (nothing staged, nothing changed) when that fails.
void stageRestore(varn::Env& env, const std::string& home, const Contents& contents);

// Whether a staged restore waits to be moved over the boxes of `home`.
[[nodiscard]] bool restorePending(const std::string& home);

// Moves a staged restore over the boxes; the caller holds the boxes' locks. Throws BackupError
// when a move fails (the marker stays, so the next attempt finishes the work).
void finishStagedRestore(varn::Env& env, const std::string& home);

// At start-up, before any box is opened: finishes a staged restore if one is waiting, taking
// the boxes' locks for the moves. Returns false when none was waiting. Throws DataInUse when
// another process holds a box, BackupError when a move fails.
bool finishPendingRestore(varn::Env& env, const std::string& home);

// The Polish text of an error that came from the store or the file system.
[[nodiscard]] QString describeError(std::exception_ptr error);

}  // namespace pantrelo::backup
