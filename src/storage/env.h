// Everything the store needs of the file system, behind one small interface, so that the
// platform-specific code stays in one place and tests can inject faults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// The platform's file system.
std::shared_ptr<Env> defaultEnv();

}  // namespace varn
