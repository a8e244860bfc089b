/*
 * Runs a second process for tests, covering both the parent's side and the child's. The parent
 * builds a ChildProcess, which starts a program with its standard input and output tied to two
 * pipes, then exchanges raw bytes through read and write. In the child, runChildMode picks a mode
 * from the arguments, and that mode answers through writeToParent and readFromParent, which use
 * those same standard handles. The two sides keep in step by blocking: a read returns only once
 * its bytes have arrived or the pipe has ended.
 */
#include "child_process.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "journal.h"
#include "storage/varn.h"

namespace varn::windows_test {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and the empty string has to leave earlier because the API rejects a length of zero.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

namespace {

// Reads the thread's last error, so nothing that could overwrite it may run between the failed
// call and this one.
[[noreturn]] void failWith(const char* what) {
    throw std::runtime_error(std::string(what) + " failed, error " +
                             std::to_string(::GetLastError()));
}

// Quoted as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    // Counts the backslashes still held back, since how they are written depends on what follows
    // them.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there each is doubled and one more escapes
        // the quote, so one backslash and a quote become three backslashes and a quote. Before
        // another character they stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so trailing backslashes are doubled too; otherwise an argument
    // ending in one would escape that quote and run into the next argument.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// A pipe may hand over fewer bytes than asked for, so this loops until size is reached. False
// means an error or the end of the pipe, and part of the data may already have been stored.
bool readAll(HANDLE handle, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        DWORD n = 0;
        if (!::ReadFile(handle, p, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
        p += n;
        size -= n;
    }
    return true;
}

bool writeAll(HANDLE handle, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD n = 0;
        if (!::WriteFile(handle, p, static_cast<DWORD>(size), &n, nullptr) || n == 0) return false;
        p += n;
        size -= n;
    }
    return true;
}

// Opens the box, writes to it, reports 'L' and holds it until the parent sends a byte, then
// writes once more and closes it.
int holdBox(const std::string& home) {
    ManualExecutor executor;
    BoxStore store(executor);
    store.init(home);
    store.setConsole([](const std::string&) {});
    auto box = waitFor(executor, store.openBox("pantry"));
    waitFor(executor, box->put("holder", 1));
    char c = 'L';
    if (!writeToParent(&c, 1)) return 3;
    if (!readFromParent(&c, 1)) return 4;
    waitFor(executor, box->put("holder", 2));
    waitFor(executor, store.close());
    return 0;
}

// Takes the lock file's lock, reports 'L' and holds it until the parent sends a byte.
int holdLock(const std::string& path) {
    auto lock = defaultEnv()->lockFile(path);
    char c = 'L';
    if (!writeToParent(&c, 1)) return 3;
    if (!readFromParent(&c, 1)) return 4;
    lock->close();
    return 0;
}

// Makes the journal's writes from `firstSeq` on, one at a time, and reports the sequence
// number of each once its result has succeeded; runs until it is killed.
int writeJournal(const std::string& home, std::int64_t firstSeq) {
    ManualExecutor executor;
    BoxStore store(executor);
    store.init(home);
    store.setConsole([](const std::string&) {});
    auto box = waitFor(executor, store.openBox(kJournalBox));
    for (std::int64_t seq = firstSeq;; ++seq) {
        const JournalWrite w = journalWrite(seq);
        if (w.value)
            waitFor(executor, box->put(w.key, Value(*w.value)));
        else
            waitFor(executor, box->deleteKey(w.key));
        // Sent only after waitFor returns, so a number the parent has received belongs to a
        // finished write. A kill just before this line can leave one finished write unreported.
        if (!writeToParent(&seq, sizeof seq)) return 5;  // the test is gone
    }
}

}  // namespace

std::wstring selfPath() {
    wchar_t self[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    // A path that doesn't fit is cut off and the full buffer size of 1040 is returned, so that
    // value counts as failure too.
    if (length == 0 || length >= MAX_PATH * 4) failWith("GetModuleFileNameW");
    return std::wstring(self, length);
}

ChildProcess::ChildProcess(const std::vector<std::string>& args) : ChildProcess(selfPath(), args) {}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::string>& args) {
    std::wstring commandLine = quoted(program);
    for (const std::string& arg : args) commandLine += L" " + quoted(wide(arg));

    // TRUE makes both ends of each pipe inheritable; the parent's ends are taken out again below,
    // before the child starts.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    if (!::CreatePipe(&childIn, &m_toChild, &inherit, 0)) failWith("CreatePipe");
    if (!::CreatePipe(&m_fromChild, &childOut, &inherit, 0)) failWith("CreatePipe");
    // Our ends stay ours.
    ::SetHandleInformation(m_toChild, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(m_fromChild, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Standard error is the parent's own, which keeps the messages of runChildMode out of the byte
    // stream on standard output.
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // CreateProcessW may write into the command line, hence the mutable buffer. With no
    // application name given, the program is taken from the first quoted part.
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &m_process);
    // Saved at once because the CloseHandle calls may change the last error, which failWith
    // reports.
    const DWORD error = ::GetLastError();
    // Only the child holds its ends now, so that a read sees the end of its output.
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
    if (!started) {
        ::SetLastError(error);
        failWith("CreateProcessW");
    }
}

ChildProcess::~ChildProcess() {
    // Ends a child that is still running, so a test that leaves early doesn't leave it behind. The
    // result of TerminateProcess is ignored, as the child may have exited already.
    if (m_process.hProcess) {
        ::TerminateProcess(m_process.hProcess, 9);
        ::WaitForSingleObject(m_process.hProcess, INFINITE);
        ::CloseHandle(m_process.hProcess);
        ::CloseHandle(m_process.hThread);
    }
    if (m_toChild != INVALID_HANDLE_VALUE) ::CloseHandle(m_toChild);
    if (m_fromChild != INVALID_HANDLE_VALUE) ::CloseHandle(m_fromChild);
}

bool ChildProcess::read(void* data, std::size_t size) {
    return readAll(m_fromChild, data, size);
}

bool ChildProcess::write(const void* data, std::size_t size) {
    return writeAll(m_toChild, data, size);
}

// Blocks until every write end of the child's output is closed, normally when the child exits. The
// closed pipe makes ReadFile fail, which ends the loop like a read of zero bytes.
std::string ChildProcess::readToEnd() {
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(m_fromChild, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    return out;
}

// Termination is only requested by the first call, so the wait is what guarantees the child is
// gone on return. A later wait() then yields 9.
void ChildProcess::terminate() {
    if (!::TerminateProcess(m_process.hProcess, 9)) failWith("TerminateProcess");
    ::WaitForSingleObject(m_process.hProcess, INFINITE);
}

// Doesn't drain the output: a child blocked on a full pipe never exits, so read large output
// first.
DWORD ChildProcess::wait() {
    ::WaitForSingleObject(m_process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

bool readFromParent(void* data, std::size_t size) {
    return readAll(::GetStdHandle(STD_INPUT_HANDLE), data, size);
}

bool writeToParent(const void* data, std::size_t size) {
    return writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

// Returns -1 when the arguments name no child mode, so the caller can carry on as usual. Otherwise
// the result is the mode's own code, or 2 after an exception, which includes a sequence number
// that std::stoll can't parse.
int runChildMode(const std::vector<std::string>& args) {
    if (args.size() < 2) return -1;
    try {
        if (args[1] == "--hold-box" && args.size() == 3) return holdBox(args[2]);
        if (args[1] == "--hold-lock" && args.size() == 3) return holdLock(args[2]);
        if (args[1] == "--write-journal" && args.size() == 4)
            return writeJournal(args[2], std::stoll(args[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child %s: %s\n", args[1].c_str(), e.what());
        return 2;
    }
    return -1;
}

}  // namespace varn::windows_test
