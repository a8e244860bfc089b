// A crash at any point of a compaction: the directory is copied before every file-system
// call the compaction makes, and each copy must open with the box's full content. Also the
// order of flushes that makes the swap safe against power loss.

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "storage/varn.h"
#include "support/box_test_support.h"
#include "support/fault_env.h"

namespace varn::faults {
namespace {

namespace fs = std::filesystem;

const std::string kBox = "recipes";

std::string valueText(int key, int version) {
    // Large enough that the compacted file is written in several chunks.
    return "entry " + std::to_string(key) + " v" + std::to_string(version) + " " +
           std::string(400 + key % 17, static_cast<char>('a' + key % 26));
}

class CompactionCrashFixture {
protected:
    // 300 live entries (about 125 KB) and 60 dead frames: one overwrite short of compaction.
    void fill() {
        box = s.open(kBox);
        for (int k = 0; k < 300; ++k) (void)box->put(k, valueText(k, 0));
        std::mt19937 rng(7);
        for (int i = 1; i <= 60; ++i) {
            const int k = static_cast<int>(rng() % 300);
            (void)box->put(k, valueText(k, i));
        }
        s.executor.drain();
        ASSERT_EQ(box->stats().deadFrames, 60);
    }

    std::string boxPath() const { return dir.file(kBox + ".varn"); }

    TempDir dir{"varn_compaction_crash"};
    std::shared_ptr<FaultEnv> env = std::make_shared<FaultEnv>();
    TestStore s{dir.str(), env};
    std::shared_ptr<BoxBase> box;
};

// How the compaction is started: by the write that makes one dead frame too many, or by
// asking for it.
enum class Start { Write, Explicit };
void PrintTo(Start start, std::ostream* os) {
    *os << (start == Start::Write ? "started by a write" : "asked for");
}

class CompactionCrashTest : public CompactionCrashFixture,
                            public ::testing::TestWithParam<Start> {};

TEST_P(CompactionCrashTest, EveryIntermediateStateOpensWithTheContent) {
    fill();
    const Content old = contentOf(*box);
    Content updated = old;
    updated["i:5"] = describe(Value(valueText(5, 1000)));
    const auto sizeBefore = fs::file_size(boxPath());

    TempDir snapshots("varn_snapshots");
    struct Snapshot {
        std::string what;
        fs::path path;
    };
    std::vector<Snapshot> taken;
    auto snapshot = [&](const std::string& what) {
        const fs::path to = snapshots.path() / std::to_string(taken.size());
        fs::create_directory(to);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), to / entry.path().filename());
        taken.push_back({what, to});
    };
    env->setObserver([&](const FsCall& call) {
        snapshot(std::string("before ") + fsOpName(call.op) + " " +
                 fs::path(call.path).filename().string());
    });
    Future<void> done;
    if (GetParam() == Start::Write)
        done = box->put(5, valueText(5, 1000));
    else
        done = box->compact();
    s.executor.drain();
    env->setObserver(nullptr);
    snapshot("after the compaction");

    ASSERT_TRUE(done.isReady());
    ASSERT_FALSE(done.hasError());
    ASSERT_LT(fs::file_size(boxPath()), sizeBefore) << "nothing was compacted";
    ASSERT_GT(env->calls(FsOp::Rename), 0);
    ASSERT_GE(taken.size(), 10u);

    // Before the new frame's append the box holds the old content; after it, the new one.
    bool sawNew = false;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const Snapshot& snap = taken[i];
        SCOPED_TRACE("snapshot " + std::to_string(i) + ", " + snap.what);
        TestStore reopened(snap.path.string());
        std::shared_ptr<BoxBase> b;
        ASSERT_NO_THROW(b = reopened.open(kBox));
        Content content = contentOf(*b);
        if (GetParam() == Start::Explicit) {
            EXPECT_EQ(content, old);
        } else if (content == updated) {
            sawNew = true;
        } else {
            EXPECT_FALSE(sawNew) << "the new value was lost again";
            EXPECT_EQ(content, old);
        }
        EXPECT_FALSE(fs::exists(snap.path / (kBox + ".varnc")));
        // The recovered file takes further writes at its end.
        waitFor(reopened.executor, b->put("probe", static_cast<int>(i)));
        reopened.closeAll();
        content["t:probe"] = describe(Value(static_cast<int>(i)));
        EXPECT_EQ(reopenContent(snap.path.string(), kBox), content);
    }
    if (GetParam() == Start::Write) {
        EXPECT_TRUE(sawNew);
    }
}

