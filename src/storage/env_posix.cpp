#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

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

class PosixFile final : public File {
public:
    PosixFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixFile() override {
        if (m_fd >= 0) ::close(m_fd);
    }

    std::uint64_t size() override {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) fail("Cannot retrieve length of file", m_path, errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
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
    }

    void truncate(std::uint64_t size) override {
        while (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
            if (errno != EINTR) fail("Truncate failed", m_path, errno);
    }

    void sync() override {
        if (::fdatasync(m_fd) != 0) fail("Flush failed", m_path, errno);
    }

    void close() override {
        if (m_fd < 0) return;
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) fail("Cannot close file", m_path, errno);
    }

private:
    int m_fd;
    std::string m_path;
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
        }
        int fd;
        do fd = ::open(path.c_str(), flags, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) fail("Cannot open file", path, errno);
        return std::make_unique<PosixFile>(fd, path);
    }

    void renameFile(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail("Cannot rename file to '" + to + "'", from, errno);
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
