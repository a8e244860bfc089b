#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>

#include "storage/env.h"
#include "storage/errors.h"

namespace varn {

namespace {

IoCondition conditionOf(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoCondition::NoSpace;
        case EACCES:
        case EPERM:
        case EROFS:
            return IoCondition::NoPermission;
        case EWOULDBLOCK:
            return IoCondition::Locked;
        default:
            return IoCondition::Other;
    }
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw IoError(what + ", path = '" + path + "' (OS Error: " + std::strerror(error) +
                      ", errno = " + std::to_string(error) + ")",
                  error, conditionOf(error));
}

int retryOnInterrupt(const auto& call) {
    int rc;
    do rc = call();
    while (rc != 0 && errno == EINTR);
    return rc;
}

// A fault while copying into a mapped log (the device failing as the kernel reads a page
// back) raises SIGBUS; the copy is guarded so that it fails like a write instead of ending
// the process. Faults outside a guarded copy go to whoever handled SIGBUS before.
thread_local sigjmp_buf* volatile t_copyGuard = nullptr;
struct sigaction g_previousBusAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
    if (t_copyGuard) siglongjmp(*t_copyGuard, 1);
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        g_previousBusAction.sa_sigaction(signal, info, context);
    } else if (g_previousBusAction.sa_handler != SIG_IGN &&
               g_previousBusAction.sa_handler != SIG_DFL) {
        g_previousBusAction.sa_handler(signal);
    } else {
        // Returning re-runs the faulting instruction, now under the default action.
        ::sigaction(SIGBUS, &g_previousBusAction, nullptr);
    }
}

bool installBusErrorGuard() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    return installed;
}

// Runs `work`, which touches mapped pages; false if a touch faulted.
template <typename Work>
bool guarded(const Work& work) {
    sigjmp_buf landing;
    if (sigsetjmp(landing, 0) != 0) {
        t_copyGuard = nullptr;
        return false;
    }
    // The fences keep the work between the guard's two stores, which the compiler would
    // otherwise see as one dead store.
    t_copyGuard = &landing;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    work();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_copyGuard = nullptr;
    return true;
}

class PosixFile final : public File {
public:
    PosixFile(int fd, std::string path, bool log) : m_fd(fd), m_path(std::move(path)), m_log(log) {
        if (!m_log) return;
        try {
            m_end = statSize();
        } catch (...) {
            ::close(m_fd);
            throw;
        }
    }
    ~PosixFile() override {
        if (m_fd < 0) return;
        try {
            trimReservation();
        } catch (...) {  // the next open cuts the zero bytes off
        }
        ::close(m_fd);
    }

    std::uint64_t size() override { return m_log ? m_end : statSize(); }

    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
        if (m_log) size = offset >= m_end ? 0 : std::min<std::uint64_t>(size, m_end - offset);
        auto* p = static_cast<char*>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("Read failed", m_path, errno);
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
        if (m_log) {
            if (size <= kMappedWriteLimit && mappedWrite(offset, data, size)) {
                m_end = std::max(m_end, offset + size);
                return;
            }
        }
        const auto* p = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("Write failed", m_path, errno);
            }
            done += static_cast<std::size_t>(n);
        }
        if (m_log) m_end = std::max(m_end, offset + size);
    }

    void truncate(std::uint64_t size) override {
        unmap();
        if (retryOnInterrupt([&] { return ::ftruncate(m_fd, static_cast<off_t>(size)); }) != 0)
            fail("Truncate failed", m_path, errno);
        if (m_log) {
            m_end = size;
            m_reservedEnd = 0;
        }
    }

    void sync() override {
        trimReservation();
        if (::fdatasync(m_fd) != 0) fail("Flush failed", m_path, errno);
    }

    void close() override {
        if (m_fd < 0) return;
        std::exception_ptr trimError;
        try {
            trimReservation();
        } catch (...) {
            trimError = std::current_exception();
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) fail("Cannot close file", m_path, errno);
        if (trimError) std::rethrow_exception(trimError);
    }

