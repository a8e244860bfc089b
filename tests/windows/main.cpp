// The Windows tests, or one of the child processes they start (see child_process.h).
#include "child_process.h"  // windows.h, which shellapi.h needs first

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The wide command line: a child's paths may hold letters outside the ANSI code page.
    int count = 0;
    LPWSTR* wideArgs = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(varn::windows_test::utf8(wideArgs[i]));
    ::LocalFree(wideArgs);
    const int childExit = varn::windows_test::runChildMode(args);
    if (childExit >= 0) return childExit;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
