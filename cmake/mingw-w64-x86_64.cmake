# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which has
# std::thread), run under Wine:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DPANTRELO_BUILD_APP=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no libstdc++, libgcc or winpthread DLLs to ship or to find.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Executables built here (the tests, and gtest_discover_tests listing them) run under Wine,
# in a prefix of the build's own, without a display and without Wine's debug chatter;
# wine-run starts again a run that Wine failed to start.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(PANTRELO_WINE NAMES wine wine64)
    if(PANTRELO_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
            WINEDLLOVERRIDES=mscoree,mshtml= WINE_RUN_LOG=${CMAKE_BINARY_DIR}/wine-restarts.log
            bash ${CMAKE_CURRENT_LIST_DIR}/wine-run ${PANTRELO_WINE}
            CACHE STRING "How executables of the target run on the build machine")
    endif()
endif()
