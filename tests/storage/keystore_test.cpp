// The in-memory index of a box: key order, the integer key counter, dead-frame counting,
// pending changes and their undoing, and the skip list underneath.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <random>

#include "storage/internal/keystore.h"
#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

// Collects the keys by walking the frames, so the result shows the order of iteration and not that
// of insertion.
std::vector<Key> keysOf(const Keystore& ks) {
    std::vector<Key> keys;
    for (const Frame& f : ks.frames()) keys.push_back(f.key);
    return keys;
}

// A keystore that records its change events.
class KeystoreTest : public ::testing::Test {
protected:
    KeystoreTest() {
        // The listener is set in the constructor body, when both ks and events exist, and it
        // writes into this fixture's own list.
        ks.setListener([this](const BoxEvent& e) { events.push_back(e); });
    }

    // The second argument turns notification off, as when frames are read back from a file. Calls
    // to insert without it do notify.
    void replay(const Frame& f) { ks.insert(f, false); }
    // Takes the list by value so that tests can write it in braces, while beginTransaction gets a
    // named vector. The result is false when the frames change nothing, as with the deletion of an
    // absent key.
    bool begin(std::vector<Frame> frames) { return ks.beginTransaction(frames); }
    // Returns a copy, so the result stays valid after the keystore changes. An absent key gives
    // nullopt, which differs from a key that holds a null value.
    std::optional<Value> valueOf(const Key& key) const {
        if (const Frame* f = ks.get(key)) return f->value;
        return std::nullopt;
    }
    // The parts of a BoxEvent that the tests compare, with the equality and printing that
    // EXPECT_EQ needs for vectors of them.
    struct Event {
        Key key;
        Value value;
        // When this is true the value is null: the event tells that the key is gone, not what it
        // held.
        bool deleted;
        friend bool operator==(const Event& a, const Event& b) {
            return a.key == b.key && a.value == b.value && a.deleted == b.deleted;
        }
        friend void PrintTo(const Event& e, std::ostream* os) {
            PrintTo(e.key, os);
            *os << (e.deleted ? " deleted" : " = " + describe(e.value));
        }
    };
    // Hands over the events and empties the list, so the next call reports just what happened in
    // between. Tests also call it to throw away the events of their setup.
    std::vector<Event> takeEvents() {
        std::vector<Event> out;
        for (const auto& e : events) out.push_back({e.key, e.value, e.deleted});
        events.clear();
        return out;
    }

    Keystore ks;
    std::vector<BoxEvent> events;
};

TEST_F(KeystoreTest, FreshCounterHandsOutZeroThenOne) {
    EXPECT_EQ(ks.autoIncrement(), 0);
    EXPECT_EQ(ks.autoIncrement(), 1);
}

TEST_F(KeystoreTest, CounterFollowsHighestReplayedIntegerKeyAndNeverDrops) {
    for (int k : {0, 1, 2}) replay(Frame::put(k, Value(k)));
    // Deleting the highest key must not free its number: the counter goes on with 3 and does not
    // hand out 2 again.
    replay(Frame::deletion(2));
    EXPECT_EQ(ks.autoIncrement(), 3);
    EXPECT_EQ(ks.autoIncrement(), 4);
}

TEST_F(KeystoreTest, SingleHighKeySetsCounterAndTextKeysDoNot) {
    replay(Frame::put(10, Value()));
    replay(Frame::put("zzz", Value()));
    // A text key made of digits is still text. If it counted, the result below would be 100
    // instead of 11; the later, smaller key 4 must not lower the counter either.
    replay(Frame::put("99", Value()));
    replay(Frame::put(4, Value()));
    EXPECT_EQ(ks.autoIncrement(), 11);
}

