/*
 * Wraps a real Env so that tests can count, observe and fail its file system calls. Each
 * operation, on the environment or on a file it opened, first describes itself as an FsCall and
 * passes it to the shared State, which either lets it through to the wrapped object or throws an
 * IoError. Faults are armed beforehand through the fail methods and are consulted in the order
 * they were armed.
 */
#include "support/fault_env.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

#include "storage/errors.h"

namespace varn::faults {

const char* fsOpName(FsOp op) {
    switch (op) {
        case FsOp::Open:
            return "open";
        case FsOp::Lock:
            return "lock";
        case FsOp::Read:
            return "read";
        case FsOp::Write:
            return "write";
        case FsOp::Truncate:
            return "truncate";
        case FsOp::Rename:
            return "rename";
        case FsOp::Delete:
            return "delete";
        case FsOp::Sync:
            return "sync";
        case FsOp::SyncDirectory:
            return "syncDirectory";
        case FsOp::Size:
            return "size";
        case FsOp::Close:
            return "close";
        case FsOp::Exists:
            return "exists";
        case FsOp::CreateDirectories:
            return "createDirectories";
    }
    // Reached only by a value outside the enumerators; with no default above, compilers can warn
    // when a new FsOp lacks a name.
    return "?";
}

// Held by shared_ptr from the environment and from every file it opened, so a fault armed after a
// file was opened still hits that file, and a file may outlive the environment.
struct FaultEnv::State {
    struct Fault {
        FsOp op;
        int countdown;  // fires when it reaches 0; -1: every call
        // Empty matches every path, since every string ends with the empty one.
        std::string suffix;
        IoCondition condition;
        std::function<bool(const FsCall&)> matches;  // set: fires whenever it is true
    };
    std::vector<Fault> faults;
    std::map<FsOp, int> calls;
    Observer observer;
    double partialShare = 0;
    // When set, wins over partialShare.
    std::optional<std::size_t> partialBytes;
    bool flushing = true;
    std::string lastInjected;
    int injected = 0;

    static bool endsWith(const std::string& s, const std::string& suffix) {
        return s.size() >= suffix.size() &&
               s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // Counts and observes the call; the failure to raise, if it must fail. Every armed
    // fault that matches counts the call, so that several can wait for different calls.
    std::optional<IoCondition> enter(const FsCall& call) {
        ++calls[call.op];
        // Runs before the faults are looked at, so a fault the observer arms already applies to
        // this call.
        if (observer) observer(call);
        std::optional<IoCondition> fire;
        for (auto it = faults.begin(); it != faults.end();) {
            // A predicate ignores op and suffix and stays armed until clearFaults. It runs inside
            // this loop over faults, so it must not arm or clear any itself.
            if (it->matches) {
                if (!fire && it->matches(call)) fire = it->condition;
                ++it;
                continue;
            }
            if (it->op != call.op || !endsWith(call.path, it->suffix)) {
                ++it;
                continue;
            }
            if (it->countdown < 0) {
                if (!fire) fire = it->condition;
                ++it;
            } else if (--it->countdown == 0) {
                if (!fire) fire = it->condition;
                it = faults.erase(it);
            } else {
                ++it;
            }
        }
        return fire;
    }

    // Only two errno values are produced: ENOSPC for NoSpace and EIO for every other condition,
    // while the condition itself is passed on unchanged.
    [[noreturn]] void raise(const FsCall& call, IoCondition condition) {
        const bool full = condition == IoCondition::NoSpace;
        lastInjected = std::string("Injected ") + fsOpName(call.op) + " failure, path = '" +
                       call.path + "' (OS Error: " +
                       (full ? "No space left on device, errno = " + std::to_string(ENOSPC)
                             : "Input/output error, errno = " + std::to_string(EIO)) +
                       ")";
        ++injected;
        throw IoError(lastInjected, full ? ENOSPC : EIO, condition);
    }

    void check(const FsCall& call) {
        if (auto condition = enter(call)) raise(call, *condition);
    }
};

namespace {

class FaultFile final : public FileWrapper {
public:
    FaultFile(std::unique_ptr<File> base, std::string path, std::shared_ptr<FaultEnv::State> state)
        : FileWrapper(std::move(base)), m_path(std::move(path)), m_state(std::move(state)) {}

