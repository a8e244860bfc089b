// flock() for the tests' lock probes on Windows: LockFileEx on the descriptor's handle, which
// conflicts with the store's own lock as flock does on POSIX (locks belong to the handle, so
// a probe from the holding process conflicts too). Closing the descriptor releases it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <errno.h>
#include <io.h>
#include <windows.h>

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

inline int flock(int fd, int operation) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED o{};
    if (operation & LOCK_UN) return ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &o) ? 0 : -1;
    DWORD flags = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (operation & LOCK_NB) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (::LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &o)) return 0;
    errno = EWOULDBLOCK;
    return -1;
}
