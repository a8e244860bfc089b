// Damage in the middle of a box file costs only the damaged bytes: the frames after it are
// applied, the file as it was is kept beside the box, the box is rewritten sound and the
// owner gets one report. A torn tail is still cut, without a copy.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "storage/internal/recovery.h"
#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

Bytes rawFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int kFrames = 10;
const std::string kRecovering = "Recovering corrupted box.";

// A damaged file made from ten sound frames (key i, a text of its own), and what it must
// give: the original frames that survive and the report.
struct DamageCase {
    const char* name;
    // Changes the file; `starts` holds where each original frame starts, and its end.
    std::function<Bytes(Bytes, const std::vector<std::size_t>&)> damage;
    std::set<int> lost;  // original frames that do not survive
    DamageKind kind;
    std::uint64_t framesLost;  // as the report counts them
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes flip(Bytes b, std::size_t at, std::uint8_t mask = 0x5a) {
    b.at(at) ^= mask;
    return b;
}

// A frame whose length and CRC are right but whose value has an unknown type id.
Bytes unreadableFrame(std::uint32_t key) {
    Bytes body = concat({Bytes{0}, le32(key), Bytes{0xc8, 1, 2, 3}});
    return makeFrame(body);
}

std::vector<DamageCase> damageCases() {
    using S = const std::vector<std::size_t>&;
    return {
        {"byte_in_the_third_frame",
         [](Bytes b, S s) { return flip(b, s[2] + 9); },
         {2},
         DamageKind::Middle,
         1},
        {"length_of_the_third_frame_zero",
         [](Bytes b, S s) {
             std::fill(b.begin() + static_cast<long>(s[2]), b.begin() + static_cast<long>(s[2]) + 4,
                       0);
             return b;
         },
         {2},
         DamageKind::Middle,
         1},
        {"length_of_the_third_frame_past_the_end",
         [](Bytes b, S s) {
             const Bytes field = le32(0xFFFFFFF0u);
             std::copy(field.begin(), field.end(), b.begin() + static_cast<long>(s[2]));
             return b;
         },
         {2},
         DamageKind::Middle,
         1},
        {"crc_of_the_first_frame",
         [](Bytes b, S s) { return flip(b, s[1] - 1); },
         {0},
         DamageKind::Middle,
         1},
        {"two_frames_in_a_row",
         [](Bytes b, S s) { return flip(flip(b, s[3] + 7), s[4] + 7); },
         {3, 4},
         DamageKind::Middle,
         2},
        {"two_stretches",
         [](Bytes b, S s) { return flip(flip(b, s[1] + 6), s[6] + 10); },
         {1, 6},
         DamageKind::Middle,
         2},
        {"garbage_between_frames",
         [](Bytes b, S s) {
             const Bytes junk{0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4, 5, 6, 7, 8, 9};
             b.insert(b.begin() + static_cast<long>(s[5]), junk.begin(), junk.end());
             return b;
         },
         {},
         DamageKind::Middle,
         1},
        {"unreadable_value_in_the_middle",
         [](Bytes b, S s) {
             const Bytes bad = unreadableFrame(3);
             b.erase(b.begin() + static_cast<long>(s[3]), b.begin() + static_cast<long>(s[4]));
             b.insert(b.begin() + static_cast<long>(s[3]), bad.begin(), bad.end());
             return b;
         },
         {3},
         DamageKind::Middle,
         1},
        {"unreadable_value_at_the_end",
         [](Bytes b, S) {
             return concat({b, unreadableFrame(77)});
         },
         {},
         DamageKind::Middle,
         1},
        {"byte_in_the_last_frame",
         [](Bytes b, S s) { return flip(b, s[9] + 8); },
         {9},
         DamageKind::TornTail,
         0},
        {"last_frame_cut",
         [](Bytes b, S s) {
             b.resize(s[9] + 5);
             return b;
         },
         {9},
         DamageKind::TornTail,
         0},
    };
}

class BoxRecovery : public StoreTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    BoxRecovery() {
        useStoreWithoutFlushing();
        watchReports();
    }
    void watchReports() {
        store->setRecoveryHandler([this](const RecoveryReport& r) { reports.push_back(r); });
    }

    std::vector<Frame> frames() const {
        std::vector<Frame> out;
        for (int i = 0; i < kFrames; ++i)
            out.push_back(Frame::put(i, Value("lista " + std::to_string(i) + std::string(i, '*'))));
        return out;
    }
    // The sound file, with the start of every frame and the end of the last in `starts`.
    Bytes soundFile(std::vector<std::size_t>& starts) const {
        Bytes file;
        starts.clear();
        for (const Frame& f : frames()) {
            starts.push_back(file.size());
            const Bytes b = encodeFrame(f, store.get());
            file.insert(file.end(), b.begin(), b.end());
        }
        starts.push_back(file.size());
        return file;
    }
    Bytes framesOf(const std::set<int>& lost) const {
        Bytes out;
        for (const Frame& f : frames())
            if (!lost.count(static_cast<int>(f.key.asInt()))) {
                const Bytes b = encodeFrame(f, store.get());
                out.insert(out.end(), b.begin(), b.end());
            }
        return out;
    }
    std::vector<std::pair<Key, Value>> contentOf(const std::set<int>& lost) const {
        std::vector<std::pair<Key, Value>> out;
        for (const Frame& f : frames())
            if (!lost.count(static_cast<int>(f.key.asInt()))) out.emplace_back(f.key, f.value);
        return out;
    }
    std::string copyPath(const std::string& suffix = "") const {
        return boxFile("lists") + ".damaged" + suffix;
    }

