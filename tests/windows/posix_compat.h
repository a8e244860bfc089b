// The little of POSIX that the lock probes use and mingw-w64 leaves out. The Windows build
// force-includes this into every test source, so that those sources stay one for all
// platforms; include/sys/file.h adds flock() itself.
#pragma once

#ifdef _WIN32
#include <fcntl.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC O_NOINHERIT
#endif

#endif
