// varn: inspects and maintains box files. See `varn --help`.
#include <csignal>
#include <string>
#include <vector>

#include "commands.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

int main(int argc, char** argv) {
    // A closed pipe must not kill the tool while it holds a box's lock; the failed write is
    // reported instead.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // The arguments as UTF-8, the store's form of paths: argv is in the ANSI code page, which
    // cannot hold every name. The output is UTF-8 too.
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1);  // the terminating zero
        args.push_back(std::move(arg));
    }
    ::LocalFree(wide);
    ::SetConsoleOutputCP(CP_UTF8);
    return varntool::runTool(args);
#else
    return varntool::runTool(std::vector<std::string>(argv + 1, argv + argc));
#endif
}
