// A compaction whose copy runs while the box goes on writing: the frames written meanwhile
// carried over, results in the order of the writes, closing during the copy, a compaction
// asked for during one, a write that fails meanwhile, and many compactions on a real thread.
#include <filesystem>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "storage/varn.h"
#include "support/box_test_support.h"
#include "support/fault_env.h"
#include "support/store_fixtures.h"

namespace varn::faults {
namespace {

namespace fs = std::filesystem;
using Background = ManualExecutor::Background;

const std::string kBox = "notes";

std::string text(int key, int version) {
    return "note " + std::to_string(key) + "/" + std::to_string(version) +
           std::string(static_cast<std::size_t>(20 + key % 40), 'x');
}

// 200 live entries and 300 dead frames, the strategy off: compactions come when asked.
void fill(BoxBase& box, ManualExecutor& ex) {
    box.setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
    for (int k = 0; k < 200; ++k) (void)box.put(k, text(k, 0));
    for (int i = 1; i <= 300; ++i) (void)box.put((i * 37) % 200, text((i * 37) % 200, i));
    ex.drain();
}

// What the writes made while a copy runs do: overwrites of kept frames, deletes, new keys,
// a key written twice, a key deleted and written again.
void writeMeanwhile(BoxBase& box) {
    for (int k = 0; k < 40; k += 3) (void)box.put(k, text(k, 1000));
    for (int k = 1; k < 60; k += 7) (void)box.deleteKey(k);
    for (int k = 500; k < 510; ++k) (void)box.put(k, text(k, 1));
    (void)box.put(501, text(501, 2));
    (void)box.put(8, text(8, 2000));
}

struct Outcome {
    Bytes bytes;  // the box file after a clean close
    Content content;
    std::size_t sizeBeforeClose = 0;
};

// The writes made meanwhile land where a compaction that ran in its turn would have put
// them: the same sequence with the copy done inline gives the same file.
// `many`: enough written meanwhile that it is carried over in rounds of its own.
Outcome compactWhileWriting(Background background, bool compactAgain, bool many = false) {
    TempDir dir("varn_copy_meanwhile");
    TestStore s(dir.str(), defaultEnv(), background);
    auto box = s.open(kBox);
    fill(*box, s.executor);
    const auto before = readBytes(dir.file(kBox + ".varn")).size();
    auto compacted = box->compact();
    s.executor.drain();  // the snapshot; a deferred copy has not run yet
    writeMeanwhile(*box);
    if (many)
        for (int i = 0; i < 2000; ++i) (void)box->put(1000 + i % 700, text(i, i));
    s.executor.drain();
    int rounds = 0;
    while (s.executor.runBackgroundWork() > 0) {
        s.executor.drain();
        ++rounds;
    }
    if (background == Background::Deferred) EXPECT_EQ(rounds, many ? 2 : 1);
    EXPECT_TRUE(compacted.isReady());
    EXPECT_FALSE(compacted.hasError());
    EXPECT_FALSE(box->compactionRunning());
    if (!many) EXPECT_LT(readBytes(dir.file(kBox + ".varn")).size(), before);
    if (compactAgain) {
        // Copies by the places the swap gave every frame: a wrong one copies other bytes.
        auto again = box->compact();
        waitFor(s.executor, again);
        EXPECT_FALSE(again.hasError());
    }
    Outcome run;
    run.content = contentOf(*box);
    run.sizeBeforeClose = static_cast<std::size_t>(box->writeOffset());
    s.closeAll();
    run.bytes = readBytes(dir.file(kBox + ".varn"));
    EXPECT_FALSE(fs::exists(dir.file(kBox + ".varnc")));
    EXPECT_EQ(reopenContent(dir.str(), kBox), run.content);
    return run;
}

TEST(CompactionWhileWriting, FramesWrittenDuringTheCopyAreCarriedOver) {
    for (auto [again, many] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::string(again ? "compacted once more" : "compacted once") +
                     (many ? ", much written meanwhile" : ""));
        const Outcome inTurn = compactWhileWriting(Background::Inline, again, many);
        const Outcome meanwhile = compactWhileWriting(Background::Deferred, again, many);
        EXPECT_EQ(meanwhile.content, inTurn.content);
        EXPECT_EQ(meanwhile.bytes, inTurn.bytes);
        EXPECT_EQ(meanwhile.sizeBeforeClose, meanwhile.bytes.size());
        EXPECT_EQ(inTurn.content.count("i:1"), 0u);
        EXPECT_EQ(inTurn.content.at("i:501"), describe(Value(text(501, 2))));
    }
}

class CopyInProgressTest : public ::testing::Test {
protected:
    void SetUp() override { fill(*box, s.executor); }
    // Starts a compaction and leaves its copy waiting to run.
    Future<void> startCopy() {
        auto compacted = box->compact();
        s.executor.drain();
        EXPECT_TRUE(box->compactionRunning());
        EXPECT_EQ(s.executor.deferredWork(), 1u);
        return compacted;
    }
    std::string boxPath() const { return dir.file(kBox + ".varn"); }

