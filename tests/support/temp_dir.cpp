#include "support/temp_dir.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace varn_test {

namespace fs = std::filesystem;

fs::path pathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempDir::TempDir(const std::string& prefix, const fs::path& base) {
    const fs::path parent = base.empty() ? fs::temp_directory_path() : base;
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::error_code error;
    // A name another run already took is drawn again, as mkdtemp does.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + '_';
        for (int i = 0; i < 8; ++i) name += kChars[random() % (sizeof kChars - 1)];
        const fs::path candidate = parent / pathFromUtf8(name);
        if (fs::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
        if (error && error != std::errc::file_exists) break;
    }
    throw std::runtime_error("cannot make a temporary directory under " + utf8Of(parent) + ": " +
                             (error ? error.message() : "every name was taken"));
}

TempDir::~TempDir() {
    if (m_keep) return;
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string TempDir::str() const {
    return utf8Of(m_path);
}

std::string TempDir::file(const std::string& name) const {
    return utf8Of(m_path / pathFromUtf8(name));
}

fs::path memoryBackedBase() {
    std::error_code ignored;
    if (fs::is_directory("/dev/shm", ignored)) return "/dev/shm";
    return fs::temp_directory_path();
}

}  // namespace varn_test
