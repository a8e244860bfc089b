// A box's operations: memory first, file later, failed writes undone, compaction, the
// store's registry of boxes and codecs, and its error messages.
#include <climits>

#include "storage/internal/keystore.h"
#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

namespace fs = std::filesystem;
using Content = std::vector<std::pair<Key, Value>>;

const std::string kClosed = "VarnError: Box has already been closed.";
const std::string kOrphanError =
    "VarnError: Cannot write, unknown type: Orphan. Did you forget to register an adapter?";

class BoxTest : public StoreTest {
protected:
    const std::string kName = "box";
    std::shared_ptr<BoxBase> box = open(kName);

    Bytes file() { return readFile(boxFile(kName)); }
    void reopenBox() { box = reopen(kName); }
};

TEST_F(BoxTest, ChangesAreVisibleAtTheCallAndReachTheFileWhenDrained) {
    auto put = box->put("k", Value("v"));
    auto added = box->add(Value(1.5));
    EXPECT_EQ(box->get("k"), Value("v"));
    EXPECT_EQ(box->get(0), Value(1.5));
    EXPECT_FALSE(put.isReady());
    EXPECT_EQ(file().size(), 0u);

    ex.drain();
    EXPECT_TRUE(put.isReady());
    EXPECT_EQ(added.get(), 0);
    EXPECT_EQ(scanFile(file()).size(), 2u);
    reopenBox();
    EXPECT_EQ(box->entries(), (Content{{0, Value(1.5)}, {"k", Value("v")}}));
}

TEST_F(BoxTest, AddContinuesAfterTheHighestIntegerKeyEverWritten) {
    EXPECT_EQ(waitFor(ex, box->add(Value("a"))), 0);
    EXPECT_EQ(waitFor(ex, box->add(Value("b"))), 1);
    EXPECT_EQ(waitFor(ex, box->add(Value("c"))), 2);
    reopenBox();
    waitFor(ex, box->deleteKey(2));
    EXPECT_EQ(waitFor(ex, box->add(Value("d"))), 3) << "a deleted key is not handed out again";
    reopenBox();
    EXPECT_EQ(waitFor(ex, box->add(Value("e"))), 4);
    waitFor(ex, box->put(100, Value("f")));
    waitFor(ex, box->put("200", Value("text keys do not count")));
    EXPECT_EQ(waitFor(ex, box->add(Value("g"))), 101);
}

TEST_F(BoxTest, DeletingAnAbsentKeyAppendsNothing) {
    waitFor(ex, box->put("present", Value(1)));
    waitFor(ex, box->put("present", Value(2)));
    const Bytes before = file();
    const auto dead = box->stats().deadFrames;
    for (Key key : {Key("absent"), Key(7)}) {
        auto result = box->deleteKey(key);
        EXPECT_TRUE(result.isReady());
        EXPECT_FALSE(result.hasError());
        EXPECT_EQ(ex.pending(), 0u);
    }
    ex.drain();
    EXPECT_EQ(file(), before);
    EXPECT_EQ(box->stats().deadFrames, dead);
}

