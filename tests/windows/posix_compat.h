// The little of POSIX that the shared test helpers use and mingw-w64 leaves out. The Windows
// build force-includes this into every test source, so that those sources stay one for all
// platforms; include/sys/file.h adds flock() for the lock probes.
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <random>

#ifndef O_CLOEXEC
#define O_CLOEXEC O_NOINHERIT
#endif

// Replaces the trailing "XXXXXX" of `pattern` and creates that directory, as POSIX does.
inline char* mkdtemp(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = length - 6; i < length; ++i) pattern[i] = kChars[random() % 36];
        if (::_mkdir(pattern) == 0) return pattern;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
#endif