TEST_F(KeystoreTest, IntegerKeysSortBeforeTextKeys) {
    // The keys arrive unsorted, and each value is the key's own text, so a frame found by position
    // can be checked for both.
    for (Key k : {Key(2), Key("b"), Key(10), Key("a")}) replay(Frame::put(k, Value(k.toString())));
    EXPECT_EQ(keysOf(ks), (std::vector<Key>{2, 10, "a", "b"}));
    EXPECT_EQ(ks.frameAt(2).key, Key("a"));
    EXPECT_EQ(ks.frameAt(2).value, Value("a"));
    EXPECT_EQ(ks.frameAt(3).key, Key("b"));
    // Positions run from 0 to length - 1, so with four entries position 4 is the first that must
    // throw.
    auto error = thrownBy([&] { (void)ks.frameAt(4); });
    EXPECT_TRUE(isA<RangeError>(error));
    EXPECT_EQ(ks.length(), 4u);
}

// Pairs in ascending key order.
struct OrderCase {
    Key lower, higher;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    PrintTo(c.lower, os);
    *os << " < ";
    PrintTo(c.higher, os);
}
class KeyOrder : public ::testing::TestWithParam<OrderCase> {};

// UTF-8 bytes sort by code point, but UTF-16 does not: characters above U+FFFF become surrogates
// from D800 to DFFF and so sort below U+E000 to U+FFFF. U+1F600 starts with D83D and precedes
// U+E000, though its first byte F0 is greater than EE. A plain byte comparison would fail on such
// pairs.
TEST_P(KeyOrder, ComparesByUtf16CodeUnit) {
    const auto& c = GetParam();
    EXPECT_LT(Key::compareKeys(c.lower, c.higher), 0);
    EXPECT_GT(Key::compareKeys(c.higher, c.lower), 0);
    EXPECT_EQ(Key::compareKeys(c.lower, c.lower), 0);
    Keystore ks;
    // The higher key goes in first, so the expected order can come only from sorting.
    ks.insert(Frame::put(c.higher, Value(1)), false);
    ks.insert(Frame::put(c.lower, Value(0)), false);
    EXPECT_EQ(keysOf(ks), (std::vector<Key>{c.lower, c.higher}));
}

// The literals that end in "a" and "b" after an emoji are split on purpose: a hex escape takes in
// all hex digits that follow, so "\x80a" would be read as one escape. The pair 4294967295 and ""
// sets a large integer key against the smallest text.
INSTANTIATE_TEST_SUITE_P(
    Pairs, KeyOrder,
    ::testing::Values(
        OrderCase{0, 1}, OrderCase{9, 10}, OrderCase{4294967295, ""}, OrderCase{"", "a"},
        OrderCase{"Z", "a"}, OrderCase{"a", "aa"}, OrderCase{"ab", "b"},
        OrderCase{"\xc3\xa9", "\xe2\x82\xac"},              // U+00E9 < U+20AC
        OrderCase{"\xed\x9f\xbf", "\xf0\x9f\x98\x80"},      // U+D7FF < U+1F600 (D83D DE00)
        OrderCase{"\xf0\x9f\x98\x80", "\xee\x80\x80"},      // U+1F600 < U+E000
        OrderCase{"\xf0\x9f\x98\x80", "\xef\xbf\xbf"},      // U+1F600 < U+FFFF
        OrderCase{"\xf4\x8f\xbf\xbf", "\xee\x80\x80"},      // U+10FFFF < U+E000
        OrderCase{"x\xf0\x90\x80\x80z", "x\xef\xbc\xa1"},   // U+10000 < U+FF21 after "x"
        OrderCase{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x81"},  // U+1F600 < U+1F601
        OrderCase{"\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"},  // U+10000 < U+10FFFF
        OrderCase{"\xf0\x9f\x98\x80"
                  "a",
                  "\xf0\x9f\x98\x80"
                  "b"},
        OrderCase{"\xee\x80\x80", "\xee\x80\x81"}));

TEST(KeyOrderRandom, AgreesWithUtf16ComparisonOfRandomTexts) {
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             "Z",
                                             "\xc3\xa9",
                                             "\xe2\x82\xac",
                                             "\xed\x9f\xbf",
                                             "\xee\x80\x80",
                                             "\xef\xbf\xbf",
                                             "\xf0\x9f\x98\x80",
                                             "\xf0\x90\x80\x80",
                                             "\xf4\x8f\xbf\xbf",
                                             ""};
    // Shared prefixes of several lengths move the first difference into every word of an
    // inline key and across the inline limit; NUL bytes meet the inline key's zero padding.
    const std::vector<std::string> prefixes = {"", "k000000", "0123456789abcdef",
                                               "0123456789abcdef0123", std::string("a\0", 2)};
    std::mt19937 rng(5);
    // Builds a shared prefix plus up to three pieces, about one in eight of them a NUL byte. Short
    // texts often come out equal, so the zero result is tested too.
    auto text = [&] {
        std::string s = prefixes[rng() % prefixes.size()];
        for (int n = rng() % 4; n > 0; --n)
            s += rng() % 8 == 0 ? std::string(1, '\0') : pieces[rng() % pieces.size()];
        return s;
    };
    ReferenceKeyLess less;
    for (int i = 0; i < 100000; ++i) {
        const Key a(text()), b(text());
        // Asking the reference in both directions turns its yes or no answer into -1, 0 or 1.
        const int expected = less(a, b) ? -1 : (less(b, a) ? 1 : 0);
        const int got = Key::compareKeys(a, b);
        // The comparison promises a sign and not a size, so a result of, say, -5 is reduced to -1
        // before it is compared.
        ASSERT_EQ((got > 0) - (got < 0), expected) << a.asText() << " vs " << b.asText();
    }
}

