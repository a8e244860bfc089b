// Everything the store needs of the file system, behind one small interface, so that the
// platform-specific code stays in one place and tests can inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace varn {

// An open file. Every failure throws IoError with the platform's wording.
class File {
public:
    virtual ~File() = default;
    [[nodiscard]] virtual std::uint64_t size() = 0;
    // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
    virtual std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) = 0;
    // Writes all of `data` at `offset`.
    virtual void writeAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
    virtual void truncate(std::uint64_t size) = 0;
    // Flushes the file's data to the device.
    virtual void sync() = 0;
    virtual void close() = 0;
};

// A held exclusive lock on a whole file; released when destroyed or closed.
class FileLock {
public:
    virtual ~FileLock() = default;
    virtual void close() = 0;
};

enum class OpenMode {
    Read,      // existing file, reading
    Write,     // created if missing, kept as it is, writing
    Truncate,  // created if missing, emptied, writing
    // A log that grows by small appends: as Write, and readable. Appends may go through a
    // memory mapping of space reserved ahead of the end, so until the file is synced or
    // closed it may be longer on disk than size(), with zero bytes past it.
    Log,
};

class Env {
public:
    virtual ~Env() = default;
    [[nodiscard]] virtual char separator() const = 0;
    [[nodiscard]] virtual bool fileExists(const std::string& path) = 0;
    virtual void createDirectories(const std::string& path) = 0;
    virtual std::unique_ptr<File> openFile(const std::string& path, OpenMode mode) = 0;
    virtual void renameFile(const std::string& from, const std::string& to) = 0;
    virtual void deleteFile(const std::string& path) = 0;
    // Makes a rename or a creation in `directory` durable.
    virtual void syncDirectory(const std::string& directory) = 0;
    // Creates or empties the file, opens it and takes an exclusive, non-blocking lock on all
    // of it; fails at once if another process holds it.
    virtual std::unique_ptr<FileLock> lockFile(const std::string& path) = 0;
};

// An Env that passes every call to another one: the base of environments that change a few
// calls (tests that inject faults or watch the calls) and leave the rest as they are.
class EnvWrapper : public Env {
public:
    explicit EnvWrapper(std::shared_ptr<Env> target) : m_target(std::move(target)) {}
    [[nodiscard]] Env& target() const { return *m_target; }

    [[nodiscard]] char separator() const override { return m_target->separator(); }
    [[nodiscard]] bool fileExists(const std::string& path) override {
        return m_target->fileExists(path);
    }
    void createDirectories(const std::string& path) override { m_target->createDirectories(path); }
    std::unique_ptr<File> openFile(const std::string& path, OpenMode mode) override {
        return m_target->openFile(path, mode);
    }
    void renameFile(const std::string& from, const std::string& to) override {
        m_target->renameFile(from, to);
    }
    void deleteFile(const std::string& path) override { m_target->deleteFile(path); }
    void syncDirectory(const std::string& directory) override {
        m_target->syncDirectory(directory);
    }
    std::unique_ptr<FileLock> lockFile(const std::string& path) override {
        return m_target->lockFile(path);
    }

private:
    std::shared_ptr<Env> m_target;
};

// A File that passes every call to another one, for the same purpose.
class FileWrapper : public File {
public:
    explicit FileWrapper(std::unique_ptr<File> target) : m_target(std::move(target)) {}
    [[nodiscard]] File& target() const { return *m_target; }

    [[nodiscard]] std::uint64_t size() override { return m_target->size(); }
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
        return m_target->readAt(offset, data, size);
    }
    void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
        m_target->writeAt(offset, data, size);
    }
    void truncate(std::uint64_t size) override { m_target->truncate(size); }
    void sync() override { m_target->sync(); }
    void close() override { m_target->close(); }

private:
    std::unique_ptr<File> m_target;
};

// The platform's file system.
std::shared_ptr<Env> defaultEnv();

// Memory for the large blocks that a replay fills at once (the index's leaves, the values,
// its work tables), in whole pages from the system. Where the system allows, blocks of 2 MiB
// and more are backed by huge pages: touching fresh memory 4 KiB at a time was most of the
// time of a large replay. Blocks of kPageBlockMinimum bytes and more come zeroed. Throws
// std::bad_alloc; `bytes` must be the same in both calls.
[[nodiscard]] void* allocatePages(std::size_t bytes);
void freePages(void* block, std::size_t bytes) noexcept;
// Below this size the blocks come from the ordinary heap.
inline constexpr std::size_t kPageBlockMinimum = std::size_t(2) << 20;
// Work tables and buffers above this size are worth a whole page block.
inline constexpr std::size_t kFewPages = std::size_t(64) << 10;

}  // namespace varn
