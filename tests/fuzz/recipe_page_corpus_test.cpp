// Reads every seed page of the recipe reader's corpus in the normal build, so that the
// inputs the fuzzer starts from (and any it once failed on) are checked on every test run.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recipe_page_entry.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RecipePageCorpus, EverySeedReadsCleanly) {
    std::size_t files = 0;
    std::size_t recipes = 0;
    for (const auto& entry : fs::directory_iterator(RECIPE_PAGE_CORPUS_DIR)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = readAll(entry.path());
        if (pantrelo::recipe_import::fuzz::readPageBytes(bytes.data(), bytes.size())) ++recipes;
        ++files;
    }
    EXPECT_GE(files, 10u) << "the corpus is missing";
    // The seeds hold both kinds: pages with a recipe and pages without.
    EXPECT_GT(recipes, 0u);
    EXPECT_LT(recipes, files);
}

// Nesting that a page can ask for cheaply: deep JSON, deep elements, deep microdata items.
TEST(RecipePageCorpus, DeepNestingIsBounded) {
    const auto read = [](const std::string& page) {
        return pantrelo::recipe_import::fuzz::readPageBytes(
            reinterpret_cast<const std::uint8_t*>(page.data()), page.size());
    };
    std::string json = "<script type=\"application/ld+json\">";
    for (int i = 0; i < 5000; ++i) json += "{\"a\":[";
    json += "{\"@type\":\"Recipe\",\"name\":\"x\"}";
    for (int i = 0; i < 5000; ++i) json += "]}";
    json += "</script>";
    (void)read(json);

    std::string elements;
    for (int i = 0; i < 100000; ++i) elements += "<div itemscope itemprop=\"a\">";
    elements += "<div itemscope itemtype=\"https://schema.org/Recipe\"><b itemprop=name>x</b>";
    EXPECT_TRUE(read(elements));

    std::string steps =
        "<script type=\"application/ld+json\">{\"@type\":\"Recipe\","
        "\"recipeInstructions\":";
    for (int i = 0; i < 3000; ++i) steps += "[{\"@type\":\"HowToSection\",\"itemListElement\":";
    steps += "\"krok\"";
    for (int i = 0; i < 3000; ++i) steps += "}]";
    steps += "}</script>";
    (void)read(steps);
}

}  // namespace
