// The one temporary directory of the engine's tests, the fuzz replay and the benchmark.
// Names are UTF-8 throughout, as the store's paths are, so that the same type serves a
// directory with Polish letters on Windows.
#pragma once

#include <filesystem>
#include <string>

namespace varn_test {

// A fresh directory, `prefix` and a random suffix, under `base` (the system's temp
// directory when empty), removed with everything in it when this goes away. Throws
// std::runtime_error when it cannot be made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "varn_test",
                     const std::filesystem::path& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // The path as UTF-8, as the store takes it.
    [[nodiscard]] std::string str() const;
    // `name` (UTF-8) inside the directory, as UTF-8.
    [[nodiscard]] std::string file(const std::string& name) const;
    // Leaves the directory behind, to look at its files by hand.
    void keep() { m_keep = true; }

private:
    std::filesystem::path m_path;
    bool m_keep = false;
};

// A RAM disk when the system has one (/dev/shm), else the temp directory: for runs that
// flush so often that a real disk would dominate them.
[[nodiscard]] std::filesystem::path memoryBackedBase();

// Paths from and to UTF-8 text, whatever the platform's narrow encoding.
[[nodiscard]] std::filesystem::path pathFromUtf8(const std::string& text);
[[nodiscard]] std::string utf8Of(const std::filesystem::path& path);

}  // namespace varn_test
