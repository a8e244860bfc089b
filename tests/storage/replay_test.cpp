// Opening a box replays its file: damaged tails are cut off, malformed frames fail the open.
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

using Content = std::vector<std::pair<Key, Value>>;

// What replaying the first `count` frames gives, in key order.
Content replay(const std::vector<Frame>& frames, std::size_t count) {
    std::map<Key, Value, ReferenceKeyLess> map;
    for (std::size_t i = 0; i < count; ++i) {
        if (frames[i].deleted)
            map.erase(frames[i].key);
        else
            map[frames[i].key] = frames[i].value;
    }
    return Content(map.begin(), map.end());
}

class ReplayTest : public StoreTest {
protected:
    ReplayTest() { useStoreWithoutFlushing(); }

    const std::string kName = "replayed";
    const std::string kRecovering = "Recovering corrupted box.";

    // Encodes the frames and notes where each one ends.
    Bytes encode(const std::vector<Frame>& frames) {
        Bytes file;
        ends.clear();
        for (const Frame& f : frames) {
            Bytes b = encodeFrame(f, store.get());
            file.insert(file.end(), b.begin(), b.end());
            ends.push_back(file.size());
        }
        return file;
    }
    std::size_t startOf(std::size_t frame) const { return frame == 0 ? 0 : ends[frame - 1]; }

    // Puts `bytes` in place as the box file and opens it.
    Future<std::shared_ptr<BoxBase>> openFrom(const Bytes& bytes) {
        writeFile(boxFile(kName), bytes);
        console.clear();
        auto future = store->openBox(kName);
        ex.drain();
        EXPECT_TRUE(future.isReady());
        return future;
    }
    void closeAll() {
        ex.drain();
        waitFor(ex, store->close());
    }

    std::vector<std::size_t> ends;
};

std::vector<Frame> mixedFrames() {
    return {
        Frame::put(0, Value("zero")),
        Frame::put("a", Value(1.5)),
        Frame::put(1, Value::intList({4, 5})),
        Frame::put("b", Value(ValueList{Value(ValueMap{{Value(1), Value("x")}}), Value()})),
        Frame::deletion(0),
    };
}

TEST_F(ReplayTest, EmptyFileOpensAsEmptyBox) {
    auto box = openFrom({}).get();
    EXPECT_EQ(box->length(), 0u);
    EXPECT_EQ(box->writeOffset(), 0);
    EXPECT_TRUE(console.empty());
    EXPECT_EQ(readFile(boxFile(kName)).size(), 0u);
}

