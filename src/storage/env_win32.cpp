// The Windows file system. Paths come in as UTF-8 and go to the wide API as UTF-16, so that
// a user name with Polish letters in the profile path works whatever the ANSI code page.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "storage/env.h"
#include "storage/errors.h"

// A full NTFS quota; older mingw-w64 headers lack the name.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace varn {

namespace {

IoCondition conditionOf(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_QUOTA_EXCEEDED:
        case ERROR_FILE_TOO_LARGE:
            return IoCondition::NoSpace;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_FILE_READ_ONLY:
            return IoCondition::NoPermission;
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_VIOLATION:
            return IoCondition::Locked;
        default:
            return IoCondition::Other;
    }
}

std::string narrow(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The system's own wording of the error, in the user's language, without the line break and
// the full stop it ends with.
std::string systemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0 && buffer) message = narrow(buffer, static_cast<int>(length));
    if (buffer) ::LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "Unknown error " + std::to_string(error);
    return message;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
    throw IoError(what + ", path = '" + path + "' (OS Error: " + systemMessage(error) +
                      ", errno = " + std::to_string(error) + ")",
                  static_cast<int>(error), conditionOf(error));
}

std::wstring widen(const std::string& path) {
    if (path.empty()) return {};
    if (path.size() > static_cast<std::size_t>(INT32_MAX))
        fail("Path too long", path.substr(0, 260), ERROR_FILENAME_EXCED_RANGE);
    const int length = static_cast<int>(path.size());
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (size <= 0) fail("Path is not valid UTF-8", path, ::GetLastError());
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, out.data(), size);
    return out;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Positioned reads and writes pass the offset in an OVERLAPPED on a synchronous handle; a
// single call moves at most this much.
constexpr std::size_t kMaxChunk = 1u << 30;

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

class WinFile final : public File {
public:
    WinFile(HANDLE handle, std::string path, bool writable)
        : m_handle(handle), m_path(std::move(path)), m_writable(writable) {}
    ~WinFile() override {
        if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
    }

    std::uint64_t size() override {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(m_handle, &size))
            fail("Cannot retrieve length of file", m_path, ::GetLastError());
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
        auto* p = static_cast<char*>(data);
        std::size_t done = 0;
        while (done < size) {
            OVERLAPPED o = at(offset + done);
            DWORD n = 0;
            const auto want = static_cast<DWORD>(std::min(size - done, kMaxChunk));
            if (!::ReadFile(m_handle, p + done, want, &n, &o)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_HANDLE_EOF) break;
                fail("Read failed", m_path, error);
            }
            if (n == 0) break;
            done += n;
        }
        return done;
    }

    void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
        const auto* p = static_cast<const char*>(data);
        std::size_t done = 0;
        while (done < size) {
            OVERLAPPED o = at(offset + done);
            DWORD n = 0;
            const auto want = static_cast<DWORD>(std::min(size - done, kMaxChunk));
            if (!::WriteFile(m_handle, p + done, want, &n, &o))
                fail("Write failed", m_path, ::GetLastError());
            if (n == 0) fail("Write failed", m_path, ERROR_WRITE_FAULT);
            done += n;
        }
    }

    void truncate(std::uint64_t size) override {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(size);
        // The file pointer matters for nothing else: every read and write names its offset.
        if (!::SetFilePointerEx(m_handle, position, nullptr, FILE_BEGIN) ||
            !::SetEndOfFile(m_handle))
            fail("Truncate failed", m_path, ::GetLastError());
    }

    void sync() override {
        // FlushFileBuffers needs write access; a handle opened for reading has written
        // nothing that could wait in a cache.
        if (!m_writable) return;
        if (!::FlushFileBuffers(m_handle)) fail("Flush failed", m_path, ::GetLastError());
    }

    void close() override {
        if (m_handle == INVALID_HANDLE_VALUE) return;
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle)) fail("Cannot close file", m_path, ::GetLastError());
    }

private:
    HANDLE m_handle;
    std::string m_path;
    bool m_writable;
};

