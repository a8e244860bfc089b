// The box log as a file: appends may go through space reserved past the log's end, which
// never becomes part of the log, whatever happens to the file or the process.
#include <fstream>
#include <iterator>

#include "support/reserved_tail.h"
#include "support/store_fixtures.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace varn;
using namespace varn_test;

namespace {

namespace fs = std::filesystem;

// The file as it is on disk, reserved space and all.
Bytes rawBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + 1);
    return b;
}

// Everything past `end` is zero: reserved space, never a stale byte of the log.
void expectOnlyZerosPast(const Bytes& raw, std::size_t end) {
    ASSERT_GE(raw.size(), end);
    for (std::size_t i = end; i < raw.size(); ++i)
        ASSERT_EQ(raw[i], 0) << "a stale byte at " << i << " past the log's end " << end;
}

class LogFileTest : public ::testing::Test {
protected:
    std::unique_ptr<File> openLog() { return defaultEnv()->openFile(path, OpenMode::Log); }
    TempDir dir;
    std::string path = dir.file("x.varn");
};

TEST_F(LogFileTest, AppendsAreTheLogAndSyncOrCloseCutTheFileToIt) {
    Bytes expected;
    {
        auto log = openLog();
        // Small appends, one far larger than the others, and enough of them to outgrow the
        // first reservation.
        for (std::size_t i = 0; expected.size() < (std::size_t(600) << 10); ++i) {
            const Bytes piece = pattern(i % 97 == 0 ? 70000 : 131, static_cast<std::uint8_t>(i));
            log->writeAt(expected.size(), piece.data(), piece.size());
            expected.insert(expected.end(), piece.begin(), piece.end());
            ASSERT_EQ(log->size(), expected.size());
        }
        const Bytes raw = rawBytes(path);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), raw.begin()));
        expectOnlyZerosPast(raw, expected.size());

        Bytes back(expected.size());
        EXPECT_EQ(log->readAt(0, back.data(), back.size() + 100), expected.size());
        EXPECT_EQ(back, expected);

        log->sync();
        EXPECT_EQ(rawBytes(path), expected) << "sync left reserved space behind";
        const Bytes more = pattern(500, 3);
        log->writeAt(expected.size(), more.data(), more.size());
        expected.insert(expected.end(), more.begin(), more.end());
        log->close();
    }
    EXPECT_EQ(rawBytes(path), expected) << "close left reserved space behind";
    EXPECT_EQ(openLog()->size(), expected.size());
}

TEST_F(LogFileTest, TruncatedBytesNeverComeBack) {
    auto log = openLog();
    const Bytes first = pattern(3000, 1);
    log->writeAt(0, first.data(), first.size());
    log->truncate(1000);
    EXPECT_EQ(log->size(), 1000u);
    const Bytes second = pattern(200, 9);
    log->writeAt(1000, second.data(), second.size());
    Bytes expected(first.begin(), first.begin() + 1000);
    expected.insert(expected.end(), second.begin(), second.end());
    // As a crash would leave it, and after a close.
    const Bytes raw = rawBytes(path);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), raw.begin()));
    expectOnlyZerosPast(raw, expected.size());
    log->close();
    EXPECT_EQ(rawBytes(path), expected);
}

class LogBoxTest : public StoreTest {};

TEST_F(LogBoxTest, CompactionAndCloseLeaveExactlyTheLog) {
    auto box = open("x");
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 200; ++i) waitFor(ex, box->put(i, Value(std::string(40, 'a' + round))));
    const auto end = static_cast<std::size_t>(box->writeOffset());
    expectOnlyZerosPast(rawBytes(boxFile("x")), end);
    EXPECT_EQ(readFile(boxFile("x")).size(), end);
    waitFor(ex, store->close());
    EXPECT_EQ(rawBytes(boxFile("x")).size(), end);
    box = reopen("x");
    EXPECT_EQ(box->length(), 200u);
    EXPECT_EQ(box->get(7), Value(std::string(40, 'c')));
    EXPECT_TRUE(console.empty());
}

#ifndef _WIN32
// A process that dies with its box open leaves the reserved zeros behind; the next open keeps
// every write and cuts them off as a damaged tail.
TEST_F(LogBoxTest, ReservedSpaceLeftByADeadProcessIsCutAtTheNextOpen) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto box = open("x");
        for (int i = 0; i < 100; ++i) waitFor(ex, box->put(i, Value(i * 2)));
        ::_exit(0);  // no close, no destructors
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Bytes raw = rawBytes(boxFile("x"));
    const Bytes log = withoutReservedTail(raw);
    ASSERT_LT(log.size(), raw.size()) << "no space was reserved";

    auto box = open("x");
    EXPECT_EQ(box->length(), 100u);
    EXPECT_EQ(box->get(99), Value(198));
    EXPECT_EQ(consoleCount("Recovering corrupted box."), 1);
    EXPECT_EQ(rawBytes(boxFile("x")), log);
    EXPECT_EQ(box->writeOffset(), static_cast<std::int64_t>(log.size()));
}

// Another process cutting the file under the mapping makes the next copy fault; the write
// goes through the system call instead of ending the process.
TEST_F(LogFileTest, FileCutUnderTheMappingDoesNotEndTheProcess) {
    auto log = openLog();
    const Bytes first = pattern(100, 1);
    log->writeAt(0, first.data(), first.size());
    fs::resize_file(path, 0);
    const Bytes second = pattern(100, 2);
    ASSERT_NO_THROW(log->writeAt(8192, second.data(), second.size()));
    log->close();
    const Bytes raw = rawBytes(path);
    ASSERT_EQ(raw.size(), 8192u + 100u);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), raw.begin() + 8192));
}
#endif

}  // namespace