TEST_F(ReplayTest, SoundFileReplaysEveryFrame) {
    const auto frames = mixedFrames();
    const Bytes file = encode(frames);
    auto box = openFrom(file).get();
    EXPECT_EQ(box->entries(), replay(frames, frames.size()));
    EXPECT_EQ(box->writeOffset(), static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(box->stats().deadFrames, 1);  // the deletion of key 0
    EXPECT_TRUE(console.empty());
    EXPECT_EQ(readFile(boxFile(kName)), file);
}

TEST_F(ReplayTest, CutAtEveryByteOfTheLastTwoFramesKeepsEarlierEntries) {
    const auto frames = mixedFrames();
    const Bytes file = encode(frames);
    const std::size_t n = frames.size();
    for (std::size_t cut = startOf(n - 2); cut <= file.size(); ++cut) {
        SCOPED_TRACE("file cut to " + std::to_string(cut) + " bytes");
        std::size_t good = 0;
        while (good < n && ends[good] <= cut) ++good;
        const std::size_t goodEnd = startOf(good);

        auto box = openFrom(Bytes(file.begin(), file.begin() + static_cast<long>(cut))).get();
        EXPECT_EQ(box->entries(), replay(frames, good));
        EXPECT_EQ(consoleCount(kRecovering), cut == goodEnd ? 0 : 1);
        EXPECT_EQ(console.size(), cut == goodEnd ? 0u : 1u);
        EXPECT_EQ(readFile(boxFile(kName)),
                  Bytes(file.begin(), file.begin() + static_cast<long>(goodEnd)));
        EXPECT_EQ(box->writeOffset(), static_cast<std::int64_t>(goodEnd));

        // The next frame goes where the damaged one started.
        waitFor(ex, box->put("next", Value(7)));
        const auto scanned = scanFile(boxFile(kName));
        ASSERT_EQ(scanned.size(), good + 1);
        EXPECT_EQ(scanned.back().offset, goodEnd);
        EXPECT_EQ(scanned.back().key, Key("next"));
        closeAll();
    }
}

// A sound frame follows the damage, so only the damaged frame is lost; the file as it was
// is kept beside the box (recovery_test.cpp checks the copy and the report).
TEST_F(ReplayTest, ChangedByteInThirdOfTenFramesCostsOnlyThatFrame) {
    std::vector<Frame> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(Frame::put(i, Value("value " + std::to_string(i))));
    const Bytes file = encode(frames);
    std::vector<Frame> survivors = frames;
    survivors.erase(survivors.begin() + 2);
    Bytes rewritten(file.begin(), file.begin() + static_cast<long>(startOf(2)));
    rewritten.insert(rewritten.end(), file.begin() + static_cast<long>(ends[2]), file.end());
    // Every byte of the frame: its length, key type, key, tag, value and CRC.
    for (std::size_t at = startOf(2); at < ends[2]; ++at) {
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(mask));
            Bytes damaged = file;
            damaged[at] ^= mask;
            auto box = openFrom(damaged).get();
            EXPECT_EQ(box->entries(), replay(survivors, survivors.size()));
            EXPECT_EQ(readFile(boxFile(kName)), rewritten);
            EXPECT_EQ(consoleCount(kRecovering), 0);
            ASSERT_EQ(console.size(), 1u);
            EXPECT_EQ(console[0].rfind("Recovered damaged box 'replayed': kept 9 of 10 frames", 0),
                      0u)
                << console[0];
            closeAll();
            std::filesystem::remove(boxFile(kName) + ".damaged");
        }
    }
}

