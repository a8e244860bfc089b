// The word-form cache's file: used only when whole and made from the same dictionary files,
// ignored otherwise, and written whole or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "products/word_forms.h"
#include "support/temp_dir.h"

using namespace pantrelo::products;
namespace fs = std::filesystem;

namespace {

// Two calls run against each other here: one writes a cache file for a dictionary identity and a
// set of word answers, the other reads it back for an identity given by the caller. The main test
// writes a good file, damages it or changes the identity, and looks at whether the reader still
// returns the answers. The helpers below do the damage, and one of them renews the closing hash so
// that a change gets past the hash check to the check behind it. Further tests cover repeatable
// output, failed writes and how an identity is taken from real files.
const DictionaryIdentity kDictionary{{"/usr/share/hunspell/pl_PL.aff", 240188, 1700000000123},
                                     {"/usr/share/hunspell/pl_PL.dic", 44617062, 1700000000456}};

// The entries differ in shape: one stem, two stems, none at all, and letters outside ASCII in both
// word and stem. The empty list for "śrubki" must survive the round trip as an entry, not vanish
// as a missing word.
const StemAnswers kAnswers = {
    {"jajek", {"jajko"}}, {"sera", {"ser", "serum"}}, {"śrubki", {}}, {"żółtego", {"żółty"}}};

// Binary mode keeps each byte as stored, which the comparison of two files relies on. A file that
// cannot be opened gives an empty string, not an error.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and callers
// can read the file at once. It makes no folders and reports no failure.
void setContent(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The last line again, sealing `content` as the writer does: a file altered this way is
// whole, so only what was changed can make the reader refuse it.
std::string resealed(std::string content) {
    // The search starts one character before the closing newline, so it finds the newline that
    // ends the line before the seal. For "a\nend x\n" (8 characters) it starts at index 6 and
    // finds index 1; two characters are then kept, "a\n", and only those are hashed.
    const auto seal = content.rfind('\n', content.size() - 2);
    content.resize(seal + 1);
    std::uint64_t hash = 14695981039346656037ull;
    // Bytes must be read as unsigned: the Polish letters have bytes above 127, and a negative char
    // would be widened with its high bits set and spoil the hash.
    for (const unsigned char c : content) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen digits, padded with zeros, and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return content + "end " + hex + '\n';
}

// Only the first match is changed. A text that lacks `from` fails the test here by name, so a
// change in the file's format cannot leave a case quietly testing an unaltered file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Works on a copy, so each case differs from kDictionary in the one field its lambda touches.
DictionaryIdentity with(std::function<void(DictionaryIdentity&)> change) {
    DictionaryIdentity d = kDictionary;
    change(d);
    return d;
}

}  // namespace

TEST(WordFormCacheTest, UsedOnlyWhenWholeAndOfTheSameDictionary) {
    struct Case {
        const char* name;
        // The written file as it is found at the next start (nullopt: gone).
        std::function<std::optional<std::string>(const std::string&)> found;
        DictionaryIdentity reading;
        bool used;
    };
    const auto same = [](const std::string& c) { return c; };
    // Cases that reseal have a correct hash and must be refused for their content: "words 3" over
    // four entries, or "jajek" renamed to "sera" so that this word stands twice. "One byte
    // altered" is deliberately not resealed: "serom" is as long as "serum" and the layout stays
    // valid, so the hash alone gives it away.
    const Case cases[] = {
        {"round trip", same, kDictionary, true},
        {"another .dic size", same, with([](auto& d) { d.dic.size += 1; }), false},
        {"another .aff time", same, with([](auto& d) { d.aff.modified -= 1; }), false},
        {"another .dic time", same, with([](auto& d) { d.dic.modified += 1; }), false},
        {"another folder", same, with([](auto& d) { d.aff.path = "/opt/pl_PL.aff"; }), false},
        {"another version",
         [](const std::string& c) {
             return resealed(replaced(c, "word forms 1\n", "word forms 2\n"));
         },
         kDictionary, false},
        {"a word more than counted",
         [](const std::string& c) { return resealed(replaced(c, "words 4\n", "words 3\n")); },
         kDictionary, false},
        {"an empty word", [](const std::string& c) { return resealed(replaced(c, "sera", "")); },
         kDictionary, false},
        {"a word twice",
         [](const std::string& c) { return resealed(replaced(c, "jajek", "sera")); }, kDictionary,
         false},
        {"truncated before the seal",
         [](const std::string& c) { return c.substr(0, c.rfind("end ")); }, kDictionary, false},
        {"truncated in the seal", [](const std::string& c) { return c.substr(0, c.size() - 3); },
         kDictionary, false},
        {"truncated by half", [](const std::string& c) { return c.substr(0, c.size() / 2); },
         kDictionary, false},
        {"one byte altered", [](const std::string& c) { return replaced(c, "serum", "serom"); },
         kDictionary, false},
        {"empty", [](const std::string&) { return std::string(); }, kDictionary, false},
        {"garbage",
         [](const std::string&) {
             // The length is passed because the text holds null bytes, at which a plain C string
             // would end after 7 characters. The literal is split after \x7f since the E of "ELF"
             // is a hex digit and would be taken into the escape.
             return std::string(
                 "\x7f"
                 "ELF\x02\x01\x01\0\0garbage\n",
                 17);
         },
         kDictionary, false},
        {"missing", [](const std::string&) { return std::nullopt; }, kDictionary, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varn_test::TempDir dir("word_forms");
        const std::string path = dir.file("cache/word-forms");
        std::string error;
        // An assertion, not an expectation: without a written file the rest of the case means
        // nothing. It ends the whole test, later cases included.
        ASSERT_TRUE(writeWordFormCache(path, kDictionary, kAnswers, &error)) << error;
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        const auto found = c.found(contentOf(path));
        if (found)
            setContent(path, *found);
        else
            fs::remove(path);
        const auto read = readWordFormCache(path, c.reading);
        EXPECT_EQ(read.has_value(), c.used);
        // The expectation above does not stop the test, so `read` is checked again before it is
        // dereferenced.
        if (c.used && read) {
            EXPECT_EQ(*read, kAnswers);
        }
    }
}

TEST(WordFormCacheTest, SameAnswersMakeTheSameFile) {
    varn_test::TempDir dir("word_forms");
    std::string error;
    ASSERT_TRUE(writeWordFormCache(dir.file("a"), kDictionary, kAnswers, &error)) << error;
    StemAnswers again;
    // The entries go in one by one, so the second container has equal content but its own filling
    // history; the file's bytes must not depend on that.
    for (auto it = kAnswers.begin(); it != kAnswers.end(); ++it) again.insert(*it);
    ASSERT_TRUE(writeWordFormCache(dir.file("b"), kDictionary, again, &error)) << error;
    EXPECT_EQ(contentOf(dir.file("a")), contentOf(dir.file("b")));
}

// A folder that cannot be made or a name that cannot be replaced: false with a reason, the
// file that was there kept as it was and nothing left beside it.
TEST(WordFormCacheTest, AFailedWriteChangesNothing) {
    varn_test::TempDir dir("word_forms");
    setContent(dir.file("plain-file"), "not a folder");
    // The subfolder keeps "a-folder" from being empty, so a rename cannot put a file in its place.
    fs::create_directories(dir.path() / "a-folder" / "inside");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"under a file", dir.file("plain-file/word-forms")},
        {"over a folder that is not empty", dir.file("a-folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(writeWordFormCache(c.path, kDictionary, kAnswers, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(c.path + ".tmp"));
    }
    EXPECT_EQ(contentOf(dir.file("plain-file")), "not a folder");
    EXPECT_TRUE(fs::is_directory(dir.path() / "a-folder" / "inside"));
}

TEST(WordFormCacheTest, TheIdentityFollowsTheFiles) {
    varn_test::TempDir dir("word_forms");
    const std::string aff = dir.file("pl_PL.aff"), dic = dir.file("pl_PL.dic");
    EXPECT_FALSE(DictionaryIdentity::of(aff, dic));
    setContent(aff, "SET UTF-8\n");
    EXPECT_FALSE(DictionaryIdentity::of(aff, dic));  // one file alone is no dictionary
    setContent(dic, "1\njajko\n");
    const auto first = DictionaryIdentity::of(aff, dic);
    ASSERT_TRUE(first);
    // "1\n" is 2 bytes and "jajko\n" is 6.
    EXPECT_EQ(first->dic.size, 8u);
    EXPECT_EQ(first->aff.path, aff);
    EXPECT_EQ(DictionaryIdentity::of(aff, dic), first);

    setContent(dic, "1\njajka\n");  // the same size, a later time
    // The time is moved by hand because two writes in quick succession may get the same time
    // stamp, and the size, still 8, would not tell them apart.
    fs::last_write_time(dic, fs::last_write_time(dic) + std::chrono::seconds(5));
    const auto touched = DictionaryIdentity::of(aff, dic);
    ASSERT_TRUE(touched);
    EXPECT_NE(touched, first);
    // Now 14 bytes against 8, so the size differs whatever the time stamp says.
    setContent(dic, "2\njajko\njajka\n");
    EXPECT_NE(DictionaryIdentity::of(aff, dic)->dic.size, first->dic.size);
}
