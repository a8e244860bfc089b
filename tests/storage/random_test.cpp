// Random sequences of box changes, some of them failing, checked against an ordered map,
// with the box drained, compacted, closed and reopened along the way.
#include <map>
#include <random>

#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

using Rng = std::mt19937_64;
using Reference = std::map<Key, Value, ReferenceKeyLess>;

const std::vector<std::string> kTextPieces = {"a",
                                              "B",
                                              "z",
                                              " ",
                                              "\xc3\xa9",
                                              "\xe2\x82\xac",
                                              "\xee\x80\x80",
                                              "\xef\xbf\xbf",
                                              "\xf0\x9f\x98\x80",
                                              "\xf0\x90\x80\x80",
                                              "\xed\x9f\xbf",
                                              "0"};

std::string randomText(Rng& rng, int maxPieces = 5) {
    std::string s;
    for (int n = static_cast<int>(rng() % (maxPieces + 1)); n > 0; --n)
        s += kTextPieces[rng() % kTextPieces.size()];
    return s;
}

std::int64_t randomInt(Rng& rng) {
    // Integers within 2^53 travel exactly.
    const std::int64_t limit = std::int64_t{1} << 53;
    switch (rng() % 3) {
        case 0:
            return static_cast<std::int64_t>(rng() % 201) - 100;
        case 1:
            return static_cast<std::int64_t>(rng() % (2 * limit + 1)) - limit;
        default:
            return static_cast<std::int64_t>(rng() % 100000);
    }
}

double randomDouble(Rng& rng) {
    switch (rng() % 6) {
        case 0:
            return -0.0;
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return std::numeric_limits<double>::quiet_NaN();
        default:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
    }
}

Value randomValue(Rng& rng, int depth = 0) {
    switch (rng() % 14) {
        case 0:
            return Value();
        case 1:
            return Value(randomInt(rng));
        case 2:
            return Value(randomDouble(rng));
        case 3:
            return Value(rng() % 2 == 0);
        case 4:
            return Value(randomText(rng));
        case 5: {
            Bytes bytes(rng() % 40);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            return Value::bytes(bytes);
        }
        case 6: {
            std::vector<std::int64_t> list(rng() % 6);
            for (auto& v : list) v = randomInt(rng);
            return Value::intList(list);
        }
        case 7: {
            std::vector<double> list(rng() % 6);
            for (auto& v : list) v = randomDouble(rng);
            return Value::doubleList(list);
        }
        case 8: {
            std::vector<bool> list(rng() % 6);
            for (std::size_t i = 0; i < list.size(); ++i) list[i] = rng() % 2 == 0;
            return Value::boolList(list);
        }
        case 9: {
            std::vector<std::string> list(rng() % 5);
            for (auto& v : list) v = randomText(rng);
            return Value::textList(list);
        }
        case 10: {
            ValueList list;
            if (depth < 2)
                for (int n = static_cast<int>(rng() % 4); n > 0; --n)
                    list.push_back(randomValue(rng, depth + 1));
            return Value(std::move(list));
        }
        case 11: {
            ValueMap map;
            if (depth < 2)
                for (int n = static_cast<int>(rng() % 4); n > 0; --n)
                    map.emplace_back(rng() % 2 ? Value(randomInt(rng)) : Value(randomText(rng)),
                                     randomValue(rng, depth + 1));
            return Value(std::move(map));
        }
        default:
            return point(randomInt(rng), randomText(rng));
    }
}

// A value that cannot be written: an orphan record, alone or inside a list or a map.
Value unwritableValue(Rng& rng) {
    switch (rng() % 3) {
        case 0:
            return orphan();
        case 1:
            return Value(ValueList{randomValue(rng, 2), orphan()});
        default:
            return Value(ValueMap{{Value("k"), orphan()}});
    }
}

bool hasOrphan(const Value& v) {
    switch (v.kind()) {
        case Kind::Record:
            return v.record<Orphan>() != nullptr;
        case Kind::List:
            for (const auto& e : v.asList())
                if (hasOrphan(e)) return true;
            return false;
        case Kind::Map:
            for (const auto& [k, e] : v.asMap())
                if (hasOrphan(k) || hasOrphan(e)) return true;
            return false;
        default:
            return false;
    }
}