    std::vector<RecoveryReport> reports;
};

TEST_P(BoxRecovery, KeepsEverySoundFrameAndTheDamagedFile) {
    const DamageCase& c = GetParam();
    std::vector<std::size_t> starts;
    const Bytes damaged = c.damage(soundFile(starts), starts);
    writeFile(boxFile("lists"), damaged);

    auto box = open("lists");
    EXPECT_EQ(box->entries(), contentOf(c.lost));
    if (c.kind == DamageKind::TornTail) {
        EXPECT_EQ(console, std::vector<std::string>{kRecovering});
        EXPECT_TRUE(reports.empty());
        EXPECT_FALSE(std::filesystem::exists(copyPath()));
        EXPECT_EQ(readFile(boxFile("lists")),
                  Bytes(damaged.begin(), damaged.begin() + static_cast<long>(starts[9])));
        EXPECT_FALSE(box->recovery().has_value());
    } else {
        const std::uint64_t recovered = kFrames - c.lost.size();
        ASSERT_EQ(reports.size(), 1u);
        const RecoveryReport& r = reports[0];
        EXPECT_EQ(r.box, "lists");
        EXPECT_EQ(r.framesRecovered, recovered);
        EXPECT_EQ(r.framesLost, c.framesLost);
        EXPECT_EQ(r.damagedCopy, copyPath());
        EXPECT_EQ(rawFile(copyPath()), damaged) << "the copy is the file as it was";
        EXPECT_EQ(rawFile(boxFile("lists")), framesOf(c.lost)) << "the box is rewritten sound";
        ASSERT_EQ(console.size(), 1u);
        EXPECT_EQ(console[0], "Recovered damaged box 'lists': kept " + std::to_string(recovered) +
                                  " of " + std::to_string(recovered + c.framesLost) +
                                  " frames, dropped " + std::to_string(r.bytesDropped) +
                                  " damaged bytes; the original file is kept as " + copyPath());
        EXPECT_EQ(damaged.size() - framesOf(c.lost).size(), r.bytesDropped);
        ASSERT_TRUE(box->recovery().has_value());
        EXPECT_EQ(box->recovery()->damagedCopy, copyPath());
    }
    EXPECT_EQ(box->writeOffset(), static_cast<std::int64_t>(readFile(boxFile("lists")).size()));

    // The mended box takes writes, and opens again without a word.
    waitFor(ex, box->put(100, Value("nowa")));
    auto expected = contentOf(c.lost);
    expected.emplace_back(Key(100), Value("nowa"));
    console.clear();
    reports.clear();
    box = reopen("lists");
    EXPECT_EQ(box->entries(), expected);
    EXPECT_TRUE(console.empty());
    EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Damage, BoxRecovery, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class BoxRecoveryCopies : public BoxRecovery {};

TEST_F(BoxRecoveryCopies, AnEarlierCopyIsNeverOverwritten) {
    std::vector<std::size_t> starts;
    const Bytes sound = soundFile(starts);
    std::vector<Bytes> damaged;
    for (int round = 0; round < 3; ++round) {
        damaged.push_back(flip(sound, starts[2 + round] + 6));
        writeFile(boxFile("lists"), damaged.back());
        reports.clear();
        auto box = reopen("lists");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].damagedCopy, copyPath(round == 0 ? "" : "." + std::to_string(round)));
    }
    EXPECT_EQ(rawFile(copyPath()), damaged[0]);
    EXPECT_EQ(rawFile(copyPath(".1")), damaged[1]);
    EXPECT_EQ(rawFile(copyPath(".2")), damaged[2]);
}

// Without its copy nothing is rewritten: the open fails and the file stays as it was.
TEST_F(BoxRecoveryCopies, AFailedCopyLeavesTheFileAsItWas) {
    auto env = std::make_shared<FaultEnv>();
    env->failAlways(FsOp::Write, ".damaged");
    store = makeStore(env);
    std::vector<std::size_t> starts;
    const Bytes sound = soundFile(starts);
    const Bytes damaged = flip(sound, starts[4] + 6);
    writeFile(boxFile("lists"), damaged);
    auto opening = store->openBox("lists");
    ex.drain();
    ASSERT_TRUE(opening.hasError());
    EXPECT_TRUE(isA<IoError>(opening.error()));
    EXPECT_EQ(rawFile(boxFile("lists")), damaged);
    EXPECT_FALSE(store->isBoxOpen("lists"));
}

// A stretch of damage is searched byte by byte for the next sound frame, never reading a
// length past the file's end: a large file of noise is surveyed in one pass.
TEST(BoxSurvey, NoiseBetweenTwoFramesIsOneStretch) {
    const TempDir dir("varn_survey");
    Bytes noise(1 << 20);
    std::uint32_t x = 12345;
    for (auto& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    const Bytes first = encodeFrame(Frame::put(1, Value("a")));
    const Bytes last = encodeFrame(Frame::put(2, Value("b")));
    const std::string path = dir.file("noise.varn");
    writeFile(path, concat({first, noise, last}));
    auto env = defaultEnv();
    auto file = env->openFile(path, OpenMode::Read);
    const Survey s = surveyBoxFile(*file, file->size(), nullptr);
    EXPECT_EQ(s.kind, DamageKind::Middle);
    EXPECT_EQ(s.framesRecovered, 2u);
    EXPECT_EQ(s.framesLost, 1u);
    EXPECT_EQ(s.bytesDropped, noise.size());
    EXPECT_EQ(s.firstDamage, first.size());
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[1].offset, static_cast<std::int64_t>(first.size() + noise.size()));
}

}  // namespace