INSTANTIATE_TEST_SUITE_P(Compaction, CompactionCrashTest,
                         ::testing::Values(Start::Write, Start::Explicit), [](const auto& info) {
                             return info.param == Start::Write ? "StartedByWrite" : "Explicit";
                         });

// Tracks which files hold data that has not been flushed since it was written.
class FlushTracker {
public:
    void operator()(const FsCall& call) {
        switch (call.op) {
            case FsOp::Write:
            case FsOp::Truncate:
                m_dirty[call.path] = true;
                break;
            case FsOp::Sync:
                m_dirty[call.path] = false;
                break;
            case FsOp::Rename:
                m_renames.push_back({call.path, call.target, m_dirty[call.path], m_log.size()});
                m_dirty[call.target] = m_dirty[call.path];
                m_dirty.erase(call.path);
                break;
            default:
                break;
        }
        m_log.push_back(call);
    }

    struct Rename {
        std::string from, to;
        bool unflushed;
        std::size_t at;
    };
    [[nodiscard]] const std::vector<Rename>& renames() const { return m_renames; }
    [[nodiscard]] const std::vector<FsCall>& log() const { return m_log; }
    [[nodiscard]] bool dirty(const std::string& path) const {
        auto it = m_dirty.find(path);
        return it != m_dirty.end() && it->second;
    }

private:
    std::map<std::string, bool> m_dirty;
    std::vector<Rename> m_renames;
    std::vector<FsCall> m_log;
};

// The copy running while writes go on: a crash before any call of the copy (the new file half
// written), of the writes meanwhile, of the carry-over and of the swap opens with the content of
// some point in the order of the writes, never an earlier one after a later.
class CopyWhileWritingCrashTest : public ::testing::Test {
protected:
    TempDir dir{"varn_copy_crash"};
    std::shared_ptr<FaultEnv> env = std::make_shared<FaultEnv>();
    TestStore s{dir.str(), env, ManualExecutor::Background::Deferred};
};

TEST_F(CopyWhileWritingCrashTest, EveryIntermediateStateOpensWithAPointInTheWrites) {
    auto box = s.open(kBox);
    box->setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
    for (int k = 0; k < 300; ++k) (void)box->put(k, valueText(k, 0));
    for (int i = 1; i <= 200; ++i) (void)box->put(i % 300, valueText(i % 300, i));
    s.executor.drain();
    // Every state the writes pass through, in order.
    std::vector<Content> states{contentOf(*box)};

    TempDir snapshots("varn_copy_snapshots");
    std::vector<std::pair<std::string, fs::path>> taken;
    std::map<std::string, int> phases;
    std::string phase = "start";
    env->setObserver([&](const FsCall& call) {
        const fs::path to = snapshots.path() / std::to_string(taken.size());
        fs::create_directory(to);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), to / entry.path().filename());
        taken.emplace_back(
            phase + ": before " + fsOpName(call.op) + " " + fs::path(call.path).filename().string(),
            to);
        ++phases[phase];
    });
    auto compacted = box->compact();
    s.executor.drain();
    phase = "writes during the copy";
    for (int i = 0; i < 6; ++i) {
        if (i % 3 == 2)
            (void)box->deleteKey(i * 11);
        else
            (void)box->put(i * 11, valueText(i * 11, 1000 + i));
        s.executor.drain();
        states.push_back(contentOf(*box));
    }
    phase = "copy";
    s.executor.runBackgroundWork();
    phase = "carry-over and swap";
    s.executor.drain();
    env->setObserver(nullptr);
    ASSERT_TRUE(compacted.isReady());
    ASSERT_FALSE(compacted.hasError());
    for (const char* p : {"writes during the copy", "copy", "carry-over and swap"})
        EXPECT_GT(phases[p], 0) << p;

    std::size_t reached = 0;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE("snapshot " + std::to_string(i) + ", " + taken[i].first);
        TestStore reopened(taken[i].second.string());
        std::shared_ptr<BoxBase> b;
        ASSERT_NO_THROW(b = reopened.open(kBox));
        const Content content = contentOf(*b);
        const auto at =
            std::find(states.begin() + static_cast<std::ptrdiff_t>(reached), states.end(), content);
        ASSERT_NE(at, states.end()) << "a state the writes never passed through, or an earlier one";
        reached = static_cast<std::size_t>(at - states.begin());
        EXPECT_FALSE(fs::exists(taken[i].second / (kBox + ".varnc")));
        reopened.closeAll();
    }
    EXPECT_EQ(reached, states.size() - 1);
    s.closeAll();
    EXPECT_EQ(reopenContent(dir.str(), kBox), states.back());
}

