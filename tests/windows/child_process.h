// A second process for the Windows tests: this very executable started again in a child
// mode, talking to the test over its standard input and output.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace varn::windows_test {

// UTF-8 and UTF-16, for paths and command lines.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

// This executable's own path.
std::wstring selfPath();

class ChildProcess {
public:
    // Starts this executable with `args`; its standard input and output are pipes to us.
    explicit ChildProcess(const std::vector<std::string>& args);
    // Starts `program` (another executable) the same way.
    ChildProcess(const std::wstring& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads exactly `size` bytes; false when the child's output ended first.
    bool read(void* data, std::size_t size);
    bool write(const void* data, std::size_t size);
    // Everything the child writes until its output ends.
    std::string readToEnd();
    // Kills the child at once, as a crash or the task manager would, and waits for it.
    void terminate();
    // Waits for the child to exit and gives its exit code.
    DWORD wait();

private:
    PROCESS_INFORMATION m_process{};
    HANDLE m_toChild = INVALID_HANDLE_VALUE;
    HANDLE m_fromChild = INVALID_HANDLE_VALUE;
};

// In the child: its pipes to the test.
bool readFromParent(void* data, std::size_t size);
bool writeToParent(const void* data, std::size_t size);

// Runs the child mode named by the command line, if any, and gives its exit code; -1 when
// the process is not a child.
int runChildMode(const std::vector<std::string>& args);

}  // namespace varn::windows_test