Key randomKey(Rng& rng) {
    const auto r = rng() % 10;
    if (r < 6) return Key(static_cast<std::int64_t>(rng() % 25));
    if (r < 7) return Key(static_cast<std::int64_t>(1000 + rng() % 100000));
    if (r < 8) return Key(std::string(255 - rng() % 2, 'L'));
    return Key(randomText(rng, 2));
}

struct Params {
    std::uint64_t seed;
    int operations;
    bool lowThresholds;
};
void PrintTo(const Params& p, std::ostream* os) {
    *os << "seed " << p.seed << ", " << p.operations << " operations";
}

class RandomOperations : public StoreTest, public ::testing::WithParamInterface<Params> {
protected:
    const std::string kName = "random";

    // One change that has not been confirmed yet: what it does and whether it must fail.
    struct Pending {
        std::vector<Frame> frames;  // deletions are frames with deleted set
        bool fails;
        Future<void> result;
        std::optional<Future<std::int64_t>> added;
    };

    void openBox() {
        box = open(kName);
        if (GetParam().lowThresholds) {
            box->setCompactionStrategy([this](std::int64_t entries, std::int64_t dead) {
                const bool yes = dead > 10 && dead * 4 > entries;
                compactions += yes;
                return yes;
            });
        } else {
            box->setCompactionStrategy([this](std::int64_t entries, std::int64_t dead) {
                const bool yes = defaultCompactionStrategy(entries, dead);
                compactions += yes;
                return yes;
            });
        }
    }

    static std::vector<std::pair<Key, Value>> asContent(const Reference& map) {
        return {map.begin(), map.end()};
    }

    void expectBoxHolds(const Reference& expected, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(box->entries(), asContent(expected));
        ASSERT_EQ(box->length(), expected.size());
        std::size_t i = 0;
        for (const Value& v : box->values()) {
            ASSERT_EQ(v, std::next(expected.begin(), static_cast<long>(i))->second);
            ++i;
        }
    }

    void apply(Reference& map, const std::vector<Frame>& frames) {
        for (const Frame& f : frames) {
            if (f.deleted)
                map.erase(f.key);
            else
                map[f.key] = f.value;
        }
    }

    // Runs the file tasks and checks every result against what was expected of it.
    void settle() {
        ex.drain();
        for (auto& p : pending) {
            ASSERT_TRUE(p.result.isReady());
            ASSERT_EQ(p.result.hasError(), p.fails) << messageOf(p.result.error());
            if (p.fails) {
                EXPECT_TRUE(isA<VarnError>(p.result.error())) << messageOf(p.result.error());
            } else {
                apply(committed, p.frames);
            }
            if (p.added) {
                ASSERT_EQ(p.added->hasError(), p.fails);
                if (!p.fails) {
                    ASSERT_EQ(p.added->get(), p.frames[0].key.asInt());
                }
            }
        }
        pending.clear();
        memory = committed;
        expectBoxHolds(committed, "after the file tasks ran");
    }

    void closeAndReopen() {
        settle();
        waitFor(ex, store->close());
        // What the engine will find, read independently.
        const auto summary = summarize(scanFile(boxFile(kName)));
        std::vector<Key> live = summary.liveKeys;
        std::sort(live.begin(), live.end(), ReferenceKeyLess());
        std::vector<Key> expectedKeys;
        for (const auto& [k, v] : committed) expectedKeys.push_back(k);
        ASSERT_EQ(live, expectedKeys);

        openBox();
        counter = summary.highestIntKey;
        expectBoxHolds(committed, "after reopening");
        EXPECT_EQ(box->stats().deadFrames, summary.deadFrames);
        ++reopens;
    }

    void change(std::vector<Frame> frames, Future<void> result, bool fails,
                std::optional<Future<std::int64_t>> added = std::nullopt) {
        for (const Frame& f : frames) {
            if (!f.deleted && f.key.isInt()) counter = std::max(counter, f.key.asInt());
            if (f.deleted)
                ASSERT_FALSE(box->containsKey(f.key));
            else
                ASSERT_EQ(box->get(f.key), f.value);
        }
        apply(memory, frames);
        pending.push_back({std::move(frames), fails, std::move(result), std::move(added)});
    }

    Key keyAtPosition(std::size_t position) {
        Key key = std::next(memory.begin(), static_cast<long>(position))->first;
        EXPECT_EQ(box->keyAt(position), key);
        return key;
    }

