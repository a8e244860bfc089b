// The Windows file system under the store: UTF-8 paths, positioned I/O through two handles
// on one file, the compaction swap, errors with their conditions and system messages, and
// the box lock against another process.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "storage/env.h"
#include "storage/errors.h"
#include "storage/varn.h"
#include "support/box_test_support.h"
#include "support/temp_dir.h"

namespace varn::windows_test {
namespace {

namespace fs = std::filesystem;

using varn_test::pathFromUtf8;

// A fresh directory under the temp directory, whose name has Polish letters.
class PolishDir : public varn_test::TempDir {
public:
    PolishDir() : TempDir("varn_zażółć_gęślą_jaźń") {}
};

// Raw file access on the UTF-8 paths (the shared helpers take narrow, ANSI paths).
faults::Bytes readBytes(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return faults::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const faults::Bytes& bytes) {
    std::ofstream out(pathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// The IoError a call threw; fails the test when it threw nothing or something else.
IoError ioErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const IoError& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an IoError: " << e.what();
        return IoError("", 0);
    }
    ADD_FAILURE() << "nothing was thrown";
    return IoError("", 0);
}

std::string text(File& file, std::uint64_t offset, std::size_t size) {
    std::string out(size, '?');
    out.resize(file.readAt(offset, out.data(), size));
    return out;
}

TEST(Win32Env, SeparatorIsTheBackslash) {
    EXPECT_EQ(defaultEnv()->separator(), '\\');
}

// The store reads and appends through two handles on one file, and each sees the other's
// changes; reads at and past the end give what is there.
TEST(Win32Env, PositionedIoThroughTwoHandlesOnOneFile) {
    PolishDir dir;
    const std::string path = dir.file("plik.varn");
    auto env = defaultEnv();
    auto writer = env->openFile(path, OpenMode::Truncate);
    auto reader = env->openFile(path, OpenMode::Read);

    writer->writeAt(0, "hello", 5);
    writer->writeAt(10, "world", 5);  // past the end: the gap reads as zeros
    EXPECT_EQ(reader->size(), 15u);
    EXPECT_EQ(text(*reader, 3, 100), std::string("lo\0\0\0\0\0world", 12));
    writer->writeAt(1, "E", 1);
    EXPECT_EQ(text(*reader, 0, 5), "hEllo");
    EXPECT_EQ(text(*reader, 15, 10), "");
    EXPECT_EQ(text(*reader, 1000, 10), "");

    writer->truncate(12);
    EXPECT_EQ(reader->size(), 12u);
    EXPECT_EQ(text(*reader, 10, 10), "wo");
    writer->sync();
    reader->sync();
    writer->close();
    writer->close();  // a second close does nothing
    reader->close();

    // Write keeps the content, Truncate empties it; both create a missing file.
    EXPECT_EQ(env->openFile(path, OpenMode::Write)->size(), 12u);
    EXPECT_EQ(env->openFile(path, OpenMode::Truncate)->size(), 0u);
    env->openFile(dir.file("nowy.varn"), OpenMode::Write)->close();
    EXPECT_TRUE(env->fileExists(dir.file("nowy.varn")));
    EXPECT_FALSE(env->fileExists(dir.file("brak.varn")));
    EXPECT_FALSE(env->fileExists(dir.str())) << "a directory is not a file";
}

TEST(Win32Env, RenameReplacesTheTargetAndDeleteRemoves) {
    PolishDir dir;
    auto env = defaultEnv();
    const std::string from = dir.file("skrzynka.varnc");
    const std::string to = dir.file("skrzynka.varn");
    writeBytes(from, {1, 2, 3});
    writeBytes(to, {9, 9, 9, 9, 9});
    env->renameFile(from, to);
    EXPECT_FALSE(fs::exists(pathFromUtf8(from)));
    EXPECT_EQ(readBytes(to), (faults::Bytes{1, 2, 3}));
    env->syncDirectory(dir.str());
    env->deleteFile(to);
    EXPECT_FALSE(fs::exists(pathFromUtf8(to)));
}

TEST(Win32Env, CreateDirectoriesMakesEveryMissingLevel) {
    PolishDir dir;
    auto env = defaultEnv();
    const std::string nested = dir.str() + "\\ą\\ę/ó\\";
    env->createDirectories(nested);
    EXPECT_TRUE(
        fs::is_directory(dir.path() / pathFromUtf8("ą") / pathFromUtf8("ę") / pathFromUtf8("ó")));
    env->createDirectories(nested);  // all there already
    writeBytes(dir.file("plik"), {1});
    const IoError e = ioErrorOf([&] { env->createDirectories(dir.file("plik")); });
    EXPECT_NE(std::string(e.what()).find("Creation failed"), std::string::npos) << e.what();
}

// Each failure carries the Windows code, its condition and a message in the shape of the
// POSIX ones: what failed, the path, and the system's wording of the code.
struct ErrorCase {
    const char* name;
    // Sets up the failing call in a scratch directory; gives what the message must start with.
    std::function<std::string(const PolishDir&, std::function<void()>&)> arrange;
    DWORD code;
    IoCondition condition;
};

class Win32EnvErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Win32EnvErrorTest, CarriesCodeConditionAndSystemMessage) {
    const ErrorCase& c = GetParam();
    PolishDir dir;
    std::function<void()> call;
    const std::string start = c.arrange(dir, call);
    const IoError e = ioErrorOf(call);
    EXPECT_EQ(e.code(), static_cast<int>(c.code)) << e.what();
    EXPECT_EQ(e.condition(), c.condition) << e.what();

