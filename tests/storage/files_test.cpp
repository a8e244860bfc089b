// Where a box's files live, how a left-behind compaction file is resolved, and the lock.
#include <set>

#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

namespace fs = std::filesystem;

// Each test lays out or inspects real files in a temporary directory, opens a box through the
// fixture's store, and checks both the directory and what the box returns. The first tests plant
// log and compaction files by hand before opening, because the choice between them is made at
// open. Later ones check how box names and the home directory turn into paths. The last two follow
// the lock file through open, close and a competing store.
class FilesTest : public StoreTest {
protected:
    // One put frame is a complete log by itself: there is no file header, so these bytes can be
    // planted under either extension.
    Bytes oneEntryFile(const Key& key, const Value& value) {
        return encodeFrame(Frame::put(key, value), store.get());
    }
};

TEST_F(FilesTest, BothLogAndCompactionFile_CompactionFileIsDeleted) {
    // The same key with different values in the two files shows which one was read.
    const Bytes log = oneEntryFile("k", Value("from log"));
    writeFile(dir.file("x.varn"), log);
    writeFile(dir.file("x.varnc"), oneEntryFile("k", Value("from compaction")));
    auto box = open("x");
    EXPECT_FALSE(fs::exists(dir.file("x.varnc")));
    // The surviving log must be byte for byte what was planted, so opening may not rewrite it.
    EXPECT_EQ(readFile(dir.file("x.varn")), log);
    EXPECT_EQ(box->get("k"), Value("from log"));
    EXPECT_TRUE(console.empty());
}

TEST_F(FilesTest, OnlyCompactionFile_BecomesTheLog) {
    const Bytes compacted = oneEntryFile("k", Value("compacted"));
    writeFile(dir.file("x.varnc"), compacted);
    auto box = open("x");
    EXPECT_FALSE(fs::exists(dir.file("x.varnc")));
    // The compaction file's bytes move over unchanged. Only this path reports to the console.
    EXPECT_EQ(readFile(dir.file("x.varn")), compacted);
    EXPECT_EQ(box->get("k"), Value("compacted"));
    EXPECT_EQ(console, std::vector<std::string>{"Restoring compacted file."});
}

TEST_F(FilesTest, NeitherFile_AnEmptyLogIsCreated) {
    auto box = open("x");
    EXPECT_TRUE(fs::exists(dir.file("x.varn")));
    EXPECT_EQ(fs::file_size(dir.file("x.varn")), 0u);
    EXPECT_FALSE(fs::exists(dir.file("x.varnc")));
    EXPECT_EQ(box->length(), 0u);
    EXPECT_TRUE(console.empty());
}

TEST_F(FilesTest, NamesAreLowerCasedForFilesAndLookups) {
    auto lists = open("groceryLists");
    waitFor(ex, lists->put(0, Value("milk")));
    EXPECT_EQ(lists->name(), "grocerylists");
    // The names as listed: a case-insensitive file system would find any spelling.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"grocerylists.lock", "grocerylists.varn"}));
    EXPECT_TRUE(store->isBoxOpen("GROCERYLISTS"));
    EXPECT_EQ(store->box("GroceryLists"), lists);
    EXPECT_GT(fs::file_size(dir.file("grocerylists.varn")), 0u);

    // Closing first makes the next open load the value from disk instead of finding the box
    // already open.
    waitFor(ex, store->close());
    auto again = open("GroceryLists");
    EXPECT_EQ(again->get(0), Value("milk"));
    EXPECT_EQ(again->boxFilePath(), dir.file("grocerylists.varn"));
}

TEST_F(FilesTest, HomeDirectoryIsCreatedWithItsParents) {
    const fs::path home = dir.path() / "a" / "b" / "c";
    store->init(home.string());
    auto box = open("deep");
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_EQ(box->boxFilePath(), (home / "deep.varn").string());
    EXPECT_TRUE(fs::exists(home / "deep.varn"));
}

TEST_F(FilesTest, TrailingSeparatorOfHomeIsDropped) {
    // The platform's own separator is used, so the expected path in the last check holds on
    // Windows too.
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    store->init(dir.path().string() + separator);
    EXPECT_EQ(store->homeDirectory(), dir.path().string());
    auto box = open("x");
    EXPECT_EQ(box->boxFilePath(), dir.path().string() + separator + "x.varn");
}

TEST_F(FilesTest, LockFileExistsWhileOpenAndIsDeletedAtClose) {
    auto a = open("a");
    auto b = open("b");
    EXPECT_TRUE(fs::exists(dir.file("a.lock")));
    EXPECT_TRUE(fs::exists(dir.file("b.lock")));
    // Locks are per box: closing one releases its lock file and leaves the other's alone, while
    // the data file stays.
    waitFor(ex, a->close());
    EXPECT_FALSE(fs::exists(dir.file("a.lock")));
    EXPECT_TRUE(fs::exists(dir.file("b.lock")));
    waitFor(ex, store->close());
    EXPECT_FALSE(fs::exists(dir.file("b.lock")));
    EXPECT_TRUE(fs::exists(dir.file("a.varn")));
}

TEST_F(FilesTest, SecondHolderOfTheLockCannotOpenTheBox) {
    auto box = open("shared");
    waitFor(ex, box->put("k", Value(1)));

    auto other = makeStore();
    auto attempt = other->openBox("shared");
    // Runs the queued work so that the attempt has settled before its error is read.
    ex.drain();
    ASSERT_TRUE(attempt.hasError());
    EXPECT_TRUE(isA<IoError>(attempt.error())) << messageOf(attempt.error());
    EXPECT_FALSE(other->isBoxOpen("shared"));

    // The first holder keeps its lock and its box.
    EXPECT_TRUE(fs::exists(dir.file("shared.lock")));
    waitFor(ex, box->put("k", Value(2)));
    // A refused attempt must not have disturbed the holder's lock, so a second try fails as well.
    auto again = other->openBox("shared");
    ex.drain();
    EXPECT_TRUE(again.hasError());

    waitFor(ex, store->close());
    // Once the holder has closed, the same store gets in and reads the last value written, 2.
    auto reopened = waitFor(ex, other->openBox("shared"));
    EXPECT_EQ(reopened->get("k"), Value(2));
    waitFor(ex, other->close());
}

}  // namespace