    TempDir dir{"varn_copy_in_progress"};
    std::shared_ptr<FaultEnv> env = std::make_shared<FaultEnv>();
    TestStore s{dir.str(), env, Background::Deferred};
    std::shared_ptr<BoxBase> box = s.open(kBox);
};

TEST_F(CopyInProgressTest, ResultsComeInTheOrderOfTheWrites) {
    std::vector<int> order;
    box->setCompactionStrategy([](std::int64_t, std::int64_t dead) { return dead > 0; });
    // The first write starts a compaction; its result is the compaction's.
    box->put(0, text(0, 1)).then([&order](const Future<void>&) { order.push_back(0); });
    s.executor.drain();
    ASSERT_TRUE(box->compactionRunning());
    for (int i = 1; i <= 5; ++i)
        box->put(i, text(i, 1)).then([&order, i](const Future<void>&) { order.push_back(i); });
    s.executor.drain();
    EXPECT_TRUE(order.empty()) << "a write's result came before the compaction's";
    EXPECT_EQ(readBytes(boxPath()).size(), static_cast<std::uint64_t>(box->writeOffset()))
        << "the writes went on reaching the old file";
    s.executor.runBackgroundWork();
    s.executor.drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The write that shares a pass with the swap does not start the next compaction, though the
// strategy asks for one: the write of the next pass does, and every result still comes in
// the order of the writes.
TEST_F(CopyInProgressTest, NextCompactionStartsInThePassAfterTheSwap) {
    std::vector<int> order;
    box->setCompactionStrategy([](std::int64_t, std::int64_t dead) { return dead > 0; });
    auto record = [&order](int i) {
        return [&order, i](const Future<void>&) { order.push_back(i); };
    };
    box->put(0, text(0, 1)).then(record(0));
    s.executor.drain();
    ASSERT_TRUE(box->compactionRunning());
    for (int i = 1; i <= 3; ++i) box->put(i, text(i, 1)).then(record(i));
    s.executor.drain();
    s.executor.runBackgroundWork();  // the copy ends and posts the swap
    box->put(4, text(4, 1)).then(record(4));
    s.executor.drain();  // the swap, then the write
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(box->compactionRunning());
    EXPECT_FALSE(box->compactionScheduled()) << "a snapshot in the swap's pass";
    EXPECT_GT(box->stats().deadFrames, 0) << "the dead frames of the writes meanwhile";
    auto fifth = box->put(5, text(5, 1));
    fifth.then(record(5));
    s.executor.drain();
    EXPECT_TRUE(box->compactionRunning()) << "the next pass's write starts it";
    EXPECT_FALSE(fifth.isReady()) << "its result is the compaction's";
    s.executor.runBackgroundWork();
    s.executor.drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(fifth.hasError());
    const Content content = contentOf(*box);
    s.closeAll();
    EXPECT_EQ(reopenContent(dir.str(), kBox), content);
}

// However the box or the store goes away during the copy, the thread is waited for and the
// file holds everything, compacted.
enum class Ending { CloseBox, CloseStore, DestroyStore };
class EndingDuringCopyTest : public CopyInProgressTest,
                             public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingDuringCopyTest, WaitsForTheCopyAndSwaps) {
    auto compacted = startCopy();
    writeMeanwhile(*box);
    s.executor.drain();
    const Content expected = contentOf(*box);
    const auto before = readBytes(boxPath()).size();
    switch (GetParam()) {
        case Ending::CloseBox:
            waitFor(s.executor, box->close());
            break;
        case Ending::CloseStore:
            s.closeAll();
            break;
        case Ending::DestroyStore:
            s.store.reset();
            break;
    }
    EXPECT_TRUE(compacted.isReady());
    EXPECT_FALSE(compacted.hasError());
    EXPECT_FALSE(box->compactionRunning());
    // The kept work finds its copy done and does nothing.
    s.executor.runBackgroundWork();
    s.executor.drain();
    EXPECT_LT(readBytes(boxPath()).size(), before);
    EXPECT_FALSE(fs::exists(dir.file(kBox + ".varnc")));
    EXPECT_EQ(reopenContent(dir.str(), kBox), expected);
}

INSTANTIATE_TEST_SUITE_P(Compaction, EndingDuringCopyTest,
                         ::testing::Values(Ending::CloseBox, Ending::CloseStore,
                                           Ending::DestroyStore),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Ending::CloseBox:
                                     return "CloseBox";
                                 case Ending::CloseStore:
                                     return "CloseStore";
                                 default:
                                     return "DestroyStore";
                             }
                         });