    Value valueFor(Rng& rng, bool& fails) {
        Value v = rng() % 100 < 6 ? unwritableValue(rng) : randomValue(rng);
        fails = hasOrphan(v);
        return v;
    }

    std::shared_ptr<BoxBase> box;
    Reference committed;  // what confirmed changes left
    Reference memory;     // what the box must show now, unconfirmed changes included
    std::vector<Pending> pending;
    std::int64_t counter = -1;
    int compactions = 0;
    int reopens = 0;
};

TEST_P(RandomOperations, MatchAnOrderedMapThroughDrainsAndReopens) {
    Rng rng(GetParam().seed);
    useStoreWithoutFlushing();
    openBox();
    int failures = 0;
    for (int step = 0; step < GetParam().operations; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const auto roll = rng() % 100;
        bool fails = false;
        if (roll < 30) {
            Key key = randomKey(rng);
            Value v = valueFor(rng, fails);
            auto result = box->put(key, v);
            change({Frame::put(key, v)}, result, fails);
        } else if (roll < 40) {
            Value v = valueFor(rng, fails);
            auto added = box->add(v);
            const std::int64_t key = ++counter;
            // add answers with the key; its failure is checked through `added`.
            Promise<void> done;
            added.then([done](const Future<std::int64_t>& f) mutable {
                if (f.hasError())
                    done.setError(f.error());
                else
                    done.setValue();
            });
            change({Frame::put(key, v)}, done.future(), fails, added);
        } else if (roll < 50) {
            if (memory.empty()) continue;
            const std::size_t position = rng() % memory.size();
            Key key = keyAtPosition(position);
            Value v = valueFor(rng, fails);
            auto result = box->putAt(position, v);
            change({Frame::put(key, v)}, result, fails);
        } else if (roll < 64) {
            Key key = randomKey(rng);
            auto result = box->deleteKey(key);
            if (!memory.count(key)) {
                ASSERT_TRUE(result.isReady()) << "nothing to delete, nothing to wait for";
                ASSERT_FALSE(result.hasError());
                continue;
            }
            change({Frame::deletion(key)}, result, false);
        } else if (roll < 74) {
            if (memory.empty()) continue;
            const std::size_t position = rng() % memory.size();
            Key key = keyAtPosition(position);
            auto result = box->deleteAt(position);
            change({Frame::deletion(key)}, result, false);
        } else if (roll < 79) {
            // Several frames as one change: all of them are written, or none.
            std::vector<Frame> frames;
            for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
                Key key = randomKey(rng);
                if (rng() % 4 == 0) {
                    frames.push_back(Frame::deletion(key));
                } else {
                    bool bad = false;
                    frames.push_back(Frame::put(key, valueFor(rng, bad)));
                    fails = fails || bad;
                }
            }
            auto result = box->writeFrames(frames);
            for (const Frame& f : frames)
                if (!f.deleted && f.key.isInt()) counter = std::max(counter, f.key.asInt());
            apply(memory, frames);
            pending.push_back({frames, fails, result, std::nullopt});
        } else if (roll < 90) {
            ASSERT_NO_FATAL_FAILURE(settle());
        } else if (roll < 92) {
            ASSERT_NO_FATAL_FAILURE(closeAndReopen());
        } else if (roll < 93) {
            ASSERT_NO_FATAL_FAILURE(settle());
            waitFor(ex, box->compact());
            ASSERT_NO_FATAL_FAILURE(expectBoxHolds(committed, "after an explicit compaction"));
        } else {
            ASSERT_NO_FATAL_FAILURE(expectBoxHolds(memory, "before the file tasks ran"));
        }
        failures += fails;
        if (HasFatalFailure()) return;
    }
    ASSERT_NO_FATAL_FAILURE(closeAndReopen());
    EXPECT_GT(compactions, 0);
    EXPECT_GT(reopens, 5);
    EXPECT_GT(failures, 10);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOperations,
                         ::testing::Values(Params{1, 3000, true}, Params{2, 3000, true},
                                           Params{3, 3000, false}, Params{4, 3000, true}),
                         [](const auto& info) {
                             return "seed_" + std::to_string(info.param.seed) +
                                    (info.param.lowThresholds ? "_low_thresholds" : "_default");
                         });

}  // namespace