// A write of a value that no codec can encode.
struct UnwritableCase {
    const char* name;
    Key key;
    std::optional<Value> held;  // what the key held before
    std::function<Value()> value;
};
void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableValue : public BoxTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableValue, FailsIsUndoneInMemoryAndLeavesTheFileAlone) {
    const auto& c = GetParam();
    waitFor(ex, box->put("other", Value(1)));
    if (c.held) waitFor(ex, box->put(c.key, *c.held));
    const Bytes before = file();
    const auto offset = box->writeOffset();

    const Value bad = c.value();
    auto result = box->put(c.key, bad);
    EXPECT_EQ(box->get(c.key), bad) << "memory changes at the call";
    ex.drain();
    ASSERT_TRUE(result.hasError());
    EXPECT_TRUE(isA<VarnError>(result.error()));
    EXPECT_EQ(messageOf(result.error()), kOrphanError);
    EXPECT_EQ(box->get(c.key), c.held);
    EXPECT_EQ(file(), before);
    EXPECT_EQ(box->writeOffset(), offset);

    waitFor(ex, box->put("later", Value(2)));
    reopenBox();
    Content expected{{"later", Value(2)}, {"other", Value(1)}};
    if (c.held)
        expected.insert(c.key.isInt() ? expected.begin() : expected.end(), {c.key, *c.held});
    EXPECT_EQ(box->entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableValue,
    ::testing::Values(UnwritableCase{"record_new_text_key", "new", std::nullopt, orphan},
                      UnwritableCase{"record_new_int_key", 5, std::nullopt, orphan},
                      UnwritableCase{"record_over_7", "zheld", Value(7), orphan},
                      UnwritableCase{"record_over_7_int_key", 9, Value(7), orphan},
                      UnwritableCase{"inside_list", "zlist", Value("old"),
                                     [] {
                                         return Value(ValueList{Value(1), orphan()});
                                     }},
                      UnwritableCase{"as_map_value", "zmap", std::nullopt,
                                     [] {
                                         return Value(ValueMap{{Value("a"), orphan()}});
                                     }},
                      UnwritableCase{"as_map_key", "zmapkey", Value(7),
                                     [] {
                                         return Value(ValueMap{{orphan(), Value(1)}});
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxTest, UnwritableValueThroughAddAndPutAt) {
    waitFor(ex, box->put(0, Value(7)));
    auto added = box->add(orphan());
    auto putAt = box->putAt(0, orphan());
    EXPECT_EQ(box->length(), 2u);
    ex.drain();
    EXPECT_EQ(messageOf(added.error()), kOrphanError);
    EXPECT_EQ(messageOf(putAt.error()), kOrphanError);
    EXPECT_EQ(box->entries(), (Content{{0, Value(7)}}));
    EXPECT_EQ(waitFor(ex, box->add(Value("next"))), 2) << "the failed add used key 1";
}

// Two or three quick changes of one key, some failing; after them the key holds what the
// last successful change wrote.
struct QuickCase {
    const char* name;
    std::optional<Value> held;
    std::vector<std::optional<Value>> writes;  // nullopt: delete
    std::optional<Value> expected;
};
void PrintTo(const QuickCase& c, std::ostream* os) {
    *os << c.name;
}

class QuickChanges : public BoxTest, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickChanges, EndWithTheLastSuccessfulChange) {
    const auto& c = GetParam();
    if (c.held) waitFor(ex, box->put("k", *c.held));
    std::vector<Future<void>> results;
    for (const auto& w : c.writes) results.push_back(w ? box->put("k", *w) : box->deleteKey("k"));
    ex.drain();
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
        const bool bad = c.writes[i] && c.writes[i]->kind() == Kind::Record;
        EXPECT_EQ(results[i].hasError(), bad) << "write " << i;
    }
    EXPECT_EQ(box->get("k"), c.expected);
    reopenBox();
    EXPECT_EQ(box->get("k"), c.expected) << "after reopening";
    EXPECT_EQ(box->length(), c.expected ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickChanges,
    ::testing::Values(
        QuickCase{"new_first_fails", {}, {orphan(), Value(8)}, Value(8)},
        QuickCase{"held_first_fails", Value(7), {orphan(), Value(8)}, Value(8)},
        QuickCase{"held_second_fails", Value(7), {Value(8), orphan()}, Value(8)},
        QuickCase{"held_both_fail", Value(7), {orphan(), orphan()}, Value(7)},
        QuickCase{"new_both_fail", {}, {orphan(), orphan()}, std::nullopt},
        QuickCase{"new_fails_then_deleted", {}, {orphan(), std::nullopt}, std::nullopt},
        QuickCase{"held_fails_then_deleted", Value(7), {orphan(), std::nullopt}, std::nullopt},
        QuickCase{"held_deleted_then_fails", Value(7), {std::nullopt, orphan()}, std::nullopt},
        QuickCase{"new_fails_deleted_fails", {}, {orphan(), std::nullopt, orphan()}, std::nullopt},
        QuickCase{"held_ok_fails_ok", Value(7), {Value(1), orphan(), Value(3)}, Value(3)},
        QuickCase{"held_ok_ok_fails", Value(7), {Value(1), Value(2), orphan()}, Value(2)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Compaction

struct ThresholdCase {
    int entries;
    int deadFrames;
    bool compacts;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.entries << " entries, " << c.deadFrames << " dead frames";
}

class CompactionThreshold : public BoxTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(CompactionThreshold, CompactsOnlyAboveSixtyDeadFramesAndFifteenPercent) {
    const auto& c = GetParam();
    for (int k = 0; k < c.entries; ++k) (void)box->put(k, Value("v" + std::to_string(k)));
    ex.drain();
    // Overwrite distinct keys in a scattered order, so that the previous-offset order of the
    // live frames differs from the key order.
    std::vector<Key> order;
    std::vector<bool> overwritten(c.entries, false);
    for (int j = 0; j < c.deadFrames; ++j) {
        const int k = (j * 13) % c.entries;
        overwritten[k] = true;
        auto result = box->put(k, Value("w" + std::to_string(j)));
        if (j < c.deadFrames - 1) {
            waitFor(ex, result);
            ASSERT_EQ(box->stats().deadFrames, j + 1) << "no compaction before the last";
        } else {
            waitFor(ex, result);
        }
    }
    for (int k = 0; k < c.entries; ++k)
        if (!overwritten[k]) order.emplace_back(k);
    for (int j = 0; j < c.deadFrames; ++j) order.emplace_back((j * 13) % c.entries);

    const auto frames = scanFile(file());
    if (c.compacts) {
        EXPECT_EQ(box->stats().deadFrames, 0);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.entries));
        std::vector<Key> keys;
        std::uint64_t next = 0;
        for (const auto& f : frames) {
            keys.push_back(f.key);
            EXPECT_EQ(f.offset, next);
            next += f.length;
        }
        EXPECT_EQ(keys, order) << "live frames keep the order of their previous offsets";
        EXPECT_EQ(box->writeOffset(), static_cast<std::int64_t>(next));
    } else {
        EXPECT_EQ(box->stats().deadFrames, c.deadFrames);
        EXPECT_EQ(frames.size(), static_cast<std::size_t>(c.entries + c.deadFrames));
    }
    EXPECT_FALSE(fs::exists(dir.file(kName + ".varnc")));
    EXPECT_FALSE(box->compactionScheduled());

    const Content before = box->entries();
    waitFor(ex, box->put("after", Value(true)));
    const auto withAfter = scanFile(file());
    EXPECT_EQ(withAfter.back().key, Key("after"));
    reopenBox();
    Content expected = before;
    expected.emplace_back("after", Value(true));
    EXPECT_EQ(box->entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompactionThreshold,
                         ::testing::Values(ThresholdCase{400, 60, false},
                                           ThresholdCase{400, 61, true},
                                           ThresholdCase{407, 61, false},
                                           ThresholdCase{100, 61, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.entries) + "_entries_" +
                                    std::to_string(info.param.deadFrames) + "_dead";
                         });

TEST_F(BoxTest, RepeatedOverwritesOfOneKeyKeepTheFileSmall) {
    for (int i = 0; i < 500; ++i) (void)box->put("index", Value(i));
    ex.drain();
    EXPECT_LE(scanFile(file()).size(), 61u) << "one live entry and at most 60 dead frames";
    reopenBox();
    EXPECT_EQ(box->get("index"), Value(499));
}

TEST_F(BoxTest, DeletingEverythingCompactsToAnEmptyFile) {
    for (int k = 0; k < 61; ++k) (void)box->add(Value(k));
    ex.drain();
    for (int k = 0; k < 61; ++k) (void)box->deleteKey(k);
    ex.drain();
    EXPECT_EQ(box->stats().deadFrames, 0);
    EXPECT_EQ(file().size(), 0u);
    EXPECT_EQ(box->writeOffset(), 0);
    reopenBox();
    EXPECT_EQ(box->length(), 0u);
    EXPECT_EQ(waitFor(ex, box->add(Value(1))), 0) << "nothing on file holds a higher key";
}

TEST_F(BoxTest, ExplicitCompactionKeepsOneFramePerLiveEntry) {
    waitFor(ex, box->compact());  // nothing dead: nothing to do
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 5; ++k) (void)box->put(k, Value(round * 10 + k));
    (void)box->deleteKey(2);
    ex.drain();
    waitFor(ex, box->compact());
    const auto frames = scanFile(file());
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(box->stats().deadFrames, 0);
    reopenBox();
    EXPECT_EQ(box->entries(),
              (Content{{0, Value(20)}, {1, Value(21)}, {3, Value(23)}, {4, Value(24)}}));
}

TEST_F(BoxTest, WritesIssuedWhileCompactionIsQueuedSurviveIt) {
    box->setCompactionStrategy([](std::int64_t, std::int64_t dead) { return dead >= 3; });
    for (int k = 0; k < 5; ++k) (void)box->put(k % 2, Value(k));  // the fifth compacts
    auto sixth = box->put(1, Value(5));
    // Issued from a completion, so they queue behind the compaction and are pending in memory
    // while it runs; the failing one must find key 1's old frame in the new file.
    sixth.then([this](const Future<void>&) {
        (void)box->put(1, orphan());
        (void)box->put(0, Value("x"));
        (void)box->put(2, Value("new"));
    });
    ex.drain();
    EXPECT_EQ(box->entries(), (Content{{0, Value("x")}, {1, Value(5)}, {2, Value("new")}}));
    EXPECT_EQ(box->stats().deadFrames, 0) << "counted from the compaction on";
    // A later compaction copies frames by their recorded offsets, the restored one included.
    for (int i = 0; i < 3; ++i) (void)box->put(2, Value(i));
    ex.drain();
    const auto frames = scanFile(file());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].key, Key(1));
    EXPECT_EQ(frames[1].key, Key(0));
    EXPECT_EQ(frames[2].key, Key(2));
    const Content expected{{0, Value("x")}, {1, Value(5)}, {2, Value(2)}};
    EXPECT_EQ(box->entries(), expected);
    reopenBox();
    EXPECT_EQ(box->entries(), expected);
}

// ---- Positions

TEST_F(BoxTest, PositionsFollowTheKeyOrder) {
    for (Key k : {Key("a"), Key(10), Key(2)}) (void)box->put(k, Value(k.toString()));
    waitFor(ex, box->putAt(2, Value("A")));
    EXPECT_EQ(box->get("a"), Value("A"));
    waitFor(ex, box->deleteAt(0));
    EXPECT_EQ(box->entries(), (Content{{10, Value("10")}, {"a", Value("A")}}));
    std::vector<Value> values;
    for (const Value& v : box->values()) values.push_back(v);
    EXPECT_EQ(values, (std::vector<Value>{Value("10"), Value("A")}));
}

// Many leaves of the index, walked through the box's public cursor and visitor.
TEST_F(BoxTest, TheWalksGoInKeyOrderAndACursorOutlivesChangesUnderIt) {
    for (int i = 0; i < 600; ++i) {
        (void)box->put(i * 2, Value(i));
        (void)box->put("t" + std::to_string(i), Value("v" + std::to_string(i)));
    }
    ex.drain();
    const Content expected = box->entries();
    Content visited;
    box->forEachEntry([&](const Key& k, const Value& v) { visited.emplace_back(k, v); });
    EXPECT_EQ(visited, expected);
    std::vector<Value> values;
    for (const Value& v : box->values()) values.push_back(v);
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], expected[i].second) << i;

    // A cursor copied goes on by itself; one whose entry is removed goes on with the next key.
    auto range = box->values();
    auto at = range.begin();
    for (int i = 0; i < 10; ++i) ++at;  // on key 20
    auto copy = at;
    ++copy;
    EXPECT_EQ(*at, Value(10));
    EXPECT_EQ(*copy, Value(11));
    waitFor(ex, box->deleteKey(20));
    waitFor(ex, box->put(21, Value("new")));
    EXPECT_EQ(*at, Value("new"));
    EXPECT_EQ(*copy, Value(11));
    auto end = range.begin();
    for (std::size_t i = 0; i < box->length(); ++i) ++end;
    EXPECT_TRUE(end == range.end());
    EXPECT_FALSE(at == range.end());
}