TEST_F(CopyInProgressTest, CompactionAskedForDuringACopyRunsAfterIt) {
    auto first = startCopy();
    writeMeanwhile(*box);
    auto second = box->compact();
    s.executor.drain();
    EXPECT_FALSE(second.isReady());
    s.executor.runBackgroundWork();
    s.executor.drain();
    ASSERT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady()) << "the second must cover the writes the first did not";
    EXPECT_TRUE(box->compactionRunning());
    s.executor.runBackgroundWork();
    s.executor.drain();
    ASSERT_TRUE(second.isReady());
    EXPECT_FALSE(second.hasError());
    // Nothing dead is left: the file is its live frames, once each.
    EXPECT_EQ(varn_test::scanFile(boxPath()).size(), box->length());
}

TEST_F(CopyInProgressTest, WriteThatFailsDuringTheCopyFailsAloneAndIsNotCarriedOver) {
    auto compacted = startCopy();
    const Content before = contentOf(*box);
    auto ok1 = box->put(3, text(3, 77));
    s.executor.drain();
    env->failNth(FsOp::Write, 1, ".varn");
    auto failed = box->put(4, text(4, 77));
    s.executor.drain();
    auto ok2 = box->put(5, text(5, 77));
    s.executor.drain();
    s.executor.runBackgroundWork();
    s.executor.drain();
    ASSERT_TRUE(compacted.isReady());
    EXPECT_FALSE(compacted.hasError());
    EXPECT_FALSE(ok1.hasError());
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(ok2.hasError());
    Content expected = before;
    expected["i:3"] = describe(Value(text(3, 77)));
    expected["i:5"] = describe(Value(text(5, 77)));
    EXPECT_EQ(contentOf(*box), expected) << "the failed write was not undone";
    // The undone write's old value is found at its new place by a second compaction.
    waitFor(s.executor, box->compact());
    s.closeAll();
    EXPECT_EQ(reopenContent(dir.str(), kBox), expected);
}

// The copy on a real thread, against writes on this one: many compactions, each racing the
// puts and deletes that follow it. Run under ThreadSanitizer, it checks that the two threads
// share nothing unguarded.
TEST(CompactionOnAThread, ManyCompactionsRacingWritesLoseNothing) {
    TempDir dir("varn_copy_thread");
    std::map<int, std::string> model;
    int racing = 0;
    {
        TestStore s(dir.str(), defaultEnv(), Background::Threads);
        auto box = s.open(kBox);
        box->setCompactionStrategy([](std::int64_t, std::int64_t dead) { return dead >= 150; });
        std::mt19937 rng(11);
        std::vector<Future<void>> results;
        for (int i = 0; i < 40000; ++i) {
            const int k = static_cast<int>(rng() % 400);
            if (rng() % 5 == 0) {
                results.push_back(box->deleteKey(k));
                model.erase(k);
            } else {
                model[k] = text(k, i);
                results.push_back(box->put(k, model[k]));
            }
            s.executor.drain();
            if (box->compactionRunning()) ++racing;
        }
        waitFor(s.executor, box->close());
        for (const auto& r : results) {
            ASSERT_TRUE(r.isReady());
            ASSERT_FALSE(r.hasError());
        }
    }
    EXPECT_GT(racing, 0) << "no write ran while a copy did";
    Content expected;
    for (const auto& [k, v] : model) expected["i:" + std::to_string(k)] = describe(Value(v));
    EXPECT_EQ(reopenContent(dir.str(), kBox), expected);
    EXPECT_FALSE(fs::exists(dir.file(kBox + ".varnc")));
}

}  // namespace
}  // namespace varn::faults