// The count rises when a live frame is superseded. Put and delete of "k" make one dead frame, the
// deletion of an absent key adds none, putting "k" again is a new entry, and replacing it makes
// the second.
TEST_F(KeystoreTest, DeadFramesAreCountedForReplacementsAndRemovalsOnly) {
    replay(Frame::put("k", Value(1)));
    replay(Frame::deletion("k"));
    EXPECT_FALSE(ks.containsKey("k"));
    EXPECT_EQ(ks.deletedEntries(), 1);
    replay(Frame::deletion("absent"));
    EXPECT_EQ(ks.deletedEntries(), 1);
    EXPECT_EQ(ks.length(), 0u);
    replay(Frame::put("k", Value(2)));
    replay(Frame::put("k", Value(3)));
    EXPECT_EQ(ks.deletedEntries(), 2);
    ks.resetDeletedEntries();
    EXPECT_EQ(ks.deletedEntries(), 0);
    EXPECT_TRUE(takeEvents().empty()) << "replay does not notify";
}

TEST_F(KeystoreTest, InsertNotifiesValueFramesAndActualRemovals) {
    ks.insert(Frame::put(1, Value("a")));
    // Key 2 was never there, so this deletion must not appear among the events below.
    ks.insert(Frame::deletion(2));
    ks.insert(Frame::deletion(1));
    EXPECT_EQ(takeEvents(), (std::vector<Event>{{1, Value("a"), false}, {1, Value(), true}}));
    ks.close();
    ks.insert(Frame::put(1, Value("b")));
    EXPECT_TRUE(takeEvents().empty()) << "a closed keystore is silent";
    EXPECT_EQ(valueOf(1), Value("b")) << "and still applies and answers";
}

