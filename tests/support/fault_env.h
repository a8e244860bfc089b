// An Env that passes every call to another Env and can make chosen calls fail, or watch
// them: the tool for testing how the box store behaves when the file system lets it down.
// The store's own tests and the crash tests use it as well.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "storage/env.h"
#include "storage/errors.h"

namespace varn::faults {

// The file-system operations the store performs.
enum class FsOp {
    Open,           // Env::openFile
    Lock,           // Env::lockFile
    Read,           // File::readAt
    Write,          // File::writeAt (the store appends with it)
    Truncate,       // File::truncate
    Rename,         // Env::renameFile
    Delete,         // Env::deleteFile
    Sync,           // File::sync
    SyncDirectory,  // Env::syncDirectory
    Size,           // File::size
    Close,          // File::close
    Exists,         // Env::fileExists
    CreateDirectories,
};

[[nodiscard]] const char* fsOpName(FsOp op);

// One call as the observer sees it, before it runs. For file operations `path` is the
// path the file was opened with; for a rename `target` is the new name.
struct FsCall {
    FsCall(FsOp op, std::string path, std::string target = {}, std::uint64_t offset = 0,
           std::size_t size = 0)
        : op(op), path(std::move(path)), target(std::move(target)), offset(offset), size(size) {}

    FsOp op;
    std::string path;
    std::string target;
    std::uint64_t offset;                // Read, Write, Truncate (the new size)
    std::size_t size;                    // Read, Write
    const std::uint8_t* data = nullptr;  // Write: the bytes to be written
};

class FaultEnv : public EnvWrapper {
public:
    explicit FaultEnv(std::shared_ptr<Env> base = defaultEnv());

    // Makes the nth call of `op` from now on (1 = the next one) fail with an IoError, once.
    // With `pathSuffix`, only calls on paths that end with it are counted. `condition` picks
    // the failure: Other is an I/O error (EIO), NoSpace a full device (ENOSPC).
    void failNth(FsOp op, int n, std::string pathSuffix = {},
                 IoCondition condition = IoCondition::Other);
    // Makes the next `count` calls of `op` fail.
    void failNext(FsOp op, int count, std::string pathSuffix = {},
                  IoCondition condition = IoCondition::Other);
    // Makes every call of `op` fail until the faults are cleared.
    void failAlways(FsOp op, std::string pathSuffix = {},
                    IoCondition condition = IoCondition::Other);
    // Makes every call for which `matches` is true fail until the faults are cleared (for
    // example a write that carries particular bytes).
    void failWhen(std::function<bool(const FsCall&)> matches,
                  IoCondition condition = IoCondition::Other);
    void clearFaults();
    // How many faults are armed and have not fired yet.
    [[nodiscard]] std::size_t armedFaults() const;

    // A failing write first writes this share (0 to 1) of its bytes, as a full device or a
    // torn write would.
    void setPartialWriteShare(double share);
    // The same as a byte count (at most the whole write); replaces the share.
    void setPartialWriteBytes(std::size_t bytes);
    // Off: File::sync and syncDirectory do nothing, for tests that open, compact and close
    // many times and do not check what reaches the device.
    void setFlushing(bool on);

    // Called before every call, faulty or not. It may throw to stop the call.
    using Observer = std::function<void(const FsCall&)>;
    void setObserver(Observer observer);

    // Calls seen so far, per operation, since construction.
    [[nodiscard]] int calls(FsOp op) const;
    // The text of the last IoError this env raised, and how many it raised.
    [[nodiscard]] const std::string& lastInjected() const;
    [[nodiscard]] int injectedCount() const;

    // Env
    [[nodiscard]] bool fileExists(const std::string& path) override;
    void createDirectories(const std::string& path) override;
    std::unique_ptr<File> openFile(const std::string& path, OpenMode mode) override;
    void renameFile(const std::string& from, const std::string& to) override;
    void deleteFile(const std::string& path) override;
    void syncDirectory(const std::string& directory) override;
    std::unique_ptr<FileLock> lockFile(const std::string& path) override;

    // Shared with the files this env opened, which may outlive it.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace varn::faults