class WinLock final : public FileLock {
public:
    explicit WinLock(HANDLE handle) : m_handle(handle) {}
    ~WinLock() override { close(); }
    void close() override {
        if (m_handle == INVALID_HANDLE_VALUE) return;
        // Closing the handle releases the lock too, but only "when resources allow"; an
        // explicit unlock frees it for the next process at once.
        OVERLAPPED o{};
        ::UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &o);
        ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// Every handle shares reading, writing and deletion: the store reads and appends to a box
// file through two handles, and the lock file of a box is deleted by its holder while
// another process may just be trying to lock it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class WinEnv final : public Env {
public:
    char separator() const override { return '\\'; }

    bool fileExists(const std::string& path) override {
        const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    void createDirectories(const std::string& path) override {
        if (path.empty()) return;
        // The root is never created: "C:", "C:\", "\\server\share" or "\\?\C:".
        std::size_t pos = 0;
        if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
            int separators = 2;
            pos = 2;
            while (pos < path.size() && separators < 4)
                if (isSeparator(path[pos++])) ++separators;
        } else if (path.size() >= 2 && path[1] == ':') {
            pos = 2;
        }
        while (pos < path.size()) {
            while (pos < path.size() && isSeparator(path[pos])) ++pos;
            while (pos < path.size() && !isSeparator(path[pos])) ++pos;
            const std::string partial = path.substr(0, pos);
            const std::wstring wide = widen(partial);
            const DWORD attributes = ::GetFileAttributesW(wide.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
                const DWORD error = ::GetLastError();
                if (error != ERROR_ALREADY_EXISTS) fail("Creation failed", partial, error);
            }
        }
        const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            fail("Creation failed", path, ERROR_DIRECTORY);
    }

    std::unique_ptr<File> openFile(const std::string& path, OpenMode mode) override {
        DWORD access = GENERIC_WRITE;
        DWORD disposition = OPEN_ALWAYS;
        switch (mode) {
            case OpenMode::Read:
                access = GENERIC_READ;
                disposition = OPEN_EXISTING;
                break;
            case OpenMode::Write:
                break;
            case OpenMode::Log:  // appended with WriteFile: no mapping here
                access = GENERIC_READ | GENERIC_WRITE;
                break;
            case OpenMode::Truncate:
                disposition = CREATE_ALWAYS;
                break;
        }
        HANDLE handle = ::CreateFileW(widen(path).c_str(), access, kShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) fail("Cannot open file", path, ::GetLastError());
        return std::make_unique<WinFile>(handle, path, mode != OpenMode::Read);
    }

    void renameFile(const std::string& from, const std::string& to) override {
        // The compaction swap: replaces the box file, whose handles the store has closed.
        // Write-through makes the call return only once the move is on the disk.
        if (!::MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            fail("Cannot rename file to '" + to + "'", from, ::GetLastError());
    }

    void deleteFile(const std::string& path) override {
        if (!::DeleteFileW(widen(path).c_str())) fail("Cannot delete file", path, ::GetLastError());
    }

    void syncDirectory(const std::string&) override {
        // Windows cannot flush a directory. Renames are made durable by MOVEFILE_WRITE_THROUGH
        // in renameFile, and NTFS journals the creation of files on its own.
    }

    std::unique_ptr<FileLock> lockFile(const std::string& path) override {
        HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) fail("Cannot open file", path, ::GetLastError());
        // The whole file and everything past its end, exclusive, failing at once when another
        // process (or another handle of this one) holds it.
        OVERLAPPED o{};
        if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                          MAXDWORD, &o)) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(handle);
            fail("lock failed", path, error);
        }
        auto lock = std::make_unique<WinLock>(handle);
        // Emptied only once it is ours: the holder's lock covers the bytes.
        if (!::SetEndOfFile(handle)) fail("Truncate failed", path, ::GetLastError());
        return lock;
    }
};

}  // namespace

std::shared_ptr<Env> defaultEnv() {
    static std::shared_ptr<Env> env = std::make_shared<WinEnv>();
    return env;
}

void* allocatePages(std::size_t bytes) {
    if (bytes < kPageBlockMinimum) return ::operator new(bytes);
    void* block = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) throw std::bad_alloc();
    return block;
}

void freePages(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kPageBlockMinimum)
        ::operator delete(block);
    else
        ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace varn