TEST_F(ReplayTest, LengthFieldBelowEightOrPastTheEndIsDamage) {
    std::vector<Frame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(Frame::put(i, Value(i)));
    const Bytes file = encode(frames);
    const Bytes survivors =
        concat({Bytes(file.begin(), file.begin() + static_cast<long>(startOf(2))),
                Bytes(file.begin() + static_cast<long>(startOf(3)), file.end())});
    for (std::uint32_t length : {0u, 1u, 4u, 7u, 0xFFFFFFFFu, 10000u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        Bytes damaged = file;
        const Bytes field = le32(length);
        std::copy(field.begin(), field.end(), damaged.begin() + static_cast<long>(startOf(2)));
        auto box = openFrom(damaged).get();
        EXPECT_EQ(box->entries(),
                  (Content{{Key(0), Value(0)}, {Key(1), Value(1)}, {Key(3), Value(3)}}));
        EXPECT_EQ(readFile(boxFile(kName)), survivors);
        EXPECT_EQ(consoleCount(kRecovering), 0);
        EXPECT_EQ(console.size(), 1u);
        closeAll();
        std::filesystem::remove(boxFile(kName) + ".damaged");
    }
}

// With nothing sound after the damage, it is a torn tail: cut, as a crash during an append
// leaves it.
TEST_F(ReplayTest, LengthFieldOfTheLastFrameBelowEightOrPastTheEndIsATornTail) {
    std::vector<Frame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(Frame::put(i, Value(i)));
    const Bytes file = encode(frames);
    for (std::uint32_t length : {0u, 1u, 4u, 7u, 0xFFFFFFFFu, 10000u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        Bytes damaged = file;
        const Bytes field = le32(length);
        std::copy(field.begin(), field.end(), damaged.begin() + static_cast<long>(startOf(3)));
        auto box = openFrom(damaged).get();
        EXPECT_EQ(box->entries(), replay(frames, 3));
        EXPECT_EQ(readFile(boxFile(kName)).size(), startOf(3));
        EXPECT_EQ(consoleCount(kRecovering), 1);
        EXPECT_FALSE(std::filesystem::exists(boxFile(kName) + ".damaged"));
        closeAll();
    }
}

TEST_F(ReplayTest, BytesAfterTheLastGoodFrameAreCutOff) {
    const auto frames = mixedFrames();
    const Bytes file = encode(frames);
    std::vector<Bytes> tails;
    for (std::size_t n : {1u, 3u, 4u, 8u, 100u}) tails.push_back(Bytes(n, 0));
    std::mt19937 rng(99);
    for (int i = 0; i < 12; ++i) {
        Bytes tail(1 + rng() % 64);
        for (auto& b : tail) b = static_cast<std::uint8_t>(rng());
        tails.push_back(tail);
    }
    for (const Bytes& tail : tails) {
        SCOPED_TRACE("tail " + hex(tail));
        auto box = openFrom(concat({file, tail})).get();
        EXPECT_EQ(box->entries(), replay(frames, frames.size()));
        EXPECT_EQ(readFile(boxFile(kName)), file);
        EXPECT_EQ(consoleCount(kRecovering), 1);
        closeAll();
    }
}

// Frames whose length and CRC are sound but whose content cannot be parsed.
struct MalformedCase {
    const char* name;
    std::string body;  // key and value bytes, hex
    enum { Varn, Range, Format } type;
    std::string message;  // what(); empty: any
};
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNotEnough = "Not enough bytes available.";

std::vector<MalformedCase> malformedCases() {
    return {
        {"key_type_2", "02 07 00 00 00 01 00 00 00 00 00 00 f0 3f", MalformedCase::Varn,
         "VarnError: Unsupported key type. Frame might be corrupted."},
        {"key_type_255", "ff 07 00 00 00 00", MalformedCase::Varn,
         "VarnError: Unsupported key type. Frame might be corrupted."},
        {"unknown_tag_40", "00 07 00 00 00 28 01 02", MalformedCase::Varn,
         "VarnError: Cannot read, unknown typeId: 40. Did you forget to register an adapter?"},
        {"unknown_tag_13", "00 07 00 00 00 0d", MalformedCase::Varn,
         "VarnError: Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"unknown_tag_255", "01 01 6b ff", MalformedCase::Varn,
         "VarnError: Cannot read, unknown typeId: 255. Did you forget to register an adapter?"},
        {"unregistered_type_id_1", "00 07 00 00 00 21 00", MalformedCase::Varn,
         "VarnError: Cannot read, unknown typeId: 33. Did you forget to register an adapter?"},
        {"frame_of_length_8", "", MalformedCase::Range, kNotEnough},
        {"integer_key_cut", "00 07 00", MalformedCase::Range, kNotEnough},
        {"text_key_longer_than_frame", "01 0a 61 62 63", MalformedCase::Range, kNotEnough},
        {"text_length_past_frame", "00 07 00 00 00 04 64 00 00 00 61 62", MalformedCase::Range,
         kNotEnough},
        {"double_cut", "00 07 00 00 00 02 00 00 00 00 00", MalformedCase::Range, kNotEnough},
        {"list_count_past_frame", "00 07 00 00 00 0a 05 00 00 00 00 00", MalformedCase::Range,
         kNotEnough},
        {"int_list_count_past_frame", "00 07 00 00 00 06 ff ff ff ff 00 00 00 00 00 00 00 00",
         MalformedCase::Range, kNotEnough},
        {"map_count_past_frame", "00 07 00 00 00 0b 02 00 00 00 00 00", MalformedCase::Range,
         kNotEnough},
        {"bytes_length_past_frame", "00 07 00 00 00 05 04 00 00 00 01 02 03", MalformedCase::Range,
         kNotEnough},
        {"record_payload_cut", "00 07 00 00 00 20 02 00", MalformedCase::Range, kNotEnough},
        {"invalid_utf8_text", "00 07 00 00 00 04 02 00 00 00 c3 28", MalformedCase::Format, ""},
        {"invalid_utf8_key", "01 02 ed a0 00", MalformedCase::Format, ""},
    };
}

class MalformedFrame : public ReplayTest, public ::testing::WithParamInterface<MalformedCase> {};

// The reader refuses the frame with the error of the case; the open drops that frame alone,
// keeps the file as it was beside the box and rewrites the box with the frames around it.
TEST_P(MalformedFrame, IsDroppedAndTheFramesAroundItKept) {
    const auto& c = GetParam();
    const Bytes before = encodeFrame(Frame::put("before", Value(1)), store.get());
    const Bytes after = encodeFrame(Frame::put("after", Value(2)), store.get());
    const Bytes body = fromHex(c.body);
    const Bytes file = concat({before, makeFrame(body), after});

    BinaryReader reader(body.data(), body.size(), store.get());
    const auto error = thrownBy([&] {
        (void)reader.readKey();
        if (reader.remaining() != 0) (void)reader.readValue();
    });
    ASSERT_TRUE(error);
    switch (c.type) {
        case MalformedCase::Varn:
            EXPECT_TRUE(isA<VarnError>(error));
            break;
        case MalformedCase::Range:
            EXPECT_TRUE(isA<RangeError>(error));
            break;
        case MalformedCase::Format:
            EXPECT_TRUE(isA<FormatError>(error));
            break;
    }
    if (!c.message.empty()) {
        EXPECT_EQ(messageOf(error), c.message);
    }

    std::vector<RecoveryReport> reports;
    store->setRecoveryHandler([&](const RecoveryReport& r) { reports.push_back(r); });
    auto future = openFrom(file);
    ASSERT_FALSE(future.hasError()) << messageOf(future.error());
    EXPECT_EQ(future.get()->entries(),
              (Content{{Key("after"), Value(2)}, {Key("before"), Value(1)}}));
    EXPECT_EQ(readFile(boxFile(kName)), concat({before, after}));
    EXPECT_EQ(readFile(boxFile(kName) + ".damaged"), file);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].framesRecovered, 2u);
    EXPECT_EQ(reports[0].framesLost, 1u);
    EXPECT_EQ(consoleCount(kRecovering), 0);
    closeAll();
}