TEST_F(BoxTest, StatsCountWhatTheFileHolds) {
    EXPECT_EQ(box->lastIntKey(), -1);
    waitFor(ex, box->put(5, Value("a")));
    waitFor(ex, box->put(5, Value("b")));
    waitFor(ex, box->put("k", Value("c")));
    waitFor(ex, box->deleteKey("k"));
    EXPECT_EQ(waitFor(ex, box->add(Value("d"))), 6);
    for (int pass = 0; pass < 2; ++pass) {  // as written, then as replayed
        SCOPED_TRACE(pass == 0 ? "written" : "replayed");
        const BoxBase::Stats stats = box->stats();
        EXPECT_EQ(stats.liveEntries, 2u);
        EXPECT_EQ(stats.deadFrames, 2) << "the overwritten 5 and the removed k";
        EXPECT_EQ(stats.fileBytes, static_cast<std::int64_t>(file().size()));
        EXPECT_EQ(stats.lastIntKey, 6);
        EXPECT_EQ(box->lastIntKey(), 6);
        reopenBox();
    }
}

TEST_F(BoxTest, PositionsOutOfRangeFailBeforeAnythingChanges) {
    auto empty = open("empty");
    EXPECT_TRUE(isA<RangeError>(thrownBy([&] { (void)empty->putAt(0, Value(1)); })));
    EXPECT_TRUE(isA<RangeError>(thrownBy([&] { (void)empty->deleteAt(0); })));

    waitFor(ex, box->put(1, Value(1)));
    waitFor(ex, box->put("x", Value(2)));
    const Bytes before = file();
    const Content content = box->entries();
    for (std::size_t position : {std::size_t{2}, std::size_t{3}, SIZE_MAX}) {
        EXPECT_TRUE(isA<RangeError>(thrownBy([&] { (void)box->putAt(position, Value(9)); })));
        EXPECT_TRUE(isA<RangeError>(thrownBy([&] { (void)box->deleteAt(position); })));
    }
    EXPECT_EQ(ex.pending(), 0u);
    EXPECT_TRUE(box->keystore().pendingTransactions().empty());
    EXPECT_EQ(box->entries(), content);
    ex.drain();
    EXPECT_EQ(file(), before);
}