class FlushOrderTest : public CompactionCrashFixture, public ::testing::Test {};

// A power loss right after the swap must not leave a box file whose data never reached the
// device, nor a swap that the directory forgot.
TEST_F(FlushOrderTest, CompactedFileIsFlushedBeforeTheSwapAndTheSwapAfterIt) {
    fill();
    auto tracker = std::make_shared<FlushTracker>();
    env->setObserver([tracker](const FsCall& call) { (*tracker)(call); });
    auto done = box->compact();
    s.executor.drain();
    ASSERT_FALSE(done.hasError());

    ASSERT_EQ(tracker->renames().size(), 1u);
    const auto& rename = tracker->renames().front();
    EXPECT_EQ(rename.from, dir.file(kBox + ".varnc"));
    EXPECT_EQ(rename.to, boxPath());
    EXPECT_FALSE(rename.unflushed) << "the compacted file replaced the box file unflushed";
    bool directoryFlushed = false;
    for (std::size_t i = rename.at; i < tracker->log().size(); ++i)
        if (tracker->log()[i].op == FsOp::SyncDirectory &&
            fs::equivalent(tracker->log()[i].path, dir.path()))
            directoryFlushed = true;
    EXPECT_TRUE(directoryFlushed) << "the rename was not made durable";
}

// With writes made during the copy, the frames carried over are flushed as well before the
// rename.
TEST_F(FlushOrderTest, CarriedOverFramesAreFlushedBeforeTheSwap) {
    TestStore deferred{dir.str(), env, ManualExecutor::Background::Deferred};
    auto b = deferred.open("carried");
    b->setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
    for (int i = 0; i < 100; ++i) (void)b->put(i % 10, valueText(i % 10, i));
    deferred.executor.drain();
    auto tracker = std::make_shared<FlushTracker>();
    env->setObserver([tracker](const FsCall& call) { (*tracker)(call); });
    auto done = b->compact();
    deferred.executor.drain();
    (void)b->put(3, valueText(3, 500));
    deferred.executor.drain();
    deferred.executor.runBackgroundWork();
    deferred.executor.drain();
    env->setObserver(nullptr);
    ASSERT_TRUE(done.isReady());
    ASSERT_FALSE(done.hasError());
    ASSERT_EQ(tracker->renames().size(), 1u);
    const auto& rename = tracker->renames().front();
    EXPECT_FALSE(rename.unflushed) << "the carried-over frames replaced the box file unflushed";
    bool directoryFlushed = false;
    for (std::size_t i = rename.at; i < tracker->log().size(); ++i)
        if (tracker->log()[i].op == FsOp::SyncDirectory) directoryFlushed = true;
    EXPECT_TRUE(directoryFlushed) << "the rename was not made durable";
    deferred.closeAll();
}

TEST_F(FlushOrderTest, ClosingFlushesTheBoxFile) {
    box = s.open(kBox);
    auto tracker = std::make_shared<FlushTracker>();
    env->setObserver([tracker](const FsCall& call) { (*tracker)(call); });
    (void)box->put("a", 1);
    (void)box->put("b", 2);
    s.executor.drain();
    EXPECT_TRUE(tracker->dirty(boxPath()));
    s.closeAll();
    EXPECT_FALSE(tracker->dirty(boxPath())) << "closing left appended data unflushed";
}

}  // namespace
}  // namespace varn::faults