INSTANTIATE_TEST_SUITE_P(Frames, MalformedFrame, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayTest, UnusualButSoundFramesAreApplied) {
    const Bytes file = concat({
        makeFrame(
            fromHex("00 01 00 00 00 01 00 00 00 00 00 00 08 40 ee ff")),  // bytes after the value
        makeFrame(fromHex("00 02 00 00 00 00")),  // the value null: not a deletion
        makeFrame(fromHex("01 00 03 01")),        // the empty text key
        makeFrame(fromHex("00 09 00 00 00")),     // deletion of an absent key
    });
    auto box = openFrom(file).get();
    EXPECT_EQ(box->entries(),
              (Content{{Key(1), Value(3)}, {Key(2), Value()}, {Key(""), Value(true)}}));
    EXPECT_EQ(box->stats().deadFrames, 0);
    EXPECT_TRUE(console.empty());
    EXPECT_EQ(readFile(boxFile(kName)), file);
}

}  // namespace

// Texts and byte buffers are made after the scan, for the live frames only, in one arena that
// lives as long as any of its values; large replays take their memory in page blocks.
class ReplayedValues : public ReplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReplayedValues, OnlyTheLastFrameOfEachKeyCountsAndValuesOutliveTheStore) {
    const int keys = GetParam();
    auto keyOf = [](int i) { return i % 2 ? Key("k" + std::to_string(i)) : Key(i); };
    auto text = [](int i, char round) {
        return std::string(40 + i % 50, round) + std::to_string(i);
    };
    // Each key's history, by i % 7; the rounds interleave the frames of all keys.
    std::vector<std::vector<Frame>> rounds(3);
    for (int i = 0; i < keys; ++i) {
        const Key k = keyOf(i);
        std::vector<Frame> history;
        switch (i % 7) {
            case 0:
                history = {Frame::put(k, Value(text(i, 'a')))};
                break;
            case 1:
                history = {Frame::put(k, Value(text(i, 'a'))), Frame::put(k, Value(text(i, 'b')))};
                break;
            case 2:
                history = {Frame::put(k, Value(text(i, 'a'))), Frame::put(k, Value(i))};
                break;
            case 3: {
                const std::string b = text(i, '\x01');
                history = {Frame::put(k, Value(2.5)),
                           Frame::put(k, Value::bytes(b.data(), b.size()))};
                break;
            }
            case 4:
                history = {Frame::put(k, Value(text(i, 'a'))), Frame::deletion(k),
                           Frame::put(k, Value(text(i, 'c')))};
                break;
            case 5:
                history = {Frame::put(k, Value(text(i, 'a'))), Frame::deletion(k)};
                break;
            default:
                history = {Frame::put(k, Value("")), Frame::put(k, Value(std::string(300, 'z')))};
        }
        for (std::size_t r = 0; r < history.size(); ++r) rounds[r].push_back(history[r]);
    }
    std::vector<Frame> frames;
    for (auto& round : rounds) frames.insert(frames.end(), round.begin(), round.end());
    const Content expected = replay(frames, frames.size());