    std::uint64_t size() override {
        m_state->check({FsOp::Size, m_path});
        return FileWrapper::size();
    }
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
        m_state->check({FsOp::Read, m_path, {}, offset, size});
        return FileWrapper::readAt(offset, data, size);
    }
    // A failing write can leave its first bytes in the file, as a torn write would, which is why
    // it calls enter and raise separately instead of check.
    void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
        FsCall call{FsOp::Write, m_path, {}, offset, size};
        call.data = static_cast<const std::uint8_t*>(data);
        if (auto condition = m_state->enter(call)) {
            // A share of 0.5 on 13 bytes gives floor(6.5) = 6. A byte limit of 100 on the same
            // write gives min(13, 100) = 13: everything lands and the call still fails. With
            // neither set the share is 0 and nothing is written.
            const std::size_t part = m_state->partialBytes
                                         ? std::min(size, *m_state->partialBytes)
                                         : static_cast<std::size_t>(std::floor(
                                               static_cast<double>(size) * m_state->partialShare));
            if (part > 0) FileWrapper::writeAt(offset, data, part);
            m_state->raise(call, *condition);
        }
        FileWrapper::writeAt(offset, data, size);
    }
    void truncate(std::uint64_t size) override {
        m_state->check({FsOp::Truncate, m_path, {}, size});
        FileWrapper::truncate(size);
    }
    void sync() override {
        // Checked even with flushing off, so syncs are still counted and can still fail.
        m_state->check({FsOp::Sync, m_path});
        if (m_state->flushing) FileWrapper::sync();
    }
    void close() override {
        // An injected failure throws before the wrapped file's close is called.
        m_state->check({FsOp::Close, m_path});
        FileWrapper::close();
    }

private:
    std::string m_path;
    std::shared_ptr<FaultEnv::State> m_state;
};

}  // namespace

FaultEnv::FaultEnv(std::shared_ptr<Env> base)
    : EnvWrapper(std::move(base)), m_state(std::make_shared<State>()) {}

// Count 3 arms countdowns 1, 2 and 3. Each matching call lowers all that remain, so the next three
// calls fail one after another. The suffix is copied on each round because later rounds need it; a
// count of 0 or less arms nothing.
void FaultEnv::failNext(FsOp op, int count, std::string pathSuffix, IoCondition condition) {
    for (int n = 1; n <= count; ++n) failNth(op, n, pathSuffix, condition);
}

void FaultEnv::setPartialWriteBytes(std::size_t bytes) {
    m_state->partialBytes = bytes;
}

void FaultEnv::setFlushing(bool on) {
    m_state->flushing = on;
}

void FaultEnv::failNth(FsOp op, int n, std::string pathSuffix, IoCondition condition) {
    // Anything below 1 becomes 1, as a negative countdown would mean every call.
    m_state->faults.push_back({op, n < 1 ? 1 : n, std::move(pathSuffix), condition, nullptr});
}

void FaultEnv::failAlways(FsOp op, std::string pathSuffix, IoCondition condition) {
    m_state->faults.push_back({op, -1, std::move(pathSuffix), condition, nullptr});
}

void FaultEnv::failWhen(std::function<bool(const FsCall&)> matches, IoCondition condition) {
    // The op, countdown and suffix here are fillers: enter never reads them once matches is set.
    m_state->faults.push_back({FsOp::Write, -1, {}, condition, std::move(matches)});
}

// Drops only the armed faults; call counts, the injected count, the last message and the partial
// write settings stay.
void FaultEnv::clearFaults() {
    m_state->faults.clear();
}

std::size_t FaultEnv::armedFaults() const {
    return m_state->faults.size();
}

void FaultEnv::setPartialWriteShare(double share) {
    m_state->partialShare = share;
    // Without this reset an earlier byte limit would keep overriding the new share.
    m_state->partialBytes.reset();
}

void FaultEnv::setObserver(Observer observer) {
    m_state->observer = std::move(observer);
}

int FaultEnv::calls(FsOp op) const {
    auto it = m_state->calls.find(op);
    return it == m_state->calls.end() ? 0 : it->second;
}

// Refers to the shared state's string, so the next injected failure changes what the caller sees;
// copy it to keep it.
const std::string& FaultEnv::lastInjected() const {
    return m_state->lastInjected;
}

int FaultEnv::injectedCount() const {
    return m_state->injected;
}

bool FaultEnv::fileExists(const std::string& path) {
    m_state->check({FsOp::Exists, path});
    return EnvWrapper::fileExists(path);
}

void FaultEnv::createDirectories(const std::string& path) {
    m_state->check({FsOp::CreateDirectories, path});
    EnvWrapper::createDirectories(path);
}

std::unique_ptr<File> FaultEnv::openFile(const std::string& path, OpenMode mode) {
    m_state->check({FsOp::Open, path});
    // The file gets the path as passed here, and suffixes are matched against that even after a
    // rename.
    return std::make_unique<FaultFile>(EnvWrapper::openFile(path, mode), path, m_state);
}

void FaultEnv::renameFile(const std::string& from, const std::string& to) {
    // Suffixes are matched against the source path, so a fault for the target needs failWhen.
    m_state->check({FsOp::Rename, from, to});
    EnvWrapper::renameFile(from, to);
}

void FaultEnv::deleteFile(const std::string& path) {
    m_state->check({FsOp::Delete, path});
    EnvWrapper::deleteFile(path);
}

void FaultEnv::syncDirectory(const std::string& directory) {
    m_state->check({FsOp::SyncDirectory, directory});
    if (m_state->flushing) EnvWrapper::syncDirectory(directory);
}

std::unique_ptr<FileLock> FaultEnv::lockFile(const std::string& path) {
    m_state->check({FsOp::Lock, path});
    return EnvWrapper::lockFile(path);
}

}  // namespace varn::faults