private:
    // Appends to a box log are many and small, and on a virtual machine a write system
    // call costs more than all of the store's own work for one. So the log reserves disk
    // space ahead of its end (fallocate: a copy into it cannot run out of space) and maps
    // it; an append is a copy into the page cache, which the kernel writes back as it
    // does for pwrite and which outlives a crash of the process. A sync or a close cuts the
    // file back to its logical end; after a crash the reopened box cuts the zero bytes off
    // as a damaged tail. Larger writes, and everything where mapping fails, use pwrite.
    static constexpr std::size_t kMappedWriteLimit = std::size_t(64) << 10;
    static constexpr std::uint64_t kMinReservation = std::uint64_t(256) << 10;
    static constexpr std::uint64_t kMaxReservation = std::uint64_t(1) << 20;

    std::uint64_t statSize() {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) fail("Cannot retrieve length of file", m_path, errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    bool mappedWrite(std::uint64_t offset, const void* data, std::size_t size) {
        if (!m_map || offset < m_mapBase || offset + size > m_mapBase + m_mapLength) {
            // Only appends map: a write past the end would leave a hole of zeros.
            if (!m_mappable || offset > m_end || !mapAt(offset, size)) return false;
        }
        if (guarded([&] { std::memcpy(m_map + (offset - m_mapBase), data, size); })) return true;
        // The page could not be brought back; pwrite reports why.
        m_mappable = false;
        unmap();
        return false;
    }

    bool mapAt(std::uint64_t offset, std::size_t size) {
        unmap();
        if (!installBusErrorGuard()) {
            m_mappable = false;
            return false;
        }
        static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const std::uint64_t base = offset & ~(page - 1);
        // The reservation grows with the log, so that a large box maps rarely and a small
        // one keeps little zeroed space. It stops at 1 MiB: bringing its pages in is the
        // longest wait of an append (about 0.6 ms per MiB), which a larger one only makes
        // rarer, not shorter. A handle's first is the smallest: a compaction's swap reopens
        // the log, and the first append after it runs in the same turn as the swap.
        std::uint64_t length = m_mappedBefore
                                   ? std::clamp(offset / 4, kMinReservation, kMaxReservation)
                                   : kMinReservation;
        length = std::max<std::uint64_t>(length, offset - base + size);
        length = (length + page - 1) & ~(page - 1);
        if (retryOnInterrupt([&] {
                return ::fallocate(m_fd, 0, static_cast<off_t>(base), static_cast<off_t>(length));
            }) != 0) {
            if (errno == EOPNOTSUPP || errno == ENOSYS) m_mappable = false;
            dropReservation();
            return false;
        }
        m_reservedEnd = std::max(m_reservedEnd, base + length);
        void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd,
                           static_cast<off_t>(base));
        if (map == MAP_FAILED) {
            m_mappable = false;
            dropReservation();
            return false;
        }
        m_map = static_cast<char*>(map);
        m_mapBase = base;
        m_mapLength = length;
        m_mappedBefore = true;
#ifdef MADV_POPULATE_WRITE
        // One call brings the pages in instead of a fault every 4 KiB of appends; a kernel
        // without it faults them in one by one below.
        ::madvise(map, length, MADV_POPULATE_WRITE);
#endif
        // A virtual machine may still stop on the first write to each page (several
        // microseconds): taken here, all at once, instead of by every 30th append. Each byte
        // is written with what it holds, as the first page may hold the log's last frames.
        const bool touched = guarded([&] {
            for (std::uint64_t at = 0; at < length; at += page) {
                volatile char* p = m_map + at;
                *p = *p;
            }
        });
        if (!touched) {
            m_mappable = false;
            unmap();
            dropReservation();
            return false;
        }
        return true;
    }

    void unmap() noexcept {
        if (!m_map) return;
        ::munmap(m_map, m_mapLength);
        m_map = nullptr;
        m_mapBase = m_mapLength = 0;
    }

    // Gives the reserved space back: the file ends where its last write ends.
    void trimReservation() {
        unmap();
        if (m_reservedEnd <= m_end) return;
        if (retryOnInterrupt([&] { return ::ftruncate(m_fd, static_cast<off_t>(m_end)); }) != 0)
            fail("Truncate failed", m_path, errno);
        m_reservedEnd = 0;
    }

    void dropReservation() noexcept {
        try {
            trimReservation();
        } catch (...) {  // the zero bytes stay until the next sync, close or open
        }
    }

    int m_fd;
    std::string m_path;
    bool m_log;
    bool m_mappable = true;
    bool m_mappedBefore = false;
    std::uint64_t m_end = 0;          // a log's logical length
    std::uint64_t m_reservedEnd = 0;  // the file's length on disk while it exceeds m_end
    char* m_map = nullptr;
    std::uint64_t m_mapBase = 0;
    std::uint64_t m_mapLength = 0;
};