    Content held;
    {
        auto box = openFrom(encode(frames)).get();
        ASSERT_EQ(box->entries(), expected);
        held = box->entries();
        closeAll();
    }
    store.reset();
    EXPECT_EQ(held, expected) << "values held by the application outlive the box and the store";

    // What was replayed writes and compacts like any other value.
    store = makeStore();
    auto box = waitFor(ex, store->openBox(kName));
    waitFor(ex, box->put(keyOf(0), Value("changed")));
    waitFor(ex, box->compact());
    Content changed = expected;
    for (auto& [k, v] : changed)
        if (k == keyOf(0)) v = Value("changed");
    EXPECT_EQ(box->entries(), changed);
    waitFor(ex, store->close());
    store = makeStore();
    EXPECT_EQ(waitFor(ex, store->openBox(kName))->entries(), changed);
}

// 200 000 keys hold about 19 MB of texts: enough for them to be read on a thread of their own.
INSTANTIATE_TEST_SUITE_P(Sizes, ReplayedValues, ::testing::Values(14, 60000, 200000),
                         [](const auto& info) { return std::to_string(info.param) + "_keys"; });

// A replay sorts its keys by a few bytes after what they all share and compares whole keys
// only where those tie; a compaction lists the frames it keeps by their place in the file.
// Both must give the order and the content that frame-by-frame replay gives, however the keys
// resemble one another.
struct KeyShape {
    const char* name;
    std::function<Key(int)> key;
};

void PrintTo(const KeyShape& shape, std::ostream* os) {
    *os << shape.name;
}

class ReplayOrder : public ReplayTest, public ::testing::WithParamInterface<KeyShape> {};

TEST_P(ReplayOrder, KeysComeInTheReferenceOrderAfterReplayAndCompaction) {
    constexpr int kKeys = 3000;
    std::vector<Frame> frames;
    for (int i = 0; i < kKeys; ++i) frames.push_back(Frame::put(GetParam().key(i), Value(i)));
    // A third written twice, so that a compaction has dead frames to drop.
    for (int i = 0; i < kKeys; i += 3)
        frames.push_back(Frame::put(GetParam().key(i), Value("again " + std::to_string(i))));
    std::shuffle(frames.begin(), frames.end(), std::mt19937(11));
    const Content expected = replay(frames, frames.size());

    auto box = openFrom(encode(frames)).get();
    ASSERT_EQ(box->entries(), expected);
    waitFor(ex, box->compact());
    EXPECT_EQ(box->entries(), expected);
    closeAll();
    store = makeStore();
    EXPECT_EQ(waitFor(ex, store->openBox(kName))->entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReplayOrder,
    ::testing::Values(
        // Long texts that differ only past the first eight bytes after the shared part.
        KeyShape{"long_shared_groups",
                 [](int i) {
                     return Key("recipe/" + std::to_string(i % 4) + "/ingredient/" +
                                std::to_string(i / 4));
                 }},
        // Texts that are prefixes of others, and the empty text.
        KeyShape{"prefixes",
                 [](int i) {
                     return Key(std::string(static_cast<std::size_t>(i % 40 + 1), 'a') +
                                (i < 40 ? "" : std::to_string(i)));
                 }},
        // Integer keys over the whole range, beside texts.
        KeyShape{"ints_and_texts",
                 [](int i) {
                     return i % 2 ? Key(std::int64_t{4294967295} - std::int64_t{i} * 1431655)
                                  : Key("t" + std::to_string(i));
                 }},
        // Letters from every plane: four-byte sequences sort between U+D7FF and U+E000.
        KeyShape{"non_ascii",
                 [](int i) {
                     static const char* const kLetters[] = {
                         "\xC5\x81", "\xEF\xBC\xA1", "\xF0\x9F\x8D\x8E", "\xED\x9F\xBF", "z"};
                     return Key(std::string(kLetters[i % 5]) + kLetters[(i / 5) % 5] +
                                std::to_string(i));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });
