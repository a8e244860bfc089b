// How the box store behaves when the file system fails: opening, appending, compacting, and
// a second process holding a box's lock.

#include <fcntl.h>
#include <sys/file.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "storage/binary_writer.h"
#include "storage/internal/keystore.h"
#include "storage/varn.h"
#include "support/box_test_support.h"
#include "support/fault_env.h"

namespace varn::faults {
namespace {

namespace fs = std::filesystem;

// Faults are injected through a FaultEnv passed to the store, and after each one the tests check
// that the caller gets the injected error, that memory and disk agree, and that the box can go on
// working. Opens and writes are queued first and settle when the executor runs, so a test arms its
// fault, issues its calls, drains the executor and then looks at the futures. Snapshots from
// contentOf, with the text keys under "t:" and the integer keys under "i:", are compared with the
// live box and with the box reopened from disk. Raw file bytes are compared as well, since a stray
// frame behind the last valid one shows up there before it shows in the content.
const std::string kBox = "pantry";

// True when nobody holds the lock on `path`. flock locks belong to open file descriptions,
// so a lock still held by this very process conflicts as well.
bool lockIsFree(const std::string& path) {
    // Without O_CREAT the probe cannot leave a lock file of its own behind.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;  // no lock file, nothing held
    // LOCK_NB makes a held lock fail at once instead of blocking the test. If the probe gets the
    // lock, closing the descriptor gives it up again.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The error a future failed with, rethrown as an IoError; nullopt if it is of another type.
template <class T>
std::optional<std::string> ioErrorOf(const Future<T>& f) {
    // A future without an error also gives nullopt, so comparing the result with the injected text
    // checks both that the operation failed and why.
    if (!f.hasError()) return std::nullopt;
    try {
        std::rethrow_exception(f.error());
    } catch (const IoError& e) {
        return std::string(e.what());
    } catch (...) {
        return std::nullopt;
    }
}

// Turns the result of add, which carries the new key, into a Future<void> so that it fits in one
// vector with the results of put and deleteKey. The key is dropped and an error is passed on
// unchanged.
Future<void> asVoid(const Future<std::int64_t>& f) {
    Promise<void> p;
    // The callback owns a copy of the promise because p itself is gone by the time the result
    // arrives; mutable is needed to settle that copy.
    f.then([p](const Future<std::int64_t>& r) mutable {
        if (r.hasError())
            p.setError(r.error());
        else
            p.setValue();
    });
    return p.future();
}

// Encodes one frame with the store's own BinaryWriter. Tests use it to predict a box file to the
// byte: the old bytes followed by the one frame written since.
Bytes frameBytes(Frame frame) {
    BinaryWriter writer;
    writer.writeFrame(frame);
    return Bytes(writer.data(), writer.data() + writer.size());
}

// The first argument is taken by value, so the caller's bytes stay as they were and can be
// compared again later.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------------------
// Opening

enum class Layout {
    Plain,               // a sound box file
    DamagedTail,         // a sound box file with a torn last frame
    OnlyCompactionFile,  // a finished compaction file, no box file
    LeftoverCompaction,  // a box file and a half-written compaction file
};

// One fault and the files it meets: while a box with the given layout is opened, the nth call of
// op on a path ending in pathSuffix fails.
struct OpenFaultCase {
    const char* name;
    Layout layout;
    FsOp op;
    int nth;
    const char* pathSuffix;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const OpenFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenFaultTest : public ::testing::TestWithParam<OpenFaultCase> {
protected:
    // Builds the box with a store that has no FaultEnv, so the set-up cannot trip a fault, and
    // closes it before touching the files. The layout is then made by editing the closed files
    // directly.
    void SetUp() override {
        TestStore s(dir.str());
        auto box = s.open(kBox);
        waitFor(s.executor, box->put(1, "one"));
        waitFor(s.executor, box->put("a", Value::bytes(Bytes{1, 2, 3})));
        waitFor(s.executor, box->put(7, Value::intList({1, 2, 3})));
        expected = contentOf(*box);
        s.closeAll();

        const Bytes sound = readBytes(boxPath());
        switch (GetParam().layout) {
            case Layout::Plain:
                break;
            case Layout::DamagedTail:
                // Six stray bytes follow the last whole frame. The successful retry has to cut
                // them off, which is the truncate that the TruncateDamagedTail case makes fail.
                writeBytes(boxPath(), concat(sound, Bytes{30, 0, 0, 0, 1, 2}));
                break;
            case Layout::OnlyCompactionFile:
                // The compaction file now holds the sole copy of the data. An open that started a
                // fresh box instead of renaming it back would lose everything in `expected`.
                fs::rename(boxPath(), compactionPath());
                break;
            case Layout::LeftoverCompaction:
                // Ten bytes are a mere beginning of the sound file. The box file is still whole,
                // so the open must take its content from there and delete this one.
                writeBytes(compactionPath(), Bytes(sound.begin(), sound.begin() + 10));
                break;
        }
    }

    std::string boxPath() const { return dir.file(kBox + ".varn"); }
    std::string compactionPath() const { return dir.file(kBox + ".varnc"); }
    std::string lockPath() const { return dir.file(kBox + ".lock"); }

    // Tells a missing file from an empty one. Comparing two of these results therefore also
    // catches a failed open that created or removed a file.
    std::optional<Bytes> bytesIfAny(const std::string& path) const {
        if (!fs::exists(path)) return std::nullopt;
        return readBytes(path);
    }

    TempDir dir{"varn_open_fault"};
    Content expected;
};

// Runs one failed open and one good one on the same store, so that anything the failure left in
// the store's memory, on disk or in the lock gets in the way of the second.
TEST_P(OpenFaultTest, FailsWithTheErrorLeavesNothingBehindAndCanBeRetried) {
    const OpenFaultCase& c = GetParam();
    const auto boxBefore = bytesIfAny(boxPath());
    const auto compactionBefore = bytesIfAny(compactionPath());

    auto env = std::make_shared<FaultEnv>();
    TestStore s(dir.str(), env);
    // Armed once the set-up is over, so nth counts the calls of the opening under test.
    env->failNth(c.op, c.nth, c.pathSuffix);
    // Two openers of the same box share the one opening and its failure.
    auto first = s.store->openBox("Pantry");
    // The two spellings name one box. A single fault is armed, so if the second call had started
    // an opening of its own, that one would have succeeded; both failing shows that they share
    // one.
    auto second = s.store->openBox(kBox);
    s.executor.drain();

    // Without this check a case whose fault matches no call would go on to test an ordinary open.
    ASSERT_EQ(env->injectedCount(), 1) << "the fault did not fire";
    EXPECT_EQ(ioErrorOf(first), env->lastInjected());
    EXPECT_EQ(ioErrorOf(second), env->lastInjected());
    EXPECT_FALSE(s.store->isBoxOpen(kBox));
    EXPECT_THROW((void)s.store->box(kBox), VarnError);
    // A failed repair must leave its input alone: the torn tail is still there after a failed
    // truncate, and the compaction file still has its own name after a failed rename.
    EXPECT_EQ(bytesIfAny(boxPath()), boxBefore);
    EXPECT_EQ(bytesIfAny(compactionPath()), compactionBefore);
    EXPECT_TRUE(lockIsFree(lockPath())) << "a failed open kept the box locked";

    // The faults are not cleared first. One armed with failNth fires once, so this open meets a
    // working file system.
    auto retry = s.store->openBox(kBox);
    s.executor.drain();
    ASSERT_FALSE(retry.hasError()) << "a later open failed";
    auto box = retry.get();
    EXPECT_TRUE(s.store->isBoxOpen(kBox));
    EXPECT_EQ(contentOf(*box), expected);
    // Holds for all layouts: the compaction file was renamed into place, deleted as a leftover, or
    // was not there to begin with.
    EXPECT_FALSE(fs::exists(compactionPath()));
    waitFor(s.executor, box->put("after", true));
    s.closeAll();

    // Written after the retry and read back by another store, this entry shows that the retried
    // open appends at the right place, also behind a tail that was cut off.
    Content withAfter = expected;
    withAfter["t:after"] = "true";
    EXPECT_EQ(reopenContent(dir.str(), kBox), withAfter);
}

// A box file is opened twice, first for reading and then for appending, which is why
// OpenAppendHandle asks for the second call. The suffix ".varn" does not match "pantry.varnc", so
// a case can aim at one of the two files.
INSTANTIATE_TEST_SUITE_P(
    Opening, OpenFaultTest,
    ::testing::Values(
        OpenFaultCase{"Lock", Layout::Plain, FsOp::Lock, 1, ""},
        OpenFaultCase{"CreateDirectory", Layout::Plain, FsOp::CreateDirectories, 1, ""},
        OpenFaultCase{"Exists", Layout::Plain, FsOp::Exists, 1, ""},
        OpenFaultCase{"OpenReadHandle", Layout::Plain, FsOp::Open, 1, ".varn"},
        OpenFaultCase{"OpenAppendHandle", Layout::Plain, FsOp::Open, 2, ".varn"},
        OpenFaultCase{"Size", Layout::Plain, FsOp::Size, 1, ""},
        OpenFaultCase{"Read", Layout::Plain, FsOp::Read, 1, ""},
        OpenFaultCase{"ReadDamaged", Layout::DamagedTail, FsOp::Read, 1, ""},
        OpenFaultCase{"TruncateDamagedTail", Layout::DamagedTail, FsOp::Truncate, 1, ""},
        OpenFaultCase{"RestoreCompactionFile", Layout::OnlyCompactionFile, FsOp::Rename, 1, ""},
        OpenFaultCase{"DeleteLeftoverCompactionFile", Layout::LeftoverCompaction, FsOp::Delete, 1,
                      ".varnc"}),
    [](const auto& info) { return std::string(info.param.name); });

// A box with many megabytes of values has them read on threads of their own while the keys
// are sorted (the two halves of the file at once when many frames are dead): a failed read
// there fails the open as any other does, and leaves the keystore and the file as they were.
TEST(LargeOpenFaultTest, FailedReadOfTheValuesFailsTheOpenAndCanBeRetried) {
    // Written once, the file has 320 live frames and no dead ones. Written twice, it has 640
    // frames of which 320 are dead, which brings in the reading of both halves at once.
    for (const int writes : {1, 2}) {
        SCOPED_TRACE("each key written " + std::to_string(writes) + " times");
        TempDir dir{"varn_large_open_fault"};
        const std::string boxPath = dir.file(kBox + ".varn");
        Content expected;
        {
            TestStore s(dir.str());
            auto box = s.open(kBox);
            // A strategy that refuses each time keeps the dead frames of the second round in the
            // file; a compaction would turn the second case into the first.
            box->setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
            // 20 MiB of texts.
            for (int round = 0; round < writes; ++round)
                for (int i = 0; i < 320; ++i)
                    waitFor(s.executor,
                            box->put("k" + std::to_string(i),
                                     std::string(std::size_t(64) << 10,
                                                 static_cast<char>('a' + (i + round) % 26))));
            // The second round shifts each letter by one, so k0 goes from all "a" to all "b". A
            // value read from a dead frame would therefore differ from this snapshot.
            expected = contentOf(*box);
            s.closeAll();
        }
        const Bytes before = readBytes(boxPath);
        // With 0 the first suitable read of a value fails, wherever it starts. With half the file
        // size the failing read must start in the second half, so a failure there is covered too.
        for (const std::size_t into : {std::size_t(0), before.size() / 2}) {
            auto env = std::make_shared<FaultEnv>();
            TestStore s(dir.str(), env);
            // The scan reads the file front to back once; the first read at or past `into`
            // after it has reached the end is one of the values' reads.
            bool scanned = false;
            bool fired = false;
            // The predicate is asked about each file call and keeps its state in the two flags
            // above. It lets the scan through, fails one later read, and then lets everything pass
            // again.
            env->failWhen([&](const FsCall& call) {
                if (call.op != FsOp::Read || !call.path.ends_with(".varn")) return false;
                // Set by the scan's last read, the one that reaches the end of the file. That call
                // still runs through the two checks below.
                if (call.offset + call.size >= before.size()) scanned = true;
                if (fired || !scanned || call.offset < into) return false;
                // A read that touches the end of the file is let through. This spares the scan's
                // own last read: it has just set scanned and may start past `into`, but offset
                // plus size is not below the file size, so fired stays false.
                fired = call.offset + call.size < before.size();
                return fired;
            });
            auto opening = s.store->openBox(kBox);
            s.executor.drain();
            ASSERT_EQ(env->injectedCount(), 1) << "the fault did not fire, from " << into;
            EXPECT_EQ(ioErrorOf(opening), env->lastInjected());
            EXPECT_FALSE(s.store->isBoxOpen(kBox));
            // The box was complete, so a failed read gives no reason to cut or rewrite anything.
            // Taking the read error for a damaged tail would shorten the file here.
            EXPECT_EQ(readBytes(boxPath), before);
            EXPECT_TRUE(lockIsFree(dir.file(kBox + ".lock")));

            // Removes the predicate, which refers to local variables of this round, before the
            // same store opens the box again.
            env->clearFaults();
            auto retry = s.store->openBox(kBox);
            s.executor.drain();
            ASSERT_FALSE(retry.hasError()) << "a later open failed";
            EXPECT_EQ(contentOf(*retry.get()), expected);
            s.closeAll();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Appending

// An open box with a little content, on a file system that fails on demand.
class WriteFaultFixture {
protected:
    // The seeding is done in the constructor because this class is no GoogleTest fixture itself;
    // it is combined with Test or TestWithParam further down. No fault is armed yet, so seed is
    // what the box holds with both writes on disk: i:1 and t:a.
    WriteFaultFixture() {
        box = s.open(kBox);
        waitFor(s.executor, box->put(1, "one"));
        waitFor(s.executor, box->put("a", "alpha"));
        seed = contentOf(*box);
    }

    std::string boxPath() const { return dir.file(kBox + ".varn"); }

    // Checks that the file ends where the box will append next, and that the box takes
    // another write and keeps it across a reopen together with `expected`.
    void expectUsableAndDurable(Content expected) {
        // Bytes beyond the append position may be whole frames of an undone write, and the next
        // open would read them as valid ones.
        EXPECT_EQ(static_cast<std::int64_t>(readBytes(boxPath()).size()), box->writeOffset());
        auto after = box->put("after", 42);
        s.executor.drain();
        EXPECT_FALSE(after.hasError()) << "the box is not usable after the failure";
        // The parameter is a copy, so adding the new entry does not change the caller's map.
        expected["t:after"] = describe(Value(42));
        EXPECT_EQ(contentOf(*box), expected);
        // Closing comes first because it releases the lock that the reopening store has to take.
        s.closeAll();
        EXPECT_EQ(reopenContent(dir.str(), kBox), expected);
    }

    // The order of these members matters. The store is built from dir and env, and destruction
    // runs backwards: the box goes before the store, and the directory goes last, when nothing
    // uses its files.
    TempDir dir{"varn_write_fault"};
    std::shared_ptr<FaultEnv> env = std::make_shared<FaultEnv>();
    TestStore s{dir.str(), env};
    std::shared_ptr<BoxBase> box;
    Content seed;
};

// The function only queues its writes and does not run the executor. They are all waiting when the
// test drains it, and so they travel in one append.
struct AppendFaultCase {
    const char* name;
    // Issues the writes that reach the file in one append; returns their results.
    std::function<std::vector<Future<void>>(BoxBase&)> issue;
};
void PrintTo(const AppendFaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case runs once per share, the share being the part of a failing write that still lands in
// the file.
class AppendFaultTest : public WriteFaultFixture,
                        public ::testing::TestWithParam<std::tuple<AppendFaultCase, double>> {};

// Whatever part of the append reached the file, every write of the failed append fails
// with the error, memory is as before, the file is cut back and the box goes on.
TEST_P(AppendFaultTest, FailedAppendIsUndoneInMemoryAndOnDisk) {
    const auto& [c, share] = GetParam();
    const Bytes before = readBytes(boxPath());
    const std::int64_t offsetBefore = box->writeOffset();
    // With 0.5 the file is left with part of the data, possibly ending inside a frame. With 1.0
    // all frames are there although the write reported an error, so undoing has to remove frames
    // that look perfectly valid.
    env->setPartialWriteShare(share);
    // The device stays unwritable: a group's writes, retried one at a time, fail as well.
    env->failAlways(FsOp::Write);

    auto results = c.issue(*box);
    s.executor.drain();

    // A group is tried once as a whole and then write by write, so the number of injected faults
    // depends on the case and only a lower bound is checked.
    ASSERT_GE(env->injectedCount(), 1) << "the fault did not fire";
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(ioErrorOf(results[i]), env->lastInjected()) << "write " << i;
    // The writes were visible in memory as soon as they were issued. Undoing them must bring back
    // the state before the first of them, not the state between two of them.
    EXPECT_EQ(contentOf(*box), seed);
    // The values alone would not show a transaction that was left behind, so the keystore's
    // pending list is checked separately.
    EXPECT_TRUE(box->keystore().pendingTransactions().empty());
    EXPECT_EQ(box->writeOffset(), offsetBefore);
    // Checked on the bytes and not just through the box, since surplus bytes on disk would not
    // show in the open box's content.
    EXPECT_EQ(readBytes(boxPath()), before);
    // expectUsableAndDurable writes again, which would fail as long as writes are set to fail.
    env->clearFaults();
    expectUsableAndDurable(seed);
}

// Twelve kinds of append are combined with three shares. The cases that touch one key several
// times are the hard ones, because the value to restore lies more than one step back.
INSTANTIATE_TEST_SUITE_P(Appending, AppendFaultTest,
                         ::testing::
                             Combine(::testing::Values(AppendFaultCase{"NewKey",
                                                                       [](BoxBase& b) {
                                                                           return std::vector{
                                                                               b.put(2, "two")};
                                                                       }},
                                                       AppendFaultCase{"Replace",
                                                                       [](BoxBase& b) {
                                                                           return std::vector{
                                                                               b.put(1, "uno")};
                                                                       }},
                                                       AppendFaultCase{"Delete",
                                                                       [](BoxBase& b) {
                                                                           return std::vector{
                                                                               b.deleteKey(1)};
                                                                       }},
                                                       AppendFaultCase{"Add",
                                                                       [](BoxBase& b) {
                                                                           return std::vector{
                                                                               asVoid(
                                                                                   b.add("new"))};
                                                                       }},
                                                       AppendFaultCase{"NewKeyTwice",
                                                                       [](BoxBase& b) {
                                                                           // Undoing "y" alone would uncover "x", which failed
                                                                           // as well. Key 2 has to end up absent.
                                                                           return std::vector{
                                                                               b.put(2, "x"),
                                                                               b.put(2, "y")};
                                                                       }},
                                                       AppendFaultCase{"ReplaceTwice",
                                                                       [](BoxBase& b) {
                                                                           // Key 1 goes from "one" to "x" to "y" in memory and
                                                                           // must come back as "one".
                                                                           return std::vector{
                                                                               b.put(1, "x"),
                                                                               b.put(1, "y")};
                                                                       }},
                                                       AppendFaultCase{"ReplaceThenDelete",
                                                                       [](BoxBase& b) {
                                                                           // The last write leaves no value behind in memory,
                                                                           // so the undo has to recreate the entry with "one"
                                                                           // from before the failed put.
                                                                           return std::vector{
                                                                               b.put(1, "x"),
                                                                               b.deleteKey(1)};
                                                                       }},
                                                       AppendFaultCase{"DeleteThenPut",
                                                                       [](BoxBase& b) {
                                                                           // The key is removed and then comes back with a
                                                                           // value of another type. Undoing both steps has to
                                                                           // give "alpha" again.
                                                                           return std::vector{
                                                                               b.deleteKey("a"),
                                                                               b.put("a", 5)};
                                                                       }},
                                                       AppendFaultCase{"NewThenDeleteThenPut",
                                                                       [](BoxBase& b) {
                                                                           // Key 9 did not exist before, so three undone steps
                                                                           // must end with no entry at all, neither "x" nor
                                                                           // "z".
                                                                           return std::vector{
                                                                               b.put(9, "x"),
                                                                               b.deleteKey(9),
                                                                               b.put(9, "z")};
                                                                       }},
                                                       // One change that writes a key twice:
                                                       // undoing it must not bring back the
                                                       // change's own first value.
                                                       AppendFaultCase{"OneChangeNewKeyTwice",
                                                                       [](BoxBase& b) {
                                                                           return std::vector{
                                                                               b.writeFrames(
                                                                                   {Frame::put(9,
                                                                                               "x"),
                                                                                    Frame::put(
                                                                                        9, "y")})};
                                                                       }},
                                                       AppendFaultCase{"OneChangeOldKeyTwice",
                                                                       [](BoxBase& b) {
                                                                           // A deletion and two puts in one change share a
                                                                           // single result. Key 1 must return to "one", the
                                                                           // value from before the change began.
                                                                           return std::vector{
                                                                               b.writeFrames(
                                                                                   {Frame::deletion(
                                                                                        1),
                                                                                    Frame::put(1,
                                                                                               "x"),
                                                                                    Frame::put(
                                                                                        1, "y")})};
                                                                       }},
                                                       AppendFaultCase{"SeveralKeys",
                                                                       [](BoxBase& b) {
                                                                           // Mixes old and new keys in one group: "a" and 1 are
                                                                           // overwritten and then deleted, 3 is new. Afterwards
                                                                           // "alpha" and "one" are back and 3 is gone.
                                                                           return std::vector{
                                                                               b.put(1, "x"),
                                                                               b.put("a", "y"),
                                                                               b.put(3, "z"),
                                                                               b.deleteKey("a"),
                                                                               b.deleteKey(1)};
                                                                       }}),
                                     // How much of the append reached the file before it failed.
                                     ::testing::Values(0.0, 0.5, 1.0)),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the share is written as a whole percentage: NewKey with
                             // 0.5 becomes NewKey_Written50.
                             const double share = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_Written" +
                                    std::to_string(static_cast<int>(share * 100));
                         });

// The same seeded box for tests that take no parameter.
class WriteFaultTest : public WriteFaultFixture, public ::testing::Test {};

TEST_F(WriteFaultTest, FailedAddDoesNotHandOutItsKeyAgain) {
    // One fault is enough here, because a write that is alone in its append is not tried again.
    env->failNth(FsOp::Write, 1);
    auto failed = box->add("lost");
    s.executor.drain();
    ASSERT_TRUE(failed.hasError());
    EXPECT_FALSE(box->containsKey(2));
    // The highest integer key in the seed is 1, so the failed add had taken key 2. The counter is
    // not wound back by the undo, and the next add gets 3.
    EXPECT_EQ(waitFor(s.executor, box->add("kept")), 3);
}

// A failed append must not leave frames behind the append position even when cutting the
// file back fails too: the next, shorter append would otherwise leave whole frames of the
// undone change after it, and they would come back at the next open.
TEST_F(WriteFaultTest, UndoneFramesStayDeadWhenCuttingBackFails) {
    // All three settings are needed for the scene: the frames land whole, the write is still
    // reported as failed, and the attempt to cut them off fails too. Valid frames for keys 5 and 6
    // are then left in the file.
    env->setPartialWriteShare(1.0);
    env->failAlways(FsOp::Write);
    env->failAlways(FsOp::Truncate);
    auto a = box->put(5, "x");
    auto b = box->put(6, "y");
    s.executor.drain();
    ASSERT_TRUE(a.hasError());
    ASSERT_TRUE(b.hasError());
    // At least one write and one truncate must have failed, or the dangerous leftover was not
    // produced.
    ASSERT_GE(env->injectedCount(), 2);
    env->clearFaults();

    // Exactly as long as the first undone frame, so the second one would follow it intact.
    waitFor(s.executor, box->put(7, "z"));
    Content expected = seed;
    expected["i:7"] = describe(Value("z"));
    EXPECT_EQ(contentOf(*box), expected);
    s.closeAll();
    // The open box would look right even with the leftover in place. If the frame of key 6 had
    // survived behind the new one, i:6 would appear here.
    EXPECT_EQ(reopenContent(dir.str(), kBox), expected);
}

// Like the test before it, but with no further write that could cover the leftover. The close and
// the next open are all that stands between the whole frame of key 5 and its return.
TEST_F(WriteFaultTest, UndoneFramesStayDeadWhenCuttingBackFailsBeforeClosing) {
    env->setPartialWriteShare(1.0);
    // Both faults fire once, so a later truncate of the same file succeeds.
    env->failNth(FsOp::Write, 1);
    env->failNth(FsOp::Truncate, 1);
    auto a = box->put(5, "x");
    s.executor.drain();
    ASSERT_TRUE(a.hasError());
    ASSERT_EQ(env->injectedCount(), 2);
    s.closeAll();
    EXPECT_EQ(reopenContent(dir.str(), kBox), seed);
}

// ---------------------------------------------------------------------------------------
// A group of writes whose append fails is retried one write at a time

const std::string kBad = "BAD!";  // a write carrying these bytes fails

struct RetryWrite {
    Key key;
    std::optional<std::string> value;  // nullopt: delete
};
// The keys in changes have the form contentOf uses, such as "i:2" for the integer key 2. A key
// whose content ends up as in the seed is not listed.
struct RetryCase {
    const char* name;
    std::vector<RetryWrite> writes;
    std::map<std::string, std::optional<std::string>> changes;  // to the seed; nullopt: absent
};
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupRetryTest : public WriteFaultFixture,
                       public ::testing::TestWithParam<std::tuple<RetryCase, double>> {};

// The fault depends on the bytes written and not on the number of the call. The grouped append
// fails because it contains the bad value, and in the retry just the append carrying that value
// fails again.
TEST_P(GroupRetryTest, OnlyTheFaultyWriteFails) {
    const auto& [c, share] = GetParam();
    env->setPartialWriteShare(share);
    env->failWhen(
        [](const FsCall& call) {
            // Calls that carry no data are let through before the search looks at the bytes.
            if (call.op != FsOp::Write || !call.data) return false;
            const auto* end = call.data + call.size;
            // std::search returns the end when it finds nothing, so any other result means that
            // the bad text is somewhere in this append.
            return std::search(call.data, end, kBad.begin(), kBad.end()) != end;
        },
        IoCondition::NoSpace);
    // The seeding has already made some write calls; only the difference from here on counts.
    const int writesBefore = env->calls(FsOp::Write);

    std::vector<Future<void>> results;
    for (const auto& w : c.writes)
        results.push_back(w.value ? box->put(w.key, *w.value) : box->deleteKey(w.key));
    s.executor.drain();

    // Three writes make four calls: the group, then each write alone. More calls would mean
    // repeated retries, fewer would mean that writes still shared an append.
    ASSERT_EQ(env->calls(FsOp::Write) - writesBefore, static_cast<int>(c.writes.size()) + 1)
        << "not one grouped append and then one append per write";
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
        // A delete has no value and so cannot be the faulty write, also when the put of the same
        // key before or after it is.
        const bool bad = c.writes[i].value && *c.writes[i].value == kBad;
        EXPECT_EQ(results[i].hasError(), bad) << "write " << i;
        if (!bad) continue;
        try {
            // The retry must pass on the condition and the error code of the file system, so that
            // a caller can tell a full disk from other failures.
            std::rethrow_exception(results[i].error());
        } catch (const IoError& e) {
            EXPECT_EQ(e.condition(), IoCondition::NoSpace);
            EXPECT_EQ(e.code(), ENOSPC);
        } catch (...) {
            ADD_FAILURE() << "write " << i << " failed with another error";
        }
    }
    Content expected = seed;
    for (const auto& [key, value] : c.changes) {
        if (value)
            expected[key] = describe(Value(*value));
        else
            expected.erase(key);
    }
    EXPECT_EQ(contentOf(*box), expected);
    EXPECT_TRUE(box->keystore().pendingTransactions().empty());
    env->clearFaults();
    expectUsableAndDurable(expected);
}

// In NewKeyFirstOfTwoFails the group fails, the first put fails alone, and the second lands,
// giving three calls. Undoing the first must not take away "second", which already sits on top of
// it. In OldKeySecondOfTwoFails the undo must fall back to "first", which has landed by then, and
// not to the seed's "one".
INSTANTIATE_TEST_SUITE_P(
    Appending, GroupRetryTest,
    ::testing::Combine(
        ::testing::Values(
            RetryCase{"MiddleOfThree",
                      {{2, "two"}, {3, kBad}, {4, "four"}},
                      {{"i:2", "two"}, {"i:4", "four"}}},
            RetryCase{"FirstOfThree",
                      {{"b", kBad}, {2, "two"}, {4, "four"}},
                      {{"i:2", "two"}, {"i:4", "four"}}},
            // Two quick puts of one key, the first failing: the key holds the second value.
            RetryCase{"NewKeyFirstOfTwoFails", {{5, kBad}, {5, "second"}}, {{"i:5", "second"}}},
            RetryCase{"OldKeyFirstOfTwoFails", {{1, kBad}, {1, "second"}}, {{"i:1", "second"}}},
            RetryCase{"OldKeySecondOfTwoFails", {{1, "first"}, {1, kBad}}, {{"i:1", "first"}}},
            RetryCase{
                "FailsThenDeleted", {{"a", kBad}, {"a", std::nullopt}}, {{"t:a", std::nullopt}}},
            RetryCase{
                "DeletedThenFails", {{"a", std::nullopt}, {"a", kBad}}, {{"t:a", std::nullopt}}}),
        // How much of each failing append reached the file before it failed.
        ::testing::Values(0.0, 0.5, 1.0)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_Written" +
               std::to_string(static_cast<int>(std::get<1>(info.param) * 100));
    });

// ---------------------------------------------------------------------------------------
// Completion callbacks and failures nobody waits for

// A callback that throws, on a write that succeeds or fails, keeps neither the other
// callbacks of that result nor any later write from running.
class ThrowingCallbackTest : public WriteFaultFixture, public ::testing::TestWithParam<bool> {};

TEST_P(ThrowingCallbackTest, StopsNothing) {
    const bool failing = GetParam();
    // The predicate is set for both parameters. Without the bad value in any write it finds
    // nothing, so the successful variant runs without a fault.
    env->failWhen([](const FsCall& call) {
        if (call.op != FsOp::Write || !call.data) return false;
        const auto* end = call.data + call.size;
        return std::search(call.data, end, kBad.begin(), kBad.end()) != end;
    });
    int othersRan = 0;
    ::testing::internal::CaptureStderr();
    auto first = box->put(2, failing ? kBad : "two");
    // Registered ahead of the counting callback on the same result, so the counting one runs only
    // if this exception is caught between the two.
    first.then([](const Future<void>&) { throw std::runtime_error("callback broke"); });
    first.then([&](const Future<void>&) { ++othersRan; });
    auto second = box->put(3, "three");
    second.then([&](const Future<void>&) { ++othersRan; });
    s.executor.drain();
    // Issued after the exception was thrown, in a new round of the executor. It would stay pending
    // if the exception had stopped the box from writing.
    auto third = box->put(4, "four");
    s.executor.drain();
    const std::string err = ::testing::internal::GetCapturedStderr();

    // One call comes from the second callback on first and one from the callback on second. Both
    // also run when first has failed.
    EXPECT_EQ(othersRan, 2);
    // The exception has no caller to go to, so the log must name both its text and the box.
    EXPECT_NE(err.find("callback broke"), std::string::npos) << err;
    EXPECT_NE(err.find(kBox), std::string::npos) << err;
    // Has to come before the check for an error: a future that was never settled has no error
    // either and would pass for a success.
    ASSERT_TRUE(third.isReady()) << "the box stopped writing";
    EXPECT_FALSE(third.hasError());
    EXPECT_FALSE(second.hasError());
    Content expected = seed;
    if (!first.hasError()) expected["i:2"] = describe(Value("two"));
    expected["i:3"] = describe(Value("three"));
    expected["i:4"] = describe(Value("four"));
    EXPECT_EQ(first.hasError(), failing);
    EXPECT_EQ(contentOf(*box), expected);
    expectUsableAndDurable(expected);
}

INSTANTIATE_TEST_SUITE_P(Completing, ThrowingCallbackTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "FailedWrite" : "LandedWrite");
});

// A result counts as observed once a callback is attached to it with then. Two of the four failing
// writes below have one and two do not.
TEST_F(WriteFaultTest, UnobservedFailuresReachTheHandlerOnceWithoutValues) {
    std::vector<std::pair<std::string, std::string>> seen;
    // The handler gets the box name and the exception. Rethrowing is the way to reach the message
    // inside an exception_ptr.
    s.store->setUnobservedFailureHandler([&](const std::string& name, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            seen.emplace_back(name, x.what());
        }
    });
    env->failAlways(FsOp::Write);
    ::testing::internal::CaptureStderr();
    auto unobserved = box->put(2, "secret one");
    int observedCalls = 0;
    auto observed = box->put(3, "secret two");
    // A success would add 100, so the total of 2 can only come from exactly one failure in each of
    // the two callbacks.
    observed.then([&](const Future<void>& f) { observedCalls += f.hasError() ? 1 : 100; });
    auto added = box->add("secret three");  // through add's own result, reported once
    auto addedObserved = box->add("secret four");
    addedObserved.then([&](const Future<std::int64_t>& f) { observedCalls += f.hasError(); });
    s.executor.drain();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(unobserved.hasError());
    EXPECT_TRUE(added.hasError());
    EXPECT_EQ(observedCalls, 2);
    const std::pair<std::string, std::string> expected{kBox, env->lastInjected()};
    // One entry each for unobserved and added. The four writes fail first as a group and then one
    // by one, yet each is reported once, and the two observed ones are not reported here.
    EXPECT_EQ(seen, (std::vector{expected, expected}));
    EXPECT_NE(err.find(kBox), std::string::npos) << err;
    EXPECT_NE(err.find(env->lastInjected()), std::string::npos) << err;
    // The four values all contain this word, so one search covers them. The log may name the box
    // and the error but not what was being stored.
    EXPECT_EQ(err.find("secret"), std::string::npos) << "a value reached the log: " << err;

    // A handler is optional: without one the failure is only logged.
    s.store->setUnobservedFailureHandler(nullptr);
    ::testing::internal::CaptureStderr();
    auto again = box->put(5, "secret five");
    s.executor.drain();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(kBox), std::string::npos);
    // The failure after the handler was taken away went to the log alone; the two earlier entries
    // are unchanged.
    EXPECT_EQ(seen.size(), 2u);
    env->clearFaults();
    expectUsableAndDurable(seed);
}

// Writes far apart in size go to the file in separate appends, so the first can fail while
// the second is still waiting.
struct SplitCase {
    const char* name;
    bool keyExisted;
    bool firstFails;      // otherwise the second fails
    bool secondDeletes;   // otherwise it puts a small value
    const char* outcome;  // the key's value afterwards: "first", "second", "old" or "absent"
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitAppendTest : public WriteFaultFixture, public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAppendTest, LaterPendingWriteToTheSameKeyDecides) {
    const SplitCase& c = GetParam();
    // Key 1 is part of the seed and key 5 is not, so undoing means restoring "one" in one case and
    // removing the entry in the other.
    const Key key = c.keyExisted ? Key(1) : Key(5);
    // One MiB next to a few bytes is the difference in size that keeps the two writes out of one
    // append.
    const Bytes big(1 << 20, 0xab);
    const Value firstValue = Value::bytes(big);
    const Value secondValue = "second";
    const int writesBefore = env->calls(FsOp::Write);
    // Counted from here, the first write call carries the big value and the second carries the
    // small one or the deletion.
    env->failNth(FsOp::Write, c.firstFails ? 1 : 2);

    auto first = box->put(key, firstValue);
    auto second = c.secondDeletes ? box->deleteKey(key) : box->put(key, secondValue);
    s.executor.drain();

    // Exactly two calls: each append held a single write, so the failed one was not retried.
    ASSERT_EQ(env->calls(FsOp::Write) - writesBefore, 2) << "the writes were not split";
    EXPECT_EQ(first.hasError(), c.firstFails);
    EXPECT_EQ(second.hasError(), !c.firstFails);

    Content expected = seed;
    const std::string k = describeKey(key);
    const std::string outcome = c.outcome;
    if (outcome == "first")
        expected[k] = describe(firstValue);
    else if (outcome == "second")
        expected[k] = describe(secondValue);
    else if (outcome == "absent")
        expected.erase(k);
    EXPECT_EQ(contentOf(*box), expected);
    EXPECT_TRUE(box->keystore().pendingTransactions().empty());
    expectUsableAndDurable(expected);
}

// The first four cases fail the earlier write while a later one is pending: its undo must leave
// the later result alone, and a deleted key must not come back with "one". In the last three the
// earlier write has landed, so undoing the later one has to stop at "first" and not go on to the
// seed.
INSTANTIATE_TEST_SUITE_P(
    Appending, SplitAppendTest,
    ::testing::Values(SplitCase{"NewKeyFirstFails", false, true, false, "second"},
                      SplitCase{"OldKeyFirstFails", true, true, false, "second"},
                      SplitCase{"NewKeyFirstFailsThenDeleted", false, true, true, "absent"},
                      SplitCase{"OldKeyFirstFailsThenDeleted", true, true, true, "absent"},
                      SplitCase{"NewKeySecondFails", false, false, false, "first"},
                      SplitCase{"OldKeySecondFails", true, false, false, "first"},
                      SplitCase{"OldKeyDeleteFails", true, false, true, "first"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Compacting

struct CompactionFaultCase {
    const char* name;
    FsOp op;
    int nth;
    const char* pathSuffix;
    bool fileReplaced;  // the fault comes after the compacted file took the box file's place
};
void PrintTo(const CompactionFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactionFaultTest : public WriteFaultFixture,
                            public ::testing::TestWithParam<CompactionFaultCase> {
protected:
    // Twenty more live entries and sixty dead frames: the next overwrite compacts the box.
    void fillToTheBrink() {
        // The results are dropped because the dead-frame count below shows whether the writes
        // landed.
        for (int i = 10; i < 30; ++i) (void)box->put(i, "value " + std::to_string(i));
        // Each rewrite of key 10 turns its previous frame into a dead one: 60 rewrites give 60
        // dead frames next to 22 live entries, the two from the seed included.
        for (int i = 0; i < 60; ++i) (void)box->put(10, "again " + std::to_string(i));
        s.executor.drain();
        ASSERT_EQ(box->stats().deadFrames, 60);
    }
};

TEST_P(CompactionFaultTest, FailedCompactionKeepsTheFileAndFailsTheWrite) {
    const CompactionFaultCase& c = GetParam();
    fillToTheBrink();
    // The box must be right below the point of compacting, or the fault would not meet the
    // compaction started by the write below.
    ASSERT_FALSE(box->compactionScheduled());
    const Bytes before = readBytes(boxPath());
    // Kept as a frame so that the very same bytes can be predicted for the file afterwards.
    const Frame trigger = Frame::put(10, "trigger");
    env->failNth(c.op, c.nth, c.pathSuffix);
    const int compactionOpens = env->calls(FsOp::Open);

    auto write = box->put(trigger.key, trigger.value);
    s.executor.drain();

    // Appending uses a handle that is already open, so a higher number of opens shows that the
    // compaction began.
    ASSERT_GT(env->calls(FsOp::Open), compactionOpens) << "no compaction ran";
    ASSERT_EQ(env->injectedCount(), 1) << "the fault did not fire";
    // The write's own frame has landed, but its result also stands for the compaction it set off
    // and so carries that failure.
    EXPECT_EQ(ioErrorOf(write), env->lastInjected());
    // The compaction is still due, so a later write can start it again; the fault has fired once
    // and does not return.
    EXPECT_TRUE(box->compactionScheduled());
    Content expected = contentOf(*box);
    EXPECT_EQ(expected["i:10"], describe(Value("trigger"))) << "the write itself was undone";
    if (c.fileReplaced) {
        // The compacted file lacks 61 dead frames, the 60 from before and the one that the trigger
        // replaced, so it is shorter even with the new frame in it.
        EXPECT_LT(readBytes(boxPath()).size(), before.size());
    } else {
        // Until the rename the compaction works on a file of its own. The box file must be the old
        // bytes plus the one appended frame.
        EXPECT_EQ(readBytes(boxPath()), concat(before, frameBytes(trigger)));
    }
    expectUsableAndDurable(expected);
    EXPECT_FALSE(fs::exists(dir.file(kBox + ".varnc")));
}

// The cases follow the compaction step by step: open the new file, read the old one, write, flush,
// rename, flush the directory. Only the last comes after the rename, hence its true.
INSTANTIATE_TEST_SUITE_P(
    Compacting, CompactionFaultTest,
    ::testing::Values(CompactionFaultCase{"OpenCompactionFile", FsOp::Open, 1, ".varnc", false},
                      CompactionFaultCase{"Read", FsOp::Read, 1, ".varn", false},
                      CompactionFaultCase{"WriteCompactionFile", FsOp::Write, 1, ".varnc", false},
                      CompactionFaultCase{"FlushCompactionFile", FsOp::Sync, 1, ".varnc", false},
                      CompactionFaultCase{"Rename", FsOp::Rename, 1, "", false},
                      CompactionFaultCase{"FlushDirectory", FsOp::SyncDirectory, 1, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A fault at a step that comes after a copy made while writes went on: in the carry-over of
// the frames written meanwhile, its flush, the swap. The compaction fails alone; the writes
// made meanwhile keep their results and stay in the old file.
struct CarryOverFaultCase {
    const char* name;
    FsOp op;
    const char* pathSuffix;
    bool fileReplaced;
    bool inTheCopy = false;  // the fault hits the copy itself, the new file half written
};
void PrintTo(const CarryOverFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CarryOverFaultTest : public ::testing::TestWithParam<CarryOverFaultCase> {
protected:
    std::string boxPath() const { return dir.file(kBox + ".varn"); }

    TempDir dir{"varn_carry_fault"};
    std::shared_ptr<FaultEnv> env = std::make_shared<FaultEnv>();
    // With deferred background work the copy waits until the test calls runBackgroundWork. This
    // lets a write be placed between the start of the compaction and its copy without depending on
    // timing.
    TestStore s{dir.str(), env, ManualExecutor::Background::Deferred};
};

TEST_P(CarryOverFaultTest, FailedSwapKeepsTheWritesMadeDuringTheCopy) {
    const CarryOverFaultCase& c = GetParam();
    auto box = s.open(kBox);
    // Keeps the box from compacting by itself, so the one started by compact() below is the only
    // one.
    box->setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
    // Eighty writes to twenty keys leave 20 live entries and 60 dead frames, enough for the
    // compacted file to be clearly shorter.
    for (int i = 0; i < 80; ++i) (void)box->put(i % 20, "value " + std::to_string(i));
    s.executor.drain();
    // The drain takes the compaction up to the copy, which then waits as background work.
    auto compacted = box->compact();
    s.executor.drain();
    const Bytes before = readBytes(boxPath());
    const Frame meanwhile = Frame::put(7, "written during the copy");
    auto write = box->put(meanwhile.key, meanwhile.value);
    // The write goes to the old file while the compaction is under way, so its frame has to be
    // carried over into the new one.
    s.executor.drain();
    // A fault for the copy must be armed before the copy runs. With half of the failing write
    // landing, it leaves an incomplete new file to clean up.
    if (c.inTheCopy) {
        env->setPartialWriteShare(0.5);
        env->failNth(c.op, 1, c.pathSuffix);
    }
    s.executor.runBackgroundWork();
    // The copy is done: the next such call belongs to the carry-over or the swap.
    if (!c.inTheCopy) env->failNth(c.op, 1, c.pathSuffix);
    s.executor.drain();

    ASSERT_EQ(env->injectedCount(), 1) << "the fault did not fire";
    EXPECT_EQ(ioErrorOf(compacted), env->lastInjected());
    ASSERT_TRUE(write.isReady());
    // Unlike the write in the test before, this one did not cause the compaction. Its frame is in
    // the old file whatever happens to the new one.
    EXPECT_FALSE(write.hasError()) << "the write made meanwhile took the compaction's failure";
    if (c.fileReplaced)
        EXPECT_LT(readBytes(boxPath()).size(), before.size());
    else
        EXPECT_EQ(readBytes(boxPath()), concat(before, frameBytes(meanwhile)));
    // After the rename the box has to go on in the new file, and otherwise in the old one.
    // Content, file size and append position together show that it picked the right one.
    Content expected = contentOf(*box);
    EXPECT_EQ(expected["i:7"], describe(Value("written during the copy")));
    EXPECT_EQ(static_cast<std::int64_t>(readBytes(boxPath()).size()), box->writeOffset());
    auto after = box->put("after", 42);
    s.executor.drain();
    EXPECT_FALSE(after.hasError()) << "the box is not usable after the failure";
    expected["t:after"] = describe(Value(42));
    s.closeAll();
    // In the FlushDirectory case this reads the compacted file, so it also proves that the frame
    // written meanwhile was carried over.
    EXPECT_EQ(reopenContent(dir.str(), kBox), expected);
    EXPECT_FALSE(fs::exists(dir.file(kBox + ".varnc")));
}

// WriteCopy and WriteCarriedFrames name the same operation on the same file, as do the two
// flushes. They differ in the moment the fault is armed, before or after the copy.
INSTANTIATE_TEST_SUITE_P(
    Compacting, CarryOverFaultTest,
    ::testing::Values(CarryOverFaultCase{"WriteCopy", FsOp::Write, ".varnc", false, true},
                      CarryOverFaultCase{"FlushCopy", FsOp::Sync, ".varnc", false, true},
                      CarryOverFaultCase{"ReadCarriedFrames", FsOp::Read, ".varn", false},
                      CarryOverFaultCase{"WriteCarriedFrames", FsOp::Write, ".varnc", false},
                      CarryOverFaultCase{"FlushCarriedFrames", FsOp::Sync, ".varnc", false},
                      CarryOverFaultCase{"Rename", FsOp::Rename, "", false},
                      CarryOverFaultCase{"FlushDirectory", FsOp::SyncDirectory, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Another process holding the box (forked here; Windows has its own in tests/windows)

#ifndef _WIN32
class LockHolderTest : public ::testing::Test {
protected:
    // Covers a test that stops at a failed assertion while the holder still waits for its byte.
    // The check for a positive id matters: kill with -1 would signal every process this one may
    // signal.
    void TearDown() override {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }

    // Forks a process that opens the box, writes to it, reports 'L' and holds the box until
    // it reads a byte, then writes once more, closes and exits.
    void startHolder(const std::string& home) {
        // One pipe for each direction: up carries the holder's report to the test, down carries
        // the release back.
        int up[2], down[2];
        ASSERT_EQ(::pipe(up), 0);
        ASSERT_EQ(::pipe(down), 0);
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            ::close(up[0]);
            ::close(down[1]);
            // The exit code tells the test what went wrong: 2 for an exception, 3 if the report
            // could not be sent, 4 if the release did not come. _exit keeps the child from running
            // the cleanup it inherited from the test process.
            int code = 0;
            try {
                // Built after the fork, so the lock belongs to a file description of the child's
                // own and conflicts with one opened by the test.
                TestStore s(home);
                auto box = s.open(kBox);
                waitFor(s.executor, box->put("holder", 1));
                char c = 'L';
                if (::write(up[1], &c, 1) != 1) ::_exit(3);
                if (::read(down[0], &c, 1) != 1) ::_exit(4);
                // This write comes after the other process has tried to open the box, so it shows
                // that the holder could still work undisturbed.
                waitFor(s.executor, box->put("holder", 2));
                s.closeAll();
            } catch (...) {
                code = 2;
            }
            ::_exit(code);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_up = up[0];
        m_down = down[1];
        char c = 0;
        // Blocks until the holder has the box, which makes any sleep unnecessary. The test has
        // closed its own copy of the writing end, so if the child dies early the read returns 0
        // and the assertion fails instead of hanging.
        ASSERT_EQ(::read(m_up, &c, 1), 1);
        ASSERT_EQ(c, 'L');
    }

    // Lets the holder finish and returns its exit code, or -1 if it did not exit normally, for
    // instance because a signal ended it.
    int releaseHolder() {
        char c = 'Q';
        EXPECT_EQ(::write(m_down, &c, 1), 1);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        // The child has been waited for and its id may be given to another process, so TearDown
        // must not signal it.
        m_child = -1;
        ::close(m_up);
        ::close(m_down);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir dir{"varn_lock"};
    pid_t m_child = -1;
    int m_up = -1;
    int m_down = -1;
};

TEST_F(LockHolderTest, OpenFailsWhileAnotherProcessHoldsTheBox) {
    startHolder(dir.str());
    const std::string boxPath = dir.file(kBox + ".varn");
    const std::string lockPath = dir.file(kBox + ".lock");
    // A compaction file of the holder's, as if it were compacting right now.
    const std::string compactionPath = dir.file(kBox + ".varnc");
    // An opener that tidied up before it had the lock would take this for a leftover and delete it
    // under the holder's hands.
    writeBytes(compactionPath, Bytes{1, 2, 3});
    const Bytes before = readBytes(boxPath);

    TestStore s(dir.str());
    // The second attempt shows that a refused open leaves neither a half-open box in this store
    // nor a weakened lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto opening = s.store->openBox(kBox);
        s.executor.drain();
        ASSERT_TRUE(opening.hasError()) << "attempt " << attempt;
        try {
            std::rethrow_exception(opening.error());
        } catch (const IoError& e) {
            // These are the codes flock gives for a lock held elsewhere; on many systems both
            // names have the same value.
            EXPECT_TRUE(e.code() == EWOULDBLOCK || e.code() == EAGAIN) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a file-system error: " << e.what();
        }
        EXPECT_FALSE(s.store->isBoxOpen(kBox));
        // The holder's files are untouched and its lock is still in force.
        EXPECT_EQ(readBytes(boxPath), before);
        EXPECT_EQ(readBytes(compactionPath), (Bytes{1, 2, 3}));
        EXPECT_FALSE(lockIsFree(lockPath)) << "the holder lost its lock";
    }

    // Takes the made-up file away so that the open below finds nothing but what the holder wrote.
    fs::remove(compactionPath);
    ASSERT_EQ(releaseHolder(), 0);
    auto box = s.open(kBox);
    // The value is 2 and not 1, so the write made after the release reached the file, and this
    // store could open the box once the holder was gone.
    EXPECT_EQ(contentOf(*box), (Content{{"t:holder", describe(Value(2))}}));
}

#endif

}  // namespace
}  // namespace varn::faults