    const std::string message = e.what();
    const std::string head = start + "' (OS Error: ";
    const std::string tail = ", errno = " + std::to_string(c.code) + ")";
    ASSERT_EQ(message.rfind(head, 0), 0u) << message;
    ASSERT_GT(message.size(), head.size() + tail.size()) << message;
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
    const std::string system =
        message.substr(head.size(), message.size() - head.size() - tail.size());
    EXPECT_EQ(system.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_NE(system.back(), '.') << message;
    EXPECT_EQ(system.find("Unknown error"), std::string::npos) << "no system message: " << message;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Win32EnvErrorTest,
    ::testing::Values(
        ErrorCase{"MissingFile",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string path = dir.file("brak.varn");
                      call = [path] { defaultEnv()->openFile(path, OpenMode::Read); };
                      return "Cannot open file, path = '" + path;
                  },
                  ERROR_FILE_NOT_FOUND, IoCondition::Other},
        ErrorCase{"MissingDirectory",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string path = dir.file("brak") + "\\x.varn";
                      call = [path] { defaultEnv()->openFile(path, OpenMode::Write); };
                      return "Cannot open file, path = '" + path;
                  },
                  ERROR_PATH_NOT_FOUND, IoCondition::Other},
        ErrorCase{"DirectoryOpenedAsFile",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string path = dir.str();
                      call = [path] { defaultEnv()->openFile(path, OpenMode::Write); };
                      return "Cannot open file, path = '" + path;
                  },
                  ERROR_ACCESS_DENIED, IoCondition::NoPermission},
        ErrorCase{"FileHeldWithoutSharing",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string path = dir.file("cudzy.varn");
                      writeBytes(path, {1});
                      HANDLE handle = ::CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr,
                                                    OPEN_EXISTING, 0, nullptr);
                      call = [path, handle] {
                          struct Closer {
                              HANDLE h;
                              ~Closer() { ::CloseHandle(h); }
                          } closer{handle};
                          ASSERT_NE(handle, INVALID_HANDLE_VALUE);
                          defaultEnv()->openFile(path, OpenMode::Read);
                      };
                      return "Cannot open file, path = '" + path;
                  },
                  ERROR_SHARING_VIOLATION, IoCondition::Locked},
        ErrorCase{"LockHeldByAnotherHandle",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string path = dir.file("pantry.lock");
                      call = [path] {
                          auto held = defaultEnv()->lockFile(path);
                          defaultEnv()->lockFile(path);
                      };
                      return "lock failed, path = '" + path;
                  },
                  ERROR_LOCK_VIOLATION, IoCondition::Locked},
        ErrorCase{"RenameOfMissingFile",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string from = dir.file("brak.varnc");
                      const std::string to = dir.file("skrzynka.varn");
                      call = [from, to] { defaultEnv()->renameFile(from, to); };
                      return "Cannot rename file to '" + to + "', path = '" + from;
                  },
                  ERROR_FILE_NOT_FOUND, IoCondition::Other},
        ErrorCase{"PathNotUtf8",
                  [](const PolishDir& dir, std::function<void()>& call) {
                      const std::string path = dir.str() + "\\zl\xff.varn";
                      call = [path] { defaultEnv()->openFile(path, OpenMode::Write); };
                      return "Path is not valid UTF-8, path = '" + path;
                  },
                  ERROR_NO_UNICODE_TRANSLATION, IoCondition::Other}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole store on a home whose path is outside the ANSI code page's reach: the files
