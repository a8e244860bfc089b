// Runs the built `varn` tool as a separate process on box files that the store writes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "records/list_records.h"
#include "records/records.h"
#include "storage/builtin_adapters.h"
#include "storage/crc32.h"
#include "storage/varn.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using varn::BoxBase;
using varn::Value;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool hasLine(const std::string& text, const std::string& line) {
    const auto all = lines(text);
    return std::find(all.begin(), all.end(), line) != all.end();
}

std::uint32_t load32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Where each frame of a sound box file starts.
std::vector<std::size_t> frameOffsets(const std::string& bytes) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < bytes.size(); at += load32(bytes, at)) offsets.push_back(at);
    return offsets;
}

// A frame with a sound length and CRC around `body` (key and value bytes).
std::string craftFrame(const std::string& body) {
    std::string frame(4, '\0');
    frame += body;
    const auto length = static_cast<std::uint32_t>(frame.size() + 4);
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(length >> (8 * i));
    const std::uint32_t crc = varn::crc32(frame.data(), frame.size());
    for (int i = 0; i < 4; ++i) frame += static_cast<char>(crc >> (8 * i));
    return frame;
}

class VarnToolTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_home); }
    // A test may have taken the write permission away; the directory is removed after this.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_home, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    [[nodiscard]] std::string path(const std::string& fileName) const {
        return (m_home / fileName).string();
    }

    // Writes a box through the store, with automatic compaction off so that dead frames stay.
    void writeBox(const std::string& name, const std::function<void(BoxBase&)>& fill) {
        varn::ManualExecutor executor;
        varn::BoxStore store(executor);
        store.init(m_home.string());
        auto box = varn::waitFor(executor, store.openBox(name));
        box->setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
        fill(*box);
        executor.drain();
        varn::waitFor(executor, store.close());
    }

    // A box "abc" with three frames: 1 -> "one", 2 -> "two", "k" -> 3.
    std::string writeThreeFrames() {
        writeBox("abc", [](BoxBase& box) {
            (void)box.put(1, Value("one"));
            (void)box.put(2, Value("two"));
            (void)box.put("k", Value(3));
        });
        return path("abc.varn");
    }

    [[nodiscard]] std::vector<std::string> homeListing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_home))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ToolRun run(const std::vector<std::string>& args) {
        const std::string outPath = (m_root / "stdout").string();
        const std::string errPath = (m_root / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> all{VARN_TOOL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, VARN_TOOL_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ToolRun result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << VARN_TOOL_PATH << ": " << std::strerror(spawned);
            return result;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "the tool did not exit normally, status " << status;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.out = readBytes(outPath);
        result.err = readBytes(errPath);
        return result;
    }

    varn_test::TempDir m_dir{"varn_tool"};
    fs::path m_root = m_dir.path();
    fs::path m_home = m_root / "home";
};

// --- dump -------------------------------------------------------------------------------

TEST_F(VarnToolTest, DumpPrintsEveryValueKindInKeyOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    writeBox("kinds", [&](BoxBase& box) {
        // Written out of order, with a replaced and a removed key, to show that the dump
        // is the live content in key order.
        (void)box.put("ą", Value("last"));
        (void)box.put("apple", Value("a"));
        (void)box.put("Zebra", Value("Z"));
        (void)box.put(4294967295u, Value("max"));
        (void)box.put(15, Value(std::shared_ptr<const varn::Object>([] {
                          auto t = std::make_shared<varn::LocalDateTime>();
                          t->millisecondsSinceEpoch = 86400000;
                          return t;
                      }())));
        (void)box.put(14, Value(varn::ValueMap{{Value(1), Value("one")},
                                               {Value("b"), Value(true)},
                                               {Value(2.5), Value(varn::ValueList{})}}));
        (void)box.put(13, Value(varn::ValueList{Value(1), Value("x"), Value(),
                                                Value(varn::ValueList{Value(2.5)}),
                                                Value(varn::ValueMap{})}));
        (void)box.put(12, Value::textList({}));
        (void)box.put(11, Value::textList({"a", ""}));
        (void)box.put(10, Value::boolList({true, false}));
        (void)box.put(9, Value::doubleList({0.5, 3.0, -0.0, 1e21, std::nan(""), inf, -inf}));
        (void)box.put(8, Value::intList({1, -2, 0}));
        (void)box.put(7, Value::bytes(std::vector<std::uint8_t>{0x00, 0xab, 0xff}));
        (void)box.put(6, Value("say \"hi\"\\ \n\t\x01 zażółć 🍎"));
        (void)box.put(5, Value(false));
        (void)box.put(4, Value(true));
        (void)box.put(3, Value(2.0));
        (void)box.put(2, Value(std::int64_t{9007199254740992}));
        (void)box.put(1, Value("replaced"));
        (void)box.put(1, Value(-1));
        (void)box.put(0, Value());
        (void)box.put(99, Value("removed"));
        (void)box.deleteKey(99);
    });

    const ToolRun r = run({"dump", path("kinds.varn")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> expected = {
        R"({"key": 0, "value": null})",
        R"({"key": 1, "value": -1})",
        R"({"key": 2, "value": 9007199254740992})",
        R"({"key": 3, "value": 2.0})",
        R"({"key": 4, "value": true})",
        R"({"key": 5, "value": false})",
        R"({"key": 6, "value": "say \"hi\"\\ \n\t\u0001 zażółć 🍎"})",
        R"({"key": 7, "value": {"bytes": "00abff"}})",
        R"({"key": 8, "value": [1, -2, 0]})",
        R"({"key": 9, "value": [0.5, 3.0, -0.0, 1e+21, "NaN", "Infinity", "-Infinity"]})",
        R"({"key": 10, "value": [true, false]})",
        R"({"key": 11, "value": ["a", ""]})",
        R"({"key": 12, "value": []})",
        R"({"key": 13, "value": [1, "x", null, [2.5], {"map": []}]})",
        R"({"key": 14, "value": {"map": [[1, "one"], ["b", true], [2.5, []]]}})",
        R"({"key": 15, "value": {"DateTime": {"millisecondsSinceEpoch": 86400000}}})",
        R"({"key": 4294967295, "value": "max"})",
        R"({"key": "Zebra", "value": "Z"})",
        R"({"key": "apple", "value": "a"})",
        R"({"key": "ą", "value": "last"})",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_EQ(r.out.back(), '\n');
    // Closed cleanly: the lock file is gone.
    EXPECT_EQ(homeListing(), std::vector<std::string>{"kinds.varn"});
}

TEST_F(VarnToolTest, DumpShowsApplicationRecordsWithTheirFieldNames) {
    {
        varn::ManualExecutor executor;
        varn::BoxStore store(executor);
        pantrelo::registerRecordAdapters(store);
        store.init(m_home.string());
        auto box = varn::waitFor(executor, store.openBox("groceryLists"));
        auto list = std::make_shared<pantrelo::GroceryList>();
        list->name = "Zakupy";
        list->items.push_back(
            std::make_shared<pantrelo::ListItem>("mleko", true, 2, pantrelo::UnitType::liters));
        (void)box->add(Value(std::shared_ptr<const varn::Object>(list)));
        varn::waitFor(executor, store.close());
    }
    const ToolRun r = run({"dump", path("grocerylists.varn")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out),
              std::vector<std::string>{
                  R"({"key": 0, "value": {"GroceryList": {"name": "Zakupy", "items": [)"
                  R"({"ListItem": {"name": "mleko", "checked": true, "quantity": 2, )"
                  R"("unit": {"UnitType": {"value": "liters"}}}}]}}})"});
}

TEST_F(VarnToolTest, DumpOfAnEmptyBoxPrintsNothing) {
    writeBox("empty", [](BoxBase&) {});
    const ToolRun r = run({"dump", path("empty.varn")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(VarnToolTest, DumpCutsADamagedTailLikeTheApplication) {
    const std::string file = writeThreeFrames();
    std::string bytes = readBytes(file);
    const std::size_t third = frameOffsets(bytes)[2];
    bytes.pop_back();
    writeBytes(file, bytes);

    const ToolRun r = run({"dump", file});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{R"({"key": 1, "value": "one"})",
                                                      R"({"key": 2, "value": "two"})"}));
    EXPECT_NE(r.err.find("Recovering corrupted box."), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(file), third);
    EXPECT_EQ(homeListing(), std::vector<std::string>{"abc.varn"});
}

TEST_F(VarnToolTest, DumpRestoresALeftBehindCompactionFile) {
    const std::string file = writeThreeFrames();
    fs::rename(file, path("abc.varnc"));

    // The read-only commands do not open the box, so they point at the way out.
    const ToolRun v = run({"verify", file});
    EXPECT_EQ(v.exitCode, 1);
    EXPECT_NE(v.err.find("abc.varnc"), std::string::npos) << v.err;

    const ToolRun r = run({"dump", file});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines(r.out).size(), 3u);
    EXPECT_NE(r.err.find("Restoring compacted file."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Restoring"), std::string::npos);
    EXPECT_EQ(homeListing(), std::vector<std::string>{"abc.varn"});
}

// A sound frame that cannot be read is dropped like damage in the middle: the rest is kept,
// and so is the file as it was.
TEST_F(VarnToolTest, DumpOfAnUnparsableFrameKeepsTheRestAndACopy) {
    const std::string file = writeThreeFrames();
    const std::string sound = readBytes(file);
    const std::string bytes = sound + craftFrame(std::string("\x02\x00\x00\x00\x00", 5));
    writeBytes(file, bytes);

    const ToolRun r = run({"dump", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 3u);
    EXPECT_NE(r.err.find("Recovered damaged box 'abc': kept 3 of 4 frames"), std::string::npos)
        << r.err;
    EXPECT_EQ(readBytes(file), sound);
    EXPECT_EQ(readBytes(file + ".damaged"), bytes);
    EXPECT_EQ(homeListing(), (std::vector<std::string>{"abc.varn", "abc.varn.damaged"}));
}

// The changed byte of the second frame costs that frame only; dump, compact and verify agree,
// and neither command that opens the box cuts anything without keeping the copy.
TEST_F(VarnToolTest, DamageInTheMiddleIsNamedAndMendedWithACopy) {
    const std::string file = writeThreeFrames();
    std::string bytes = readBytes(file);
    const auto offsets = frameOffsets(bytes);
    bytes[offsets[1] + 8] ^= 0x20;
    const std::string kept = bytes.substr(0, offsets[1]) + bytes.substr(offsets[2]);

    writeBytes(file, bytes);
    const ToolRun v = run({"verify", file});
    EXPECT_EQ(v.exitCode, 1);
    EXPECT_TRUE(hasLine(v.out,
                        "result: damaged in the middle (sound frames follow the damage); "
                        "opening the box keeps 2 of 3 frames, drops " +
                            std::to_string(offsets[2] - offsets[1]) +
                            " bytes and keeps the file as it is in " + file +
                            ".damaged (numbered when that exists)"))
        << v.out;
    EXPECT_EQ(readBytes(file), bytes);

    for (const char* command : {"dump", "compact"}) {
        SCOPED_TRACE(command);
        writeBytes(file, bytes);
        fs::remove(file + ".damaged");
        const ToolRun r = run({command, file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("Recovered damaged box 'abc': kept 2 of 3 frames"), std::string::npos)
            << r.err;
        EXPECT_EQ(readBytes(file + ".damaged"), bytes);
        EXPECT_EQ(readBytes(file), kept);
        if (std::string(command) == "dump")
            EXPECT_EQ(lines(r.out), (std::vector<std::string>{R"({"key": 1, "value": "one"})",
                                                              R"({"key": "k", "value": 3})"}));
    }
}

TEST_F(VarnToolTest, DumpFailsWhileAnotherProcessHoldsTheBox) {
    const std::string file = writeThreeFrames();
    const int fd = ::open(path("abc.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const ToolRun r = run({"dump", file});
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Pantrelo running"), std::string::npos) << r.err;
}

// --- verify and stat --------------------------------------------------------------------

struct Damage {
    const char* name;
    // Changes the sound three-frame file; returns the offset of the first bad frame, or
    // npos if the file stays sound.
    std::function<std::size_t(std::string&)> apply;
    std::uint64_t frames;  // sound frames before the bad one
    const char* reason;    // part of the reported cause
};

TEST_F(VarnToolTest, VerifyFindsTheFirstBadFrameAndStatReportsIt) {
    const auto npos = std::string::npos;
    const Damage cases[] = {
        {"sound", [](std::string&) { return std::string::npos; }, 3, ""},
        {"last byte missing",
         [](std::string& b) {
             const std::size_t third = frameOffsets(b)[2];
             b.pop_back();
             return third;
         },
         2, "frame runs past the end of the file"},
        {"byte changed in the second frame",
         [](std::string& b) {
             const std::size_t second = frameOffsets(b)[1];
             b[second + 8] ^= 0x20;
             return second;
         },
         1, "CRC mismatch"},
        {"length field of 7",
         [](std::string& b) {
             const std::size_t end = b.size();
             b += std::string("\x07\x00\x00\x00\x00\x00\x00\x00", 8) +
                  craftFrame(std::string("\x00\x09\x00\x00\x00\x00", 6));
             return end;
         },
         3, "frame length below 8"},
        {"two stray bytes",
         [](std::string& b) {
             const std::size_t end = b.size();
             b += "\x01\x02";
             return end;
         },
         3, "fewer than 4 bytes"},
        {"unknown key type",
         [](std::string& b) {
             const std::size_t end = b.size();
             b += craftFrame(std::string("\x02\x00\x00\x00\x00", 5));
             return end;
         },
         3, "VarnError: Unsupported key type. Frame might be corrupted."},
        {"record without a codec",
         [](std::string& b) {
             const std::size_t end = b.size();
             b += craftFrame(std::string("\x00\x05\x00\x00\x00\x28", 6));
             return end;
         },
         3, "VarnError: Cannot read, unknown typeId: 40. Did you forget to register an adapter?"},
        {"text longer than its frame",
         [](std::string& b) {
             const std::size_t end = b.size();
             b += craftFrame(std::string("\x00\x05\x00\x00\x00\x04\xff\x00\x00\x00", 10));
             return end;
         },
         3, "Not enough bytes available."},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeThreeFrames();
        std::string bytes = readBytes(file);
        const std::size_t bad = c.apply(bytes);
        writeBytes(file, bytes);
        // Any write, even of the same bytes, would move the modification time from here.
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
        const auto listing = homeListing();

        const ToolRun v = run({"verify", file});
        const ToolRun s = run({"stat", file});
        EXPECT_EQ(v.exitCode, bad == npos ? 0 : 1);
        EXPECT_EQ(s.exitCode, 0);
        EXPECT_EQ(v.err, "");
        for (const ToolRun* r : {&v, &s}) {
            EXPECT_TRUE(hasLine(r->out, "size: " + std::to_string(bytes.size()) + " bytes"))
                << r->out;
            EXPECT_TRUE(hasLine(r->out, "frames: " + std::to_string(c.frames))) << r->out;
            const std::string badLine =
                "first bad frame: offset " + std::to_string(bad) + ", " + c.reason;
            if (bad == npos)
                EXPECT_EQ(r->out.find("first bad frame"), npos) << r->out;
            else
                EXPECT_NE(r->out.find(badLine), npos) << r->out;
        }
        if (bad == npos)
            EXPECT_TRUE(hasLine(v.out, "result: sound")) << v.out;
        else
            EXPECT_EQ(v.out.find("result: sound"), npos) << v.out;

        // Read only: same bytes, same modification time, no lock or other file made.
        EXPECT_EQ(readBytes(file), bytes);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, past[1].tv_sec);
        EXPECT_EQ(info.st_mtim.tv_nsec, 0);
        EXPECT_EQ(homeListing(), listing);
        fs::remove(file);
    }
}

TEST_F(VarnToolTest, VerifyOfADamagedTailTellsWhatOpeningWouldCut) {
    const std::string file = writeThreeFrames();
    std::string bytes = readBytes(file);
    const std::size_t third = frameOffsets(bytes)[2];
    bytes.resize(bytes.size() - 3);
    writeBytes(file, bytes);
    const ToolRun r = run({"verify", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(hasLine(r.out, "live entries: 2")) << r.out;
    EXPECT_TRUE(hasLine(r.out,
                        "result: damaged (torn tail: no sound frame follows the damage); "
                        "opening the box cuts the file to " +
                            std::to_string(third) + " bytes, dropping " +
                            std::to_string(bytes.size() - third)))
        << r.out;
}

// Zeros after the last frame are the space an open box reserves; zeros after a damaged frame
// are damage all the same.
TEST_F(VarnToolTest, VerifyTellsReservedSpaceFromDamage) {
    const std::string file = writeThreeFrames();
    const std::string sound = readBytes(file);
    writeBytes(file, sound + std::string(4096, '\0'));
    ToolRun r = run({"verify", file});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(hasLine(r.out, "live entries: 3")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "first bad frame: offset " + std::to_string(sound.size()) +
                                   ", only zero bytes from here on"))
        << r.out;
    EXPECT_NE(r.out.find("result: sound, with space reserved at the end"), std::string::npos)
        << r.out;

    std::string torn = sound;
    torn.resize(torn.size() - 3);
    writeBytes(file, torn + std::string(4096, '\0'));
    r = run({"verify", file});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("result: damaged"), std::string::npos) << r.out;
}

TEST_F(VarnToolTest, StatCountsFramesAndAnswersTheCompactionCheck) {
    const struct {
        int live;
        int dead;
        bool due;
    } cases[] = {
        {8, 0, false},    {400, 60, false},  // not more than 60 dead frames
        {400, 61, true},                     // 61/400 is above 15 %
        {407, 61, false},                    // 61/407 is just below
        {0, 61, true},                       // any dead frames against no live entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.live) + " live, " + std::to_string(c.dead) + " dead");
        int frames = 0;
        writeBox("counts", [&](BoxBase& box) {
            for (int k = 0; k < c.live; ++k, ++frames) (void)box.put(k, Value(k));
            if (c.live > 0) {
                for (int i = 0; i < c.dead; ++i, ++frames) (void)box.put(0, Value(i));
            } else {
                // Replacements and a removal both leave a dead frame.
                for (int i = 0; i < c.dead; ++i, ++frames) (void)box.put("x", Value(i));
                (void)box.deleteKey("x");
                ++frames;
            }
        });
        const std::string file = path("counts.varn");
        const ToolRun r = run({"stat", file});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                                    "size: " + std::to_string(fs::file_size(file)) + " bytes",
                                    "frames: " + std::to_string(frames),
                                    "live entries: " + std::to_string(c.live),
                                    "dead frames: " + std::to_string(c.dead),
                                    std::string("compaction due: ") + (c.due ? "yes" : "no"),
                                }));
        fs::remove(file);
    }
}

// --- compact ----------------------------------------------------------------------------

TEST_F(VarnToolTest, CompactShrinksTheFileAndKeepsItsContent) {
    writeBox("shop", [](BoxBase& box) {
        for (int k = 0; k < 50; ++k) (void)box.put(k, Value("item " + std::to_string(k)));
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < 30; ++k) (void)box.put(k, Value("new " + std::to_string(k)));
        for (int k = 40; k < 45; ++k) (void)box.deleteKey(k);
    });
    const std::string file = path("shop.varn");
    const auto before = fs::file_size(file);
    const ToolRun dumpBefore = run({"dump", file});
    ASSERT_EQ(dumpBefore.exitCode, 0);
    ASSERT_EQ(lines(dumpBefore.out).size(), 45u);

    const ToolRun r = run({"compact", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto after = fs::file_size(file);
    EXPECT_LT(after, before);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                                "size before: " + std::to_string(before) + " bytes",
                                "size after: " + std::to_string(after) + " bytes",
                                "live entries: 45",
                                "dead frames dropped: 65",
                            }));
    EXPECT_EQ(run({"dump", file}).out, dumpBefore.out);
    const ToolRun v = run({"verify", file});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(hasLine(v.out, "frames: 45")) << v.out;
    EXPECT_TRUE(hasLine(v.out, "dead frames: 0")) << v.out;
    EXPECT_EQ(homeListing(), std::vector<std::string>{"shop.varn"});
}

// --- usage and file errors --------------------------------------------------------------

TEST_F(VarnToolTest, UsageErrorsExitTwoAndHelpExitsZero) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* text;  // expected on stdout for exit 0, on stderr otherwise
    } cases[] = {
        {{}, 2, "no command given"},
        {{"--help"}, 0, "Usage: varn COMMAND FILE.varn"},
        {{"-h"}, 0, "Usage: varn COMMAND FILE.varn"},
        {{"stat", "--help"}, 0, "Usage: varn COMMAND FILE.varn"},
        {{"frob", "x.varn"}, 2, "unknown command 'frob'"},
        {{"dump"}, 2, "dump takes exactly one FILE.varn"},
        {{"verify", "a.varn", "b.varn"}, 2, "verify takes exactly one FILE.varn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const std::string& shown = c.exitCode == 0 ? r.out : r.err;
        const std::string& other = c.exitCode == 0 ? r.err : r.out;
        EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
        EXPECT_EQ(other, "");
    }
}

TEST_F(VarnToolTest, UnusableFilesAreClearErrors) {
    writeThreeFrames();
    fs::copy_file(path("abc.varn"), path("notes.txt"));
    fs::copy_file(path("abc.varn"), path("Mixed.varn"));
    fs::create_directory(path("folder.varn"));
    const auto listing = homeListing();

    const struct {
        std::string command;
        std::string file;
        const char* message;
    } cases[] = {
        {"dump", path("missing.varn"), "missing.varn: No such file or directory"},
        {"compact", path("missing.varn"), "missing.varn: No such file or directory"},
        {"verify", path("missing.varn"), "missing.varn: No such file or directory"},
        {"stat", path("folder.varn"), "folder.varn: is a directory"},
        {"dump", path("folder.varn"), "folder.varn: is a directory"},
        {"verify", path("notes.txt"), "notes.txt: not a box file"},
        {"dump", path(".varn"), "not a box file"},
        {"dump", path("Mixed.varn"), "the store would open mixed.varn instead"},
        {"compact", path("Mixed.varn"), "the store would open mixed.varn instead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.file);
        const ToolRun r = run({c.command, c.file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Nothing made on the way: no empty box file, no lock file.
        EXPECT_EQ(homeListing(), listing);
    }
}

TEST_F(VarnToolTest, UnreadableFileIsAClearError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string file = writeThreeFrames();
    fs::permissions(file, fs::perms::none);
    for (const char* command : {"dump", "verify", "stat", "compact"}) {
        SCOPED_TRACE(command);
        const ToolRun r = run({command, file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    }
}

}  // namespace
