// The tests' temporary directory: every test stands on it, so a leak or a shared name would
// go unnoticed by the tests themselves and pile up or collide on the machines that run them.
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

using varn_test::TempDir;

namespace {

namespace fs = std::filesystem;

TEST(TempDir, TwoWithOnePrefixAreDistinctAndPolishNamesStayUtf8) {
    const std::string prefix = "varn_zażółć";
    TempDir a(prefix);
    TempDir b(prefix);
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_directory(a.path()));
    EXPECT_TRUE(fs::is_directory(b.path()));
    const std::string name = varn_test::utf8Of(a.path().filename());
    EXPECT_EQ(name.rfind(prefix + "_", 0), 0u) << name;
}

TEST(TempDir, GoesWithItsFilesUnlessKept) {
    for (const bool kept : {false, true}) {
        fs::path where;
        {
            TempDir dir("varn_temp_dir");
            where = dir.path();
            fs::create_directories(dir.path() / "a" / "b");
            std::ofstream(dir.path() / "a" / "b" / "file") << "bytes";
            if (kept) dir.keep();
        }
        EXPECT_EQ(fs::exists(where), kept) << (kept ? "kept" : "not kept");
        std::error_code ignored;
        fs::remove_all(where, ignored);
    }
}

}  // namespace