// carry the right UTF-16 names, and a compaction's swap and a reopen keep the content.
TEST(Win32Env, StoreUnderAPolishHomeCompactsAndReopens) {
    PolishDir dir;
    const std::string home = dir.str() + "\\Użytkownik\\Pantrelo";
    faults::Content expected;
    {
        faults::TestStore s(home);
        auto box = s.open("zakupy");
        for (int i = 0; i < 200; ++i) (void)box->put(i % 20, "mleko " + std::to_string(i));
        s.executor.drain();
        expected = faults::contentOf(*box);
        waitFor(s.executor, box->compact());
        EXPECT_EQ(box->boxFilePath(), home + "\\zakupy.varn");
        EXPECT_TRUE(fs::exists(pathFromUtf8(home) / "zakupy.lock"));
        s.closeAll();
    }
    const fs::path file = pathFromUtf8(home) / "zakupy.varn";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(pathFromUtf8(home) / "zakupy.lock"))
        << "the lock file outlived the box";
    EXPECT_FALSE(fs::exists(pathFromUtf8(home) / "zakupy.varnc"));
    EXPECT_LT(fs::file_size(file), 20u * 40u) << "the compaction left the dead frames";
    EXPECT_EQ(faults::reopenContent(home, "zakupy"), expected);
}

// Console output on Windows ends its lines with "\r\n".
std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The varn tool reads its arguments from the wide command line: a path outside the ANSI
// code page reaches the store intact, and its output is UTF-8.
TEST(Win32Tool, VarnWorksOnABoxUnderAPolishPath) {
    PolishDir dir;
    {
        faults::TestStore s(dir.str());
        auto box = s.open("zakupy");
        waitFor(s.executor, box->put("masło", "żółty ser"));
        waitFor(s.executor, box->put(1, "chleb"));
        s.closeAll();
    }
    const std::wstring tool =
        (fs::path(selfPath()).parent_path() / VARN_TOOL_RELATIVE_PATH).wstring();
    const std::string file = dir.file("zakupy.varn");

    ChildProcess stat(tool, {"stat", file});
    const std::string statOutput = withoutCarriageReturns(stat.readToEnd());
    EXPECT_EQ(stat.wait(), 0u) << statOutput;
    EXPECT_NE(statOutput.find("live entries: 2\n"), std::string::npos) << statOutput;

    ChildProcess dump(tool, {"dump", file});
    const std::string dumpOutput = withoutCarriageReturns(dump.readToEnd());
    EXPECT_EQ(dump.wait(), 0u) << dumpOutput;
    EXPECT_NE(dumpOutput.find("{\"key\": \"masło\", \"value\": \"żółty ser\"}"), std::string::npos)
        << dumpOutput;
    EXPECT_FALSE(fs::exists(dir.path() / "zakupy.lock")) << "the tool left the box locked";
}

// ---------------------------------------------------------------------------------------
// Another process holding the lock

TEST(Win32Lock, LockFailsAtOnceWhileAnotherProcessHoldsIt) {
    PolishDir dir;
    const std::string path = dir.file("pantry.lock");
    ChildProcess holder({"--hold-lock", path});
    char c = 0;
    ASSERT_TRUE(holder.read(&c, 1)) << "the holder did not start";
    ASSERT_EQ(c, 'L');

    const IoError e = ioErrorOf([&] { defaultEnv()->lockFile(path); });
    EXPECT_EQ(e.condition(), IoCondition::Locked) << e.what();
    EXPECT_EQ(e.code(), static_cast<int>(ERROR_LOCK_VIOLATION)) << e.what();

    ASSERT_TRUE(holder.write("Q", 1));
    EXPECT_EQ(holder.wait(), 0u);
    EXPECT_NO_THROW(defaultEnv()->lockFile(path)) << "the lock outlived its holder";
}

TEST(Win32Lock, BoxDoesNotOpenWhileAnotherProcessHoldsIt) {
    PolishDir dir;
    ChildProcess holder({"--hold-box", dir.str()});
    char c = 0;
    ASSERT_TRUE(holder.read(&c, 1)) << "the holder did not start";
    ASSERT_EQ(c, 'L');
    const faults::Bytes before = readBytes(dir.file("pantry.varn"));

    faults::TestStore s(dir.str());
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto opening = s.store->openBox("pantry");
        s.executor.drain();
        ASSERT_TRUE(opening.hasError()) << "attempt " << attempt;
        try {
            std::rethrow_exception(opening.error());
        } catch (const IoError& e) {
            EXPECT_EQ(e.condition(), IoCondition::Locked) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a file-system error: " << e.what();
        }
        EXPECT_FALSE(s.store->isBoxOpen("pantry"));
        EXPECT_EQ(readBytes(dir.file("pantry.varn")), before);
    }

    ASSERT_TRUE(holder.write("Q", 1));
    ASSERT_EQ(holder.wait(), 0u);
    auto box = s.open("pantry");
    EXPECT_EQ(faults::contentOf(*box), (faults::Content{{"t:holder", describe(Value(2))}}));
}

}  // namespace
}  // namespace varn::windows_test