// Nothing may be queued here: a pending entry without a change would make a later commit or cancel
// settle the wrong one.
TEST_F(KeystoreTest, DeletionOfAbsentKeyBeginsNothing) {
    EXPECT_FALSE(begin({Frame::deletion("absent")}));
    EXPECT_TRUE(ks.pendingTransactions().empty());
    EXPECT_EQ(ks.deletedEntries(), 0);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(KeystoreTest, CancellingANewKeyRemovesIt) {
    EXPECT_TRUE(begin({Frame::put("k", Value(1))}));
    EXPECT_EQ(valueOf("k"), Value(1));
    // Drops the event of the put, so the check below sees just what cancelling sent.
    takeEvents();
    ks.cancelTransaction();
    EXPECT_FALSE(ks.containsKey("k"));
    EXPECT_TRUE(ks.pendingTransactions().empty());
    EXPECT_EQ(takeEvents(), (std::vector<Event>{{"k", Value(), true}}));
}

TEST_F(KeystoreTest, CancellingAReplacementRestoresTheOldValue) {
    replay(Frame::put("k", Value(7)));
    EXPECT_TRUE(begin({Frame::put("k", Value(8))}));
    EXPECT_EQ(valueOf("k"), Value(8));
    EXPECT_EQ(ks.deletedEntries(), 1);
    takeEvents();
    ks.cancelTransaction();
    EXPECT_EQ(valueOf("k"), Value(7));
    // Restoring is announced as an ordinary value event that carries the old value, not as a
    // deletion.
    EXPECT_EQ(takeEvents(), (std::vector<Event>{{"k", Value(7), false}}));
    EXPECT_EQ(ks.deletedEntries(), 1) << "undoing never lowers the dead-frame count";
}

TEST_F(KeystoreTest, CancellingADeletionRestoresTheEntry) {
    replay(Frame::put(3, Value("three")));
    EXPECT_TRUE(begin({Frame::deletion(3)}));
    EXPECT_FALSE(ks.containsKey(3));
    // The deletion took the entry out at once, so the undo has to put back a key that is no longer
    // in the index.
    ks.cancelTransaction();
    EXPECT_EQ(valueOf(3), Value("three"));
}

TEST_F(KeystoreTest, CommitKeepsTheChangeAndDropsTheOldestOnly) {
    begin({Frame::put(1, Value(1))});
    begin({Frame::put(2, Value(2))});
    // Commit and cancel take no argument: both settle the oldest pending change. Here the commit
    // settles key 1, which leaves key 2 for the cancel that follows. Callers must therefore settle
    // changes in the order they began them.
    ks.commitTransaction();
    ASSERT_EQ(ks.pendingTransactions().size(), 1u);
    ks.cancelTransaction();
    EXPECT_EQ(valueOf(1), Value(1));
    EXPECT_FALSE(ks.containsKey(2));
}

// Two pending changes of one key: A, then B over A; the first one to fail is the oldest.
struct TwoPendingCase {
    const char* name;
    std::optional<int> before;  // the value before A, if any
    bool cancelFirst;           // how A ends
    bool cancelSecond;          // how B ends
    // An empty optional means that the key must be absent at the end.
    std::optional<Value> expected;
};
void PrintTo(const TwoPendingCase& c, std::ostream* os) {
    *os << c.name;
}

class TwoPending : public KeystoreTest, public ::testing::WithParamInterface<TwoPendingCase> {};

// With 5 stored before, A and B both pending and both failing, the first cancel must leave B
// visible and the second must bring back 5, not A. If A is committed and B fails, A comes back. So
// the value B would restore depends on how A ended.
TEST_P(TwoPending, EndsWithTheValueOfTheLastSurvivingChange) {
    const auto& c = GetParam();
    if (c.before) replay(Frame::put("k", Value(*c.before)));
    begin({Frame::put("k", Value("A"))});
    begin({Frame::put("k", Value("B"))});
    if (c.cancelFirst)
        ks.cancelTransaction();
    else
        ks.commitTransaction();
    // Holds for both endings of A: cancelling the older change must not write its old value over
    // the newer one.
    EXPECT_EQ(valueOf("k"), Value("B")) << "B stays while it is pending";
    if (c.cancelSecond)
        ks.cancelTransaction();
    else
        ks.commitTransaction();
    EXPECT_TRUE(ks.pendingTransactions().empty());
    if (c.expected)
        EXPECT_EQ(valueOf("k"), *c.expected);
    else
        EXPECT_FALSE(ks.containsKey("k"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoPending,
    ::testing::Values(TwoPendingCase{"new_both_fail", std::nullopt, true, true, std::nullopt},
                      TwoPendingCase{"new_first_fails", std::nullopt, true, false, Value("B")},
                      TwoPendingCase{"new_second_fails", std::nullopt, false, true, Value("A")},
                      TwoPendingCase{"old_both_fail", 5, true, true, Value(5)},
                      TwoPendingCase{"old_first_fails", 5, true, false, Value("B")},
                      TwoPendingCase{"old_second_fails", 5, false, true, Value("A")},
                      TwoPendingCase{"old_none_fails", 5, false, false, Value("B")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeystoreTest, BothPendingChangesFailingRestoresTheOriginalValueOnce) {
    replay(Frame::put("k", Value(5)));
    begin({Frame::put("k", Value("A"))});
    begin({Frame::put("k", Value("B"))});
    takeEvents();
    ks.cancelTransaction();
    // No visible value changed, so no event may be sent; the single event comes with the second
    // cancel.
    EXPECT_TRUE(takeEvents().empty()) << "B still owns the entry";
    ks.cancelTransaction();
    EXPECT_EQ(valueOf("k"), Value(5));
    EXPECT_EQ(takeEvents(), (std::vector<Event>{{"k", Value(5), false}}));
}

// After A fails and the deletion succeeds, the state beneath C is "no key". Cancelling C must
// therefore remove the key and bring back neither A nor anything older.
TEST_F(KeystoreTest, NewKeyThenDeletionThenFailuresRemoveTheKey) {
    begin({Frame::put("k", Value("A"))});  // fails
    begin({Frame::deletion("k")});         // succeeds
    begin({Frame::put("k", Value("C"))});  // fails
    ks.cancelTransaction();
    ks.commitTransaction();
    EXPECT_EQ(valueOf("k"), Value("C")) << "C is still pending";
    ks.cancelTransaction();
    EXPECT_FALSE(ks.containsKey("k"));
}

// Key 1 goes from "old" to "x" to "y" and is then deleted, all in one pending change. One cancel
// must return to "old", the value before the first frame, and also remove key 2, which the same
// change added.
TEST_F(KeystoreTest, OneChangeWithSeveralFramesUndoesToTheFirstPreImage) {
    replay(Frame::put(1, Value("old")));
    begin({Frame::put(1, Value("x")), Frame::put(1, Value("y")), Frame::put(2, Value("z")),
           Frame::deletion(1)});
    EXPECT_FALSE(ks.containsKey(1));
    ks.cancelTransaction();
    EXPECT_EQ(valueOf(1), Value("old"));
    EXPECT_FALSE(ks.containsKey(2));
}

// ---- Index

void expectConsistent(const FrameIndex& list, const std::vector<Key>& expected) {
    // Fatal, because the checks below use the expected size as the range of valid positions.
    ASSERT_EQ(list.size(), expected.size());
    std::size_t i = 0;
    for (const Frame& f : list) {
        // Guards the access to expected[i] in case the walk yields more entries than size()
        // reports; the check after the loop catches a walk that ends early.
        ASSERT_LT(i, expected.size());
        ASSERT_EQ(f.key, expected[i]) << "iteration at " << i;
        ++i;
    }
    ASSERT_EQ(i, expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p)
        ASSERT_EQ(list.at(p).key, expected[p]) << "position " << p;
    // The position just past the last entry must throw, and in an empty index that is position 0.
    EXPECT_TRUE(isA<RangeError>(thrownBy([&] { (void)list.at(expected.size()); })));
    // The allowed height grows with the base-16 logarithm of the size. For 10,000 entries log2 is
    // about 13.3, a quarter of it cut to a whole number is 3, and the limit is 5.
    EXPECT_LE(list.height(),
              expected.size() < 2
                  ? 1
                  : 2 + static_cast<int>(std::log2(static_cast<double>(expected.size())) / 4));
    EXPECT_GE(list.height(), expected.empty() ? 0 : 1);
}

TEST(FrameIndex, TenThousandRandomInsertsThenEveryOtherDeleted) {
    std::vector<Key> keys;
    for (int i = 0; i < 9000; ++i) keys.emplace_back(i * 3);
    for (int i = 0; i < 1000; ++i) keys.emplace_back("t" + std::to_string(i));
    std::mt19937 rng(42);
    std::shuffle(keys.begin(), keys.end(), rng);

    Keystore ks;
    // The keys are distinct, so no insert may return a replaced frame.
    for (const Key& k : keys) EXPECT_FALSE(ks.insert(Frame::put(k, Value(k.toString())), false));
    std::vector<Key> sorted = keys;
    // Sorted with the reference order and not with Key's own comparison, so a fault in the latter
    // cannot hide itself.
    std::sort(sorted.begin(), sorted.end(), ReferenceKeyLess());
    expectConsistent(ks.frames(), sorted);

    std::vector<Key> kept;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i % 2 == 0) {
            // A removal returns the frame it took out, which proves that the right entry went and
            // not a neighbour.
            auto removed = ks.insert(Frame::deletion(sorted[i]), false);
            ASSERT_TRUE(removed);
            EXPECT_EQ(removed->value, Value(sorted[i].toString()));
        } else {
            kept.push_back(sorted[i]);
        }
    }
    expectConsistent(ks.frames(), kept);
    for (std::size_t p = 0; p < kept.size(); ++p)
        ASSERT_EQ(ks.frameAt(p).value, Value(kept[p].toString()));
    // The 10,000 inserts were all of new keys and half of them were then removed, so exactly 5,000
    // frames are dead.
    EXPECT_EQ(ks.deletedEntries(), 5000);

    for (const Key& k : kept) ks.insert(Frame::deletion(k), false);
    expectConsistent(ks.frames(), {});
    // An emptied list takes entries again.
    for (int k : {5, 1, 3}) ks.insert(Frame::put(k, Value(k)), false);
    expectConsistent(ks.frames(), {1, 3, 5});
}

TEST(FrameIndex, RandomInsertsReplacementsAndRemovalsMatchAnOrderedMap) {
    std::mt19937 rng(1234);
    FrameIndex list;
    std::map<std::int64_t, std::int64_t> reference;
    for (int step = 0; step < 20000; ++step) {
        // With 3,000 possible keys and 20,000 steps, keys repeat often, so replacements and
        // removals of absent keys both occur.
        const std::int64_t key = rng() % 3000;
        if (rng() % 3 == 0) {
            auto removed = list.remove(key);
            ASSERT_EQ(removed.has_value(), reference.erase(key) == 1);
        } else {
            auto old = list.insert(Frame::put(key, Value(step)));
            ASSERT_EQ(old.has_value(), reference.count(key) == 1);
            if (old) {
                // Must run before the assignment below overwrites the old value in the reference.
                ASSERT_EQ(old->value, Value(reference[key]));
            }
            reference[key] = step;
        }
        ASSERT_EQ(list.size(), reference.size());
        if (!reference.empty()) {
            // One random position per step is cheap; the full comparison runs just at steps 0,
            // 5000, 10000 and 15000.
            const std::size_t p = rng() % reference.size();
            auto it = std::next(reference.begin(), static_cast<long>(p));
            ASSERT_EQ(list.at(p).key, Key(it->first)) << "step " << step;
            ASSERT_EQ(list.at(p).value, Value(it->second));
        }
        if (step % 5000 == 0) {
            std::vector<Key> keys;
            for (const auto& [k, v] : reference) keys.emplace_back(k);
            expectConsistent(list, keys);
        }
    }
}

// Keys in increasing order (a sequential fill) leave full nodes behind and a tree that still
// answers every position and takes removals anywhere.
TEST(FrameIndex, SequentialInsertsStayConsistent) {
    FrameIndex index;
    std::vector<Key> keys;
    for (int i = 0; i < 70000; ++i) {
        keys.emplace_back(i);
        index.insert(Frame::put(i, Value(i)));
    }
    expectConsistent(index, keys);
    // Stricter than the limit in expectConsistent, which allows 6 for this size. Nodes left half
    // empty by an ascending fill could pass there and fail here.
    EXPECT_EQ(index.height(), 3) << "70 000 entries fit three full levels";
    std::vector<Key> kept;
    for (int i = 0; i < 70000; ++i) {
        // Takes out 0, 3, 6 and so on, 23,334 keys in total, so removals hit every part of the
        // filled tree.
        if (i % 3 == 0)
            ASSERT_TRUE(index.remove(i));
        else
            kept.emplace_back(i);
    }
    expectConsistent(index, kept);
}

// The index against a reference map: inserts, replacements and removals that grow the tree
// to several levels and shrink it back to nothing, position and key lookups, a bulk build,
// and walks that delete or insert entries around the one they stand on.
TEST(FrameIndex, MatchesAReferenceMapUnderRandomChangesAndWalksThatChangeIt) {
    std::mt19937 rng(777);
    using Reference = std::map<Key, std::int64_t, ReferenceKeyLess>;
    const std::vector<std::string> pieces = {
        "a", "Z", "0", "\xc3\xa9", "\xee\x80\x80", "\xf0\x9f\x98\x80", "\xed\x9f\xbf"};
    // Half the keys are integers below 40,000 and half are texts of varying length, so both kinds
    // and both ways of storing text meet in one tree.
    auto randomKey = [&]() -> Key {
        if (rng() % 2) return Key(static_cast<std::int64_t>(rng() % 40000));
        std::string s = "k";
        // Up to about 40 bytes: short keys live in the key, long ones on the heap.
        for (int n = static_cast<int>(rng() % 12); n > 0; --n) s += pieces[rng() % pieces.size()];
        return Key(s);
    };
    FrameIndex index;
    Reference reference;
    // Grows with each write, so no two writes share a value and a stale one cannot pass for the
    // current one.
    std::int64_t stamp = 0;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<Key> keys;
        for (const auto& [k, v] : reference) keys.push_back(k);
        expectConsistent(index, keys);
        std::size_t p = 0;
        for (const auto& [k, v] : reference) {
            const Frame* f = index.get(k);
            ASSERT_NE(f, nullptr);
            // Compares addresses: the shortcut lookup must find the very frame that get finds, not
            // an equal one.
            ASSERT_EQ(index.getNearLastInsert(k), f);
            ASSERT_EQ(f->value, Value(v));
            ASSERT_EQ(index.at(p++).value, Value(v));
        }
    };
    // On average one step in removeOneIn removes a key and the others insert. 5 makes the tree
    // grow, 2 balances the two kinds of step.
    auto change = [&](int removeOneIn) {
        const Key key = randomKey();
        if (rng() % removeOneIn == 0) {
            auto removed = index.remove(key);
            auto it = reference.find(key);
            ASSERT_EQ(removed.has_value(), it != reference.end());
            if (removed) {
                ASSERT_EQ(removed->value, Value(it->second));
                reference.erase(it);
            }
        } else {
            ++stamp;
            auto old = index.insert(Frame::put(key, Value(stamp)));
            auto it = reference.find(key);
            ASSERT_EQ(old.has_value(), it != reference.end());
            if (old) {
                ASSERT_EQ(old->value, Value(it->second));
            }
            reference[key] = stamp;
            // Right after an insert, as a write's confirmation looks it up; and any key.
            ASSERT_EQ(index.getNearLastInsert(key), index.get(key));
            // A random key usually lies far from the last insert or is absent, so the shortcut
            // must fall back to the same answer as get, null included.
            const Key probe = randomKey();
            ASSERT_EQ(index.getNearLastInsert(probe), index.get(probe));
        }
        ASSERT_EQ(index.size(), reference.size());
    };
    // A walk that removes the entry it stands on, or inserts keys before and after it: it must
    // visit exactly the keys that follow the last one it visited at each step.
    auto walk = [&]() {
        // A copy of the last key, not a reference, because the entry it came from may be removed
        // during the walk.
        std::optional<Key> previous;
        for (auto it = index.begin(); it != index.end(); ++it) {
            // Looked up afresh in the changed reference at each step. A key inserted ahead of the
            // walk must therefore be visited, while one inserted behind it must not.
            auto expected = previous ? reference.upper_bound(*previous) : reference.begin();
            ASSERT_NE(expected, reference.end());
            ASSERT_EQ(it->key, expected->first);
            previous = it->key;
            switch (rng() % 4) {
                case 0:
                    // The iterator now stands on an entry that is gone, and the loop's ++it must
                    // still land on the one that followed it.
                    ASSERT_TRUE(index.remove(it->key));
                    // Uses the saved copy, since it->key can no longer be relied on after the
                    // removal.
                    reference.erase(*previous);
                    break;
                case 1: {
                    // May fall before or after the current entry, or equal its key, in which case
                    // the insert is a replacement.
                    const Key other = randomKey();
                    index.insert(Frame::put(other, Value(++stamp)));
                    reference[other] = stamp;
                    break;
                }
                default:
                    break;
            }
        }
        // No key may remain after the last one visited. If nothing was visited, the reference must
        // be empty.
        EXPECT_EQ(previous ? reference.upper_bound(*previous) : reference.begin(), reference.end())
            << "the walk stopped early";
    };

    for (int step = 0; step < 30000; ++step) ASSERT_NO_FATAL_FAILURE(change(5));
    // Makes sure that the walks and removals below meet a tree of several levels; a low one would
    // leave much of the rebalancing untested.
    ASSERT_GE(index.height(), 3) << "the tree did not grow";
    check("grown");
    ASSERT_NO_FATAL_FAILURE(walk());
    check("after a walk");
    for (int step = 0; step < 20000; ++step) ASSERT_NO_FATAL_FAILURE(change(2));
    check("mixed");

    // The same content built in one pass, then changed further.
    std::vector<std::pair<Key, std::int64_t>> sorted(reference.begin(), reference.end());
    // Advanced by the callback, which must hand out the frames one by one in ascending order. The
    // pairs come from the reference map and are already sorted. The index is not emptied first, so
    // the bulk build has to replace its old content.
    std::size_t next = 0;
    index.assignSorted(sorted.size(), [&] {
        const auto& [k, v] = sorted[next++];
        return Frame::put(k, Value(v));
    });
    check("built in bulk");
    // Changes after the bulk build show that the nodes it made can still be split and merged.
    for (int step = 0; step < 20000; ++step) ASSERT_NO_FATAL_FAILURE(change(3));
    check("changed after the bulk build");
    ASSERT_NO_FATAL_FAILURE(walk());

    // Everything removed, in random order: every merge and the root's collapse.
    std::vector<Key> all;
    // The keys are copied because the loop below erases from the reference while it goes through
    // them.
    for (const auto& [k, v] : reference) all.push_back(k);
    std::shuffle(all.begin(), all.end(), rng);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(index.remove(all[i]));
        reference.erase(all[i]);
        // A full check after each removal would be slow, so one is made every 997 steps, the first
        // of them right after the first removal.
        if (i % 997 == 0) check("shrinking");
    }
    check("empty");
    EXPECT_EQ(index.begin(), index.end());
    // An index that has shrunk to nothing must be able to start a new tree.
    index.insert(Frame::put("again", Value(1)));
    EXPECT_EQ(index.at(0).key, Key("again"));
}

}  // namespace
