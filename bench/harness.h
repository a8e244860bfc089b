// Small measuring kit for varn_bench: clocks, deterministic data, latency statistics, scratch
// directories and child processes whose peak memory can be read on its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline std::uint64_t nanosBetween(Clock::time_point a, Clock::time_point b) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
}

// CPU seconds of the whole process (every thread, user and system) so far. Under a loaded
// machine this is steadier than wall time; background threads (LevelDB's compaction) count.
inline double processCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// splitmix64: fast, deterministic, good enough to shuffle keys and fill buffers.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound); the tiny modulo bias does not matter here.
    std::uint32_t below(std::uint64_t bound) { return static_cast<std::uint32_t>(next() % bound); }

private:
    std::uint64_t m_state;
};

template <class T>
void shuffle(std::vector<T>& items, Rng& rng) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[rng.below(i)]);
}

inline std::vector<std::uint32_t> identity(std::size_t n) {
    std::vector<std::uint32_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(i);
    return v;
}

// Fixed-width text keys, "k" and 15 digits: 16 bytes, and text order is number order. Key i
// of a set is number i * stride + offset, so two sets can interleave (present and absent keys).
class KeySet {
public:
    static constexpr std::size_t kWidth = 16;

    KeySet(std::size_t count, std::uint64_t stride, std::uint64_t offset)
        : m_bytes(count * kWidth) {
        char text[32];
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(text, sizeof text, "k%015llu",
                          static_cast<unsigned long long>(i * stride + offset));
            std::memcpy(&m_bytes[i * kWidth], text, kWidth);
        }
        m_count = count;
    }
    [[nodiscard]] std::size_t size() const { return m_count; }
    [[nodiscard]] std::string_view operator[](std::size_t i) const {
        return {&m_bytes[i * kWidth], kWidth};
    }

private:
    std::vector<char> m_bytes;
    std::size_t m_count = 0;
};

// A pool of distinct printable-ASCII texts of one length; value j of a run is pool[j % size].
class ValuePool {
public:
    ValuePool(std::size_t count, std::size_t length, std::uint64_t seed)
        : m_length(length), m_count(count), m_bytes(count * length) {
        static constexpr char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        Rng rng(seed);
        for (char& c : m_bytes) c = kAlphabet[rng.next() & 63];
    }
    [[nodiscard]] std::size_t size() const { return m_count; }
    [[nodiscard]] std::string_view operator[](std::size_t i) const {
        return {&m_bytes[(i % m_count) * m_length], m_length};
    }

private:
    std::size_t m_length;
    std::size_t m_count;
    std::vector<char> m_bytes;
};

// Per-operation latencies in nanoseconds.
class Latencies {
public:
    void reserve(std::size_t n) { m_ns.reserve(n); }
    void add(std::uint64_t ns) {
        m_ns.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(ns, UINT32_MAX)));
        m_sorted = false;
    }
    // Nearest-rank percentile, p in [0, 100].
    [[nodiscard]] double percentileMicros(double p) {
        if (m_ns.empty()) return 0;
        if (!m_sorted) std::sort(m_ns.begin(), m_ns.end());
        m_sorted = true;
        auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(m_ns.size()));
        if (rank >= m_ns.size()) rank = m_ns.size() - 1;
        return m_ns[rank] / 1000.0;
    }

private:
    std::vector<std::uint32_t> m_ns;
    bool m_sorted = false;
};

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A fresh directory under `base` for one measurement, removed with everything in it when
// this goes away, unless VARN_BENCH_KEEP is set (to profile the files by hand).
class ScratchDir : public varn_test::TempDir {
public:
    ScratchDir(const std::string& base, const std::string& tag)
        : TempDir("varn-bench-" + tag, base) {
        if (std::getenv("VARN_BENCH_KEEP")) keep();
    }
};

// Bytes of every regular file under `path`.
inline std::uint64_t directoryBytes(const std::string& path) {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) total += entry.file_size();
    return total;
}

// A field of /proc/self/status in kB (VmHWM: peak resident set; VmRSS: current).
inline long procStatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Runs this same executable with `args` in a new process (a clean address space, so its peak
// memory is its own) and returns what it printed on standard output.
inline std::string runSelf(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        std::string self = "varn_bench";
        argv.push_back(self.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("child process failed: " + out);
    return out;
}

// The number after "name=" in a line of "name=value" pairs.
inline double field(const std::string& line, const std::string& name) {
    const std::string key = name + "=";
    std::size_t pos = 0;
    while ((pos = line.find(key, pos)) != std::string::npos) {
        if (pos == 0 || line[pos - 1] == ' ')
            return std::strtod(line.c_str() + pos + key.size(), nullptr);
        pos += key.size();
    }
    throw std::runtime_error("no " + name + " in child output: " + line);
}

}  // namespace bench
