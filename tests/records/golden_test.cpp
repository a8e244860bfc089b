// Every record type encoded with every field set, and with the optional ones absent, against
// bytes kept in golden/records.hex: the stored files of every user must read the same after
// any change to the codecs. Each case also reads back equal.
//
// PANTRELO_WRITE_GOLDEN=<file> writes the current bytes instead (only for a deliberate change
// of the format, never to make this test pass).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records_fixture.h"
#include "sample_records.h"

using namespace pantrelo;
using varn::Value;

namespace {

using record_tests::RecordsTest;
using samples::item;

constexpr std::int64_t kId = 1234567890123;

struct Case {
    const char* name;
    std::function<std::shared_ptr<const varn::Object>()> make;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"unit-grams", [] { return std::make_shared<UnitTypeValue>(UnitType::grams); }},
        {"unit-kilograms", [] { return std::make_shared<UnitTypeValue>(UnitType::kilograms); }},
        {"unit-milliliters", [] { return std::make_shared<UnitTypeValue>(UnitType::milliliters); }},
        {"unit-liters", [] { return std::make_shared<UnitTypeValue>(UnitType::liters); }},
        {"unit-count", [] { return std::make_shared<UnitTypeValue>(UnitType::count); }},
        {"item-full", [] { return item("Mąka", true, -3, UnitType::kilograms, "3 łyżki"); }},
        {"item-no-measure", [] { return item("Mleko", false, 2, UnitType::liters); }},
        {"item-large-quantity",
         [] { return item("", false, std::int64_t{1} << 40, UnitType::milliliters); }},
        {"list-full",
         [] {
             return std::make_shared<GroceryList>(
                 "Sobota", std::vector<std::shared_ptr<ListItem>>{
                               item("Masło", false, 1, UnitType::count, "pół kostki"),
                               item("Cukier", true, 500, UnitType::grams)});
         }},
        {"list-empty",
         [] {
             return std::make_shared<GroceryList>("", std::vector<std::shared_ptr<ListItem>>{});
         }},
        {"recipe-text-categories",
         [] {
             return samples::recipe(kId, Value::textList({"Obiad", "Wegetariańskie"}), true);
         }},
        {"recipe-mixed-categories",
         [] {
             return samples::recipe(
                 kId, Value(varn::ValueList{Value("Obiad"), Value(std::int64_t{4})}), true);
         }},
        {"recipe-empty", [] { return std::make_shared<Recipe>(); }},
        {"store-full", [] { return samples::fullStore(); }},
        {"store-optional-absent", [] { return samples::bareStore("way/7", "Sklep"); }},
    };
    return all;
}

// The golden file keeps one case a line, its hex without spaces.
std::string compact(std::string hex) {
    std::erase(hex, ' ');
    return hex;
}

// "name hex" per line.
std::map<std::string, std::string> readGolden() {
    std::ifstream in(PANTRELO_GOLDEN_DIR "/records.hex");
    std::map<std::string, std::string> out;
    std::string name, hex;
    while (in >> name >> hex) out[name] = hex;
    return out;
}

}  // namespace

TEST_F(RecordsTest, EveryRecordEncodesToTheKeptBytesAndReadsBackEqual) {
    if (const char* target = std::getenv("PANTRELO_WRITE_GOLDEN")) {
        std::ofstream out(target);
        for (const auto& c : cases()) out << c.name << ' ' << compact(encode(c.make())) << '\n';
        GTEST_SKIP() << "wrote " << target;
    }
    const auto golden = readGolden();
    ASSERT_EQ(golden.size(), cases().size()) << "golden/records.hex is missing cases";
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto record = c.make();
        ASSERT_TRUE(golden.count(c.name));
        EXPECT_EQ(compact(encode(record)), golden.at(c.name));
        const Value back = decode(golden.at(c.name));
        ASSERT_EQ(back.kind(), varn::Kind::Record);
        EXPECT_TRUE(back.asRecord()->equals(*record));
    }
}