// ---- Keys the file cannot hold

struct BadKeyCase {
    const char* name;
    std::function<Key()> key;
    bool varnError;  // else any error
};
void PrintTo(const BadKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyOutsideLimits : public BoxTest, public ::testing::WithParamInterface<BadKeyCase> {};

TEST_P(KeyOutsideLimits, IsRejectedThroughTheResultAndChangesNothing) {
    waitFor(ex, box->put(3, Value("three")));
    const Bytes before = file();
    const Key key = GetParam().key();

    auto result = box->put(key, Value("bad"));
    ex.drain();
    ASSERT_TRUE(result.isReady());
    ASSERT_TRUE(result.hasError());
    if (GetParam().varnError) {
        EXPECT_TRUE(isA<VarnError>(result.error())) << messageOf(result.error());
    }
    EXPECT_FALSE(box->containsKey(key));
    EXPECT_EQ(box->entries(), (Content{{3, Value("three")}}));
    EXPECT_EQ(file(), before);

    // The box goes on working, integer keys from add included.
    waitFor(ex, box->put("fine", Value(1)));
    const auto added = waitFor(ex, box->add(Value("added")));
    EXPECT_EQ(added, 4);
    reopenBox();
    EXPECT_EQ(box->entries(),
              (Content{{3, Value("three")}, {4, Value("added")}, {"fine", Value(1)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyOutsideLimits,
    ::testing::Values(BadKeyCase{"minus_one", [] { return Key(-1); }, true},
                      BadKeyCase{"two_to_32", [] { return Key(std::int64_t{4294967296}); }, true},
                      BadKeyCase{"int64_max", [] { return Key(INT64_MAX); }, true},
                      BadKeyCase{"int64_min", [] { return Key(INT64_MIN); }, true},
                      BadKeyCase{"text_256_ascii", [] { return Key(std::string(256, 'k')); }, true},
                      BadKeyCase{"text_256_bytes_two_byte_chars",
                                 [] {
                                     std::string s;
                                     for (int i = 0; i < 128; ++i) s += "\xc3\xa9";
                                     return Key(s);
                                 },
                                 true},
                      BadKeyCase{"text_invalid_utf8", [] { return Key(std::string("\xff\xfe")); },
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxTest, KeysAtTheLimitsAreStored) {
    std::string euros;
    for (int i = 0; i < 85; ++i) euros += "\xe2\x82\xac";  // 255 bytes
    const Key keys[] = {Key(0), Key(std::int64_t{4294967295}), Key(std::string(255, 'k')),
                        Key(euros), Key("")};
    for (const Key& k : keys) waitFor(ex, box->put(k, Value(k.toString().size())));
    reopenBox();
    for (const Key& k : keys) EXPECT_EQ(box->get(k), Value(k.toString().size()));
    EXPECT_EQ(box->length(), 5u);
}

// ---- Closed boxes

struct ClosedCase {
    const char* name;
    std::function<void(BoxBase&)> call;
};
void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedBox : public BoxTest, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedBox, RejectsTheOperation) {
    waitFor(ex, box->put(0, Value("kept")));
    waitFor(ex, box->close());
    const auto error = failureOf(ex, [&] {
        GetParam().call(*box);
        return Future<void>::ready();
    });
    EXPECT_TRUE(isA<VarnError>(error));
    EXPECT_EQ(messageOf(error), kClosed);
    EXPECT_EQ(box->entries(), (Content{{0, Value("kept")}})) << "entries() still works";
}

// Operations that answer through a future count too: their failure is rethrown here.
template <class T>
void rethrow(const Future<T>& f) {
    if (f.hasError()) std::rethrow_exception(f.error());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ClosedBox,
    ::testing::Values(ClosedCase{"get", [](BoxBase& b) { (void)b.get(0); }},
                      ClosedCase{"values", [](BoxBase& b) { (void)b.values(); }},
                      ClosedCase{"length", [](BoxBase& b) { (void)b.length(); }},
                      ClosedCase{"containsKey", [](BoxBase& b) { (void)b.containsKey(0); }},
                      ClosedCase{"keyAt", [](BoxBase& b) { (void)b.keyAt(0); }},
                      ClosedCase{"put", [](BoxBase& b) { rethrow(b.put(1, Value(1))); }},
                      ClosedCase{"add", [](BoxBase& b) { rethrow(b.add(Value(1))); }},
                      ClosedCase{"putAt", [](BoxBase& b) { rethrow(b.putAt(0, Value(1))); }},
                      ClosedCase{"deleteKey", [](BoxBase& b) { rethrow(b.deleteKey(0)); }},
                      ClosedCase{"deleteAt", [](BoxBase& b) { rethrow(b.deleteAt(0)); }},
                      ClosedCase{"compact", [](BoxBase& b) { rethrow(b.compact()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxTest, ClosingIsFinalAndForgetsTheBox) {
    auto put = box->put("k", Value(1));  // issued before close: still written
    auto closing = box->close();
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(store->isBoxOpen(kName));
    EXPECT_EQ(messageOf(thrownBy([&] { (void)store->box(kName); })),
              "VarnError: Box not found. Did you forget to call Varn.openBox()?");
    ex.drain();
    EXPECT_FALSE(put.hasError());
    EXPECT_TRUE(closing.isReady());
    auto again = box->close();
    EXPECT_TRUE(again.isReady());
    EXPECT_FALSE(again.hasError());

    auto reopened = open(kName);
    EXPECT_NE(reopened, box) << "a closed box is not reopened";
    EXPECT_EQ(reopened->get("k"), Value(1));
}

// ---- The store's registry of boxes

TEST_F(BoxTest, OpeningAnOpenBoxInAnyCaseGivesTheSameObject) {
    auto settings = open("settings");
    EXPECT_EQ(open("Settings"), settings);
    EXPECT_EQ(store->box("SETTINGS"), settings);
    EXPECT_TRUE(store->isBoxOpen("sEtTiNgS"));
}

TEST_F(BoxTest, AnotherValueTypeIsRefusedWithTheTypeMessage) {
    (void)open("settings");
    const std::string dynamicMessage =
        "VarnError: The box \"settings\" is already open and of type Box<dynamic>.";
    EXPECT_EQ(messageOf(thrownBy([&] { (void)store->box<Point>("Settings"); })), dynamicMessage);
    auto typed = store->openBox<Point>("SETTINGS");
    ex.drain();
    EXPECT_EQ(messageOf(typed.error()), dynamicMessage);

    auto points = waitFor(ex, store->openBox<Point>("Points"));
    EXPECT_EQ(messageOf(thrownBy([&] { (void)store->box("points"); })),
              "VarnError: The box \"points\" is already open and of type Box<Point>.");
    EXPECT_EQ(store->box<Point>("points").shared(), points.shared());
}

TEST_F(BoxTest, TypedBoxStoresAndChecksItsRecords) {
    auto points = waitFor(ex, store->openBox<Point>("points"));
    waitFor(ex, points.put("p", std::make_shared<Point>(3, "three")));
    EXPECT_EQ(waitFor(ex, points.add(std::make_shared<Point>(4, "four"))), 0);
    waitFor(ex, points.close());
    points = waitFor(ex, store->openBox<Point>("points"));
    EXPECT_EQ(points.get("p")->label, "three");
    EXPECT_EQ(points.get(0)->x, 4);
    EXPECT_EQ(points.get("missing"), nullptr);
    ASSERT_EQ(points.values().size(), 2u);

    // A value of another kind in the file is found out when it is returned.
    waitFor(ex, points.base().put("int", Value(1)));
    EXPECT_TRUE(isA<TypeError>(thrownBy([&] { (void)points.get("int"); })));
    EXPECT_EQ(messageOf(thrownBy([&] { (void)points.get("int"); })),
              "type 'int' is not a subtype of type 'Point'");
}

TEST_F(BoxTest, TwoQuickOpensShareOneOpening) {
    auto env = std::make_shared<FaultEnv>();
    auto other = makeStore(env);
    auto first = other->openBox("quick");
    auto second = other->openBox("QUICK");
    EXPECT_FALSE(other->isBoxOpen("quick")) << "a box being opened does not count as open";
    ex.drain();
    ASSERT_TRUE(first.isReady() && second.isReady());
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(env->calls(FsOp::Lock), 1);
    auto third = other->openBox("quick");
    EXPECT_TRUE(third.isReady()) << "an open box is returned at once";
    EXPECT_EQ(third.get(), first.get());
    waitFor(ex, other->close());
}

// A damaged file no longer fails an open (it is mended); a file that cannot be read does.
TEST_F(BoxTest, TwoQuickOpensOfAnUnreadableFileBothFail) {
    auto env = std::make_shared<FaultEnv>();
    auto other = makeStore(env);
    writeFile(boxFile("broken"), makeFrame(fromHex("05 00")));
    env->failNth(FsOp::Read, 1, "broken.varn");
    auto first = other->openBox("broken");
    auto second = other->openBox("broken");
    ex.drain();
    ASSERT_TRUE(first.hasError());
    EXPECT_TRUE(isA<IoError>(first.error()));
    EXPECT_EQ(messageOf(second.error()), messageOf(first.error()));
    EXPECT_EQ(env->calls(FsOp::Lock), 1);
    EXPECT_FALSE(other->isBoxOpen("broken"));
}

TEST(StoreWithoutHome, OpenBoxFailsUntilInit) {
    TempDir dir;
    ManualExecutor ex;
    BoxStore store(ex);
    auto result = store.openBox("x");
    ex.drain();
    ASSERT_TRUE(result.hasError());
    EXPECT_TRUE(isA<VarnError>(result.error()));
    EXPECT_EQ(messageOf(result.error()),
              "VarnError: You need to initialize Varn or provide a path to store the box.");
    EXPECT_FALSE(store.isBoxOpen("x"));
    store.init(dir.path().string());
    auto box = waitFor(ex, store.openBox("x"));
    EXPECT_TRUE(box->isOpen());
    waitFor(ex, store.close());
}

TEST_F(BoxTest, StoreCloseClosesEveryBoxAfterItsWrites) {
    auto other = open("other");
    (void)box->put("a", Value(1));
    (void)other->put("b", Value(2));
    auto closing = store->close();
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(other->isOpen());
    ex.drain();
    EXPECT_TRUE(closing.isReady());
    EXPECT_FALSE(fs::exists(dir.file("other.lock")));
    EXPECT_EQ(open("other")->get("b"), Value(2));
    EXPECT_EQ(open(kName)->get("a"), Value(1));
}

// ---- Codec registration

TEST_F(BoxTest, RegisterAdapterChecksTheTypeId) {
    struct Case {
        int id;
        std::string message;
    } cases[] = {
        {224, "VarnError: TypeId 224 not allowed."},
        {-1, "VarnError: TypeId -1 not allowed."},
        {0, "VarnError: There is already a TypeAdapter for typeId 0."},  // Point
    };
    for (const auto& c : cases) {
        auto error = thrownBy(
            [&] { store->registerAdapter(std::make_shared<NamedAdapter>(c.id, typeid(Orphan))); });
        EXPECT_TRUE(isA<VarnError>(error));
        EXPECT_EQ(messageOf(error), c.message);
    }
    store->registerAdapter(std::make_shared<NamedAdapter>(223, typeid(Orphan)));
    EXPECT_EQ(messageOf(thrownBy([&] {
                  store->registerAdapter(std::make_shared<NamedAdapter>(223, typeid(Point)));
              })),
              "VarnError: There is already a TypeAdapter for typeId 223.");
    // The store's own tags 16 to 18 are not typeIds: typeId 16 is tag 48.
    store->registerAdapter(std::make_shared<NamedAdapter>(16, typeid(Point)));
    EXPECT_TRUE(console.empty());
}

TEST_F(BoxTest, RegisteringForTheUniversalTypeWarnsAndGoesOn) {
    store->registerAdapter(std::make_shared<NamedAdapter>(9, typeid(Object)));
    EXPECT_EQ(console,
              std::vector<std::string>{
                  "Registering type adapters for dynamic type is must be avoided, otherwise all "
                  "the write requests to Varn will be handled by given adapter. Please explicitly "
                  "provide adapter type on registerAdapter method to avoid this kind of issues. "
                  "For example if you want to register MyTypeAdapter for MyType class you can call "
                  "like this: registerAdapter<MyType>(MyTypeAdapter())"});
    EXPECT_EQ(messageOf(thrownBy([&] {
                  store->registerAdapter(std::make_shared<NamedAdapter>(9, typeid(Point)));
              })),
              "VarnError: There is already a TypeAdapter for typeId 9.");
}

// ---- A failing file system

TEST_F(BoxTest, FailedAppendIsUndoneAndTheNextWriteTakesItsPlace) {
    auto env = std::make_shared<FaultEnv>();
    auto other = makeStore(env);
    auto b = waitFor(ex, other->openBox("faulty"));
    waitFor(ex, b->put("a", Value(1)));
    const auto offset = b->writeOffset();

    // The grouped append and each write on its own again.
    env->failNext(FsOp::Write, 3, "", IoCondition::NoSpace);
    env->setPartialWriteBytes(40);  // the first frame and part of the second reach the file
    auto first = b->put("b", Value(std::string(20, 'b')));
    auto second = b->put("a", Value(std::string(20, 'a')));
    ex.drain();
    EXPECT_TRUE(isA<IoError>(first.error()));
    EXPECT_TRUE(isA<IoError>(second.error()));
    EXPECT_EQ(b->entries(), (Content{{"a", Value(1)}}));
    EXPECT_EQ(b->writeOffset(), offset);

    waitFor(ex, b->put("c", Value(3)));
    const auto frames = scanFile(dir.file("faulty.varn"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].offset, static_cast<std::uint64_t>(offset));
    waitFor(ex, other->close());
    b = waitFor(ex, other->openBox("faulty"));
    EXPECT_EQ(b->entries(), (Content{{"a", Value(1)}, {"c", Value(3)}}));
    EXPECT_TRUE(console.empty());
    waitFor(ex, other->close());
}

}  // namespace
