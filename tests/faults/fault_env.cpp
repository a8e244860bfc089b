/*
 * Wraps another Env so that tests can count, watch and break its file-system calls. A call first
 * goes through State::enter, which counts it, shows it to the observer and looks for a matching
 * fault; a fault is thrown as an IoError, otherwise the call goes on to the base. The environment
 * and the files it opens share one State, so faults and observers set later also reach files
 * already open. An injected failure keeps the call from the base, except that a write may first
 * put down part of its data.
 */
#include "fault_env.h"

#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

#include "errors.h"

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
    return "?";
}

struct FaultEnv::State {
    struct Fault {
        FsOp op;
        int countdown;  // fires when it reaches 0; -1: every call
        std::string suffix;
        IoCondition condition;
        std::function<bool(const FsCall&)> matches;  // set: fires whenever it is true
    };
    std::vector<Fault> faults;
    std::map<FsOp, int> calls;
    Observer observer;
    double partialShare = 0;
    std::string lastInjected;
    int injected = 0;

    static bool endsWith(const std::string& s, const std::string& suffix) {
        return s.size() >= suffix.size() &&
               s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    // Counts and observes the call; the failure to raise, if it must fail.
    std::optional<IoCondition> enter(const FsCall& call) {
        // Counting and observing come before the faults, so calls() includes calls that fail, and
        // an observer sees the files as they were before the call.
        ++calls[call.op];
        if (observer) observer(call);
        // The first fault to fire ends the search, so faults armed after it do not count that
        // call. A fault that is not yet due counts it and lets the search go on.
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->matches) {
                if (it->matches(call)) return it->condition;
                continue;
            }
            if (it->op != call.op || !endsWith(call.path, it->suffix)) continue;
            // Copied out because the erase below destroys the fault. Armed with n = 3, the
            // countdown reaches 0 at the third matching call: the fault fires once and is gone.
            const IoCondition condition = it->condition;
            if (it->countdown < 0) return condition;
            if (--it->countdown == 0) {
                faults.erase(it);
                return condition;
            }
        }
        return std::nullopt;
    }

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

class FaultFile final : public File {
public:
    FaultFile(std::unique_ptr<File> base, std::string path, std::shared_ptr<FaultEnv::State> state)
        : m_base(std::move(base)), m_path(std::move(path)), m_state(std::move(state)) {}

    std::uint64_t size() override {
        m_state->check({FsOp::Size, m_path});
        return m_base->size();
    }
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
        m_state->check({FsOp::Read, m_path, {}, offset, size});
        return m_base->readAt(offset, data, size);
    }
    void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
        FsCall call{FsOp::Write, m_path, {}, offset, size};
        // Points into the caller's buffer, so an observer that keeps the FsCall must not rely on
        // the data after the call.
        call.data = static_cast<const std::uint8_t*>(data);
        // enter and raise are called apart here, unlike in check, so that the partial data can be
        // written in between. A share of 0.5 of 7 bytes leaves 3 in the file; a share of 0 writes
        // none.
        if (auto condition = m_state->enter(call)) {
            const auto part = static_cast<std::size_t>(
                std::floor(static_cast<double>(size) * m_state->partialShare));
            if (part > 0) m_base->writeAt(offset, data, part);
            m_state->raise(call, *condition);
        }
        m_base->writeAt(offset, data, size);
    }
    void truncate(std::uint64_t size) override {
        // The new length is passed in the slot that reads and writes use for the offset.
        m_state->check({FsOp::Truncate, m_path, {}, size});
        m_base->truncate(size);
    }
    void sync() override {
        m_state->check({FsOp::Sync, m_path});
        m_base->sync();
    }
    void close() override {
        // An injected failure is thrown before the base file is closed.
        m_state->check({FsOp::Close, m_path});
        m_base->close();
    }

private:
    std::unique_ptr<File> m_base;
    // Set at opening and not changed by a rename, so faults and observers go on seeing the old
    // name.
    std::string m_path;
    std::shared_ptr<FaultEnv::State> m_state;
};

}  // namespace

FaultEnv::FaultEnv(std::shared_ptr<Env> base)
    : m_base(std::move(base)), m_state(std::make_shared<State>()) {}

void FaultEnv::failNth(FsOp op, int n, std::string pathSuffix, IoCondition condition) {
    // The count starts when the fault is armed, not with the first call of the environment; n
    // below 1 is treated as 1.
    m_state->faults.push_back({op, n < 1 ? 1 : n, std::move(pathSuffix), condition, nullptr});
}

void FaultEnv::failAlways(FsOp op, std::string pathSuffix, IoCondition condition) {
    m_state->faults.push_back({op, -1, std::move(pathSuffix), condition, nullptr});
}

void FaultEnv::failWhen(std::function<bool(const FsCall&)> matches, IoCondition condition) {
    // The op, countdown and suffix are placeholders: enter asks matches first and does not look at
    // them. The fault stays until clearFaults.
    m_state->faults.push_back({FsOp::Write, -1, {}, condition, std::move(matches)});
}

void FaultEnv::clearFaults() {
    m_state->faults.clear();
}

std::size_t FaultEnv::armedFaults() const {
    // A failNth fault leaves the list when it fires, so a test can see here whether it did.
    return m_state->faults.size();
}

void FaultEnv::setPartialWriteShare(double share) {
    m_state->partialShare = share;
}

void FaultEnv::setObserver(Observer observer) {
    m_state->observer = std::move(observer);
}

int FaultEnv::calls(FsOp op) const {
    auto it = m_state->calls.find(op);
    return it == m_state->calls.end() ? 0 : it->second;
}

const std::string& FaultEnv::lastInjected() const {
    return m_state->lastInjected;
}

int FaultEnv::injectedCount() const {
    return m_state->injected;
}

char FaultEnv::separator() const {
    return m_base->separator();
}

bool FaultEnv::fileExists(const std::string& path) {
    m_state->check({FsOp::Exists, path});
    return m_base->fileExists(path);
}

void FaultEnv::createDirectories(const std::string& path) {
    m_state->check({FsOp::CreateDirectories, path});
    m_base->createDirectories(path);
}

std::unique_ptr<File> FaultEnv::openFile(const std::string& path, OpenMode mode) {
    m_state->check({FsOp::Open, path});
    return std::make_unique<FaultFile>(m_base->openFile(path, mode), path, m_state);
}

void FaultEnv::renameFile(const std::string& from, const std::string& to) {
    // Suffixes are compared with the source path; a fault that depends on the target needs
    // failWhen.
    m_state->check({FsOp::Rename, from, to});
    m_base->renameFile(from, to);
}

void FaultEnv::deleteFile(const std::string& path) {
    m_state->check({FsOp::Delete, path});
    m_base->deleteFile(path);
}

void FaultEnv::syncDirectory(const std::string& directory) {
    m_state->check({FsOp::SyncDirectory, directory});
    m_base->syncDirectory(directory);
}

std::unique_ptr<FileLock> FaultEnv::lockFile(const std::string& path) {
    m_state->check({FsOp::Lock, path});
    // The lock is handed out unwrapped, so its release is neither counted nor observed here.
    return m_base->lockFile(path);
}

}  // namespace varn::faults
