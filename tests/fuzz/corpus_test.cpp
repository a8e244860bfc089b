// Replays every checked-in seed and every input the fuzzer once failed on, in the normal
// build, so that the checks run on every test run and not only under the fuzzer.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "replay_entry.h"
#include "storage/crc32.h"
#include "storage/varn.h"
#include "support/temp_dir.h"

namespace varn::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, EverySeedReplaysCleanly) {
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(VARN_FUZZ_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = readAll(entry.path());
        EXPECT_EQ(replayBoxFile(bytes.data(), bytes.size()), "") << entry.path().filename();
        ++files;
    }
    EXPECT_GE(files, 30u) << "the corpus is missing";
}

// Each level of nesting costs five bytes of file, so a file of a few hundred kilobytes can
// ask for a hundred thousand levels.
TEST(FuzzCorpus, DeeplyNestedValueDoesNotExhaustTheStack) {
    constexpr int kDepth = 200000;
    std::vector<std::uint8_t> body{0, 1, 0, 0, 0};  // integer key 1
    for (int i = 0; i < kDepth; ++i) body.insert(body.end(), {10, 1, 0, 0, 0});
    body.push_back(0);
    std::vector<std::uint8_t> file;
    const auto length = static_cast<std::uint32_t>(body.size() + 8);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), 4, 0);  // CRC, filled in below
    const std::uint32_t crc = crc32(file.data(), file.size() - 4);
    for (int i = 0; i < 4; ++i)
        file[file.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    EXPECT_EQ(replayBoxFile(file.data(), file.size()), "");
}

// A value nested deeper than the reader accepts must not reach the file, where it would
// make the whole box fail to open; its write fails and is undone like any other.
TEST(FuzzCorpus, ValueNestedTooDeeplyIsNotWritten) {
    const varn_test::TempDir dir("varn_nesting");
    Value nested = Value(1);
    for (int i = 0; i < 5000; ++i) nested = Value(ValueList{nested});
    {
        ManualExecutor ex;
        BoxStore store(ex);
        store.init(dir.str());
        auto box = waitFor(ex, store.openBox("deep"));
        waitFor(ex, box->put("kept", 1));
        auto deep = box->put("deep", nested);
        ex.drain();
        EXPECT_TRUE(deep.hasError());
        EXPECT_FALSE(box->containsKey("deep"));
        waitFor(ex, store.close());
    }
    {
        ManualExecutor ex;
        BoxStore store(ex);
        store.init(dir.str());
        auto opening = store.openBox("deep");
        ex.drain();
        ASSERT_FALSE(opening.hasError()) << "the box no longer opens";
        EXPECT_EQ(opening.get()->length(), 1u);
        waitFor(ex, store.close());
    }
}

}  // namespace
}  // namespace varn::fuzz