class PosixLock final : public FileLock {
public:
    explicit PosixLock(int fd) : m_fd(fd) {}
    ~PosixLock() override { close(); }
    void close() override {
        if (m_fd >= 0) ::close(m_fd);  // closing the descriptor releases the lock
        m_fd = -1;
    }

private:
    int m_fd;
};

class PosixEnv final : public Env {
public:
    char separator() const override { return '/'; }

    bool fileExists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    void createDirectories(const std::string& path) override {
        if (path.empty()) return;
        std::string partial;
        std::size_t pos = 0;
        while (pos != std::string::npos) {
            pos = path.find('/', pos + 1);
            partial = path.substr(0, pos);
            if (partial.empty()) continue;
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
                fail("Creation failed", partial, errno);
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            fail("Creation failed", path, ENOTDIR);
    }

    std::unique_ptr<File> openFile(const std::string& path, OpenMode mode) override {
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::Read:
                flags |= O_RDONLY;
                break;
            case OpenMode::Write:
                flags |= O_WRONLY | O_CREAT;
                break;
            case OpenMode::Truncate:
                flags |= O_WRONLY | O_CREAT | O_TRUNC;
                break;
            case OpenMode::Log:
                flags |= O_RDWR | O_CREAT;  // a shared writable mapping needs both
                break;
        }
        int fd;
        do fd = ::open(path.c_str(), flags, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) fail("Cannot open file", path, errno);
        return std::make_unique<PosixFile>(fd, path, mode == OpenMode::Log);
    }

    void renameFile(const std::string& from, const std::string& to) override {
        // Renaming over a file drops its cached pages within the call: several milliseconds
        // for a large box replaced by its compacted copy, on the thread that writes. Held
        // open across the rename, the replaced file is let go on a thread of its own.
        const int replaced = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int error = errno;
            if (replaced >= 0) ::close(replaced);
            fail("Cannot rename file to '" + to + "'", from, error);
        }
        if (replaced < 0) return;
        try {
            std::thread([replaced] { ::close(replaced); }).detach();
        } catch (...) {  // no thread to be had: this one lets it go
            ::close(replaced);
        }
    }

    void deleteFile(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) fail("Cannot delete file", path, errno);
    }

    void syncDirectory(const std::string& directory) override {
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fail("Cannot open directory", directory, errno);
        const int rc = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (rc != 0) fail("Flush failed", directory, error);
    }

    std::unique_ptr<FileLock> lockFile(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) fail("Cannot open file", path, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            fail("lock failed", path, error);
        }
        return std::make_unique<PosixLock>(fd);
    }
};

}  // namespace

std::shared_ptr<Env> defaultEnv() {
    static std::shared_ptr<Env> env = std::make_shared<PosixEnv>();
    return env;
}

void* allocatePages(std::size_t bytes) {
    if (bytes < kPageBlockMinimum) return ::operator new(bytes);
    // Aligned to 2 MiB, so that the kernel can back the block with huge pages.
    const std::size_t align = kPageBlockMinimum;
    const std::size_t length = (bytes + align - 1) & ~(align - 1);
    void* raw =
        ::mmap(nullptr, length + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + align - 1) & ~(align - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + align;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(block, length, MADV_HUGEPAGE);  // a hint: without it the block still works
#endif
    return block;
}

void freePages(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kPageBlockMinimum) {
        ::operator delete(block);
        return;
    }
    const std::size_t align = kPageBlockMinimum;
    ::munmap(block, (bytes + align - 1) & ~(align - 1));
}

}  // namespace varn
