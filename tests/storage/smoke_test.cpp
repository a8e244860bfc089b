/*
 * Runs the store end to end on real files: exact bytes on disk after a put and a delete, the lock
 * file's life, and a reopen after close. Each waitFor drives the executor until that step is done,
 * so the files are read only after the write.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "varn.h"
using namespace varn;
static std::string hex(const std::string& path) {
    std::ifstream f(path, std::ios::binary); std::string s((std::istreambuf_iterator<char>(f)), {});
    std::string out; char b[4]; for (unsigned char c : s) { snprintf(b, 4, "%02x ", c); out += b; } return out;
}
TEST(Smoke, Examples) {
    auto dir = std::filesystem::temp_directory_path() / "varn_smoke";
    std::filesystem::remove_all(dir);
    ManualExecutor ex; VarnImpl store(ex); store.init(dir.string());
    auto box = waitFor(ex, store.openBox("lastOpenedList"));
    waitFor(ex, box->put("index", Value(2)));
    EXPECT_EQ(hex((dir / "lastopenedlist.varn").string()), "18 00 00 00 01 05 69 6e 64 65 78 01 00 00 00 00 00 00 00 40 35 92 57 b7 ");
    auto b2 = waitFor(ex, store.openBox("x"));
    waitFor(ex, b2->put(3, Value(1)));
    waitFor(ex, b2->deleteKey(3));
    auto h = hex((dir / "x.varn").string());
    // hex prints three characters per byte, so 13*3 = 39 characters are the file's last 13 bytes.
    EXPECT_EQ(h.substr(h.size() - 13*3), "0d 00 00 00 00 03 00 00 00 17 5c f3 05 ");
    EXPECT_TRUE(std::filesystem::exists(dir / "x.lock"));
    waitFor(ex, store.close());
    EXPECT_FALSE(std::filesystem::exists(dir / "x.lock"));
    // The other capitalisation must reach the same lastopenedlist.varn.
    auto b3 = waitFor(ex, store.openBox("LastOpenedList"));
    EXPECT_EQ(b3->get("index")->asInt(), 2);
    for (int i = 0; i < 500; ++i) (void)b3->put("index", Value(i));
    ex.drain();
    EXPECT_EQ(b3->get("index")->asInt(), 499);
    waitFor(ex, store.close());
    // 500 puts at 24 bytes each would append 12000 bytes; staying under 2400 shows the file was
    // compacted.
    EXPECT_LT(std::filesystem::file_size(dir / "lastopenedlist.varn"), 24u * 100);
}
