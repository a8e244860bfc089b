// Every record type encoded with every field set, and with the optional ones absent, against
// bytes kept in golden/records.hex: the stored files of every user must read the same after
// any change to the codecs. Each case also reads back equal.
//
// PANTRELO_WRITE_GOLDEN=<file> writes the current bytes instead (only for a deliberate change
// of the format, never to make this test pass).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/records.h"
#include "records/store_record.h"
#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/varn.h"

using namespace pantrelo;
using varn::Value;

namespace {

std::shared_ptr<ListItem> item(std::string name, bool checked, std::int64_t quantity, UnitType unit,
                               std::string measure = {}) {
    auto i = std::make_shared<ListItem>(std::move(name), checked, quantity, unit);
    i->measure = std::move(measure);
    return i;
}

std::shared_ptr<Recipe> recipe(Value categories) {
    auto r = std::make_shared<Recipe>();
    r->id = 1234567890123;
    r->title = "Placki ziemniaczane";
    r->products = {"1 kg ziemniaków", "2 jajka", ""};
    r->steps = {"Zetrzyj ziemniaki.", "Usmaż na złoto."};
    r->isFavorite = true;
    r->isCustom = true;
    r->categories = std::move(categories);
    return r;
}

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
             return recipe(Value::textList({"Obiad", "Wegetariańskie"}));
         }},
        {"recipe-mixed-categories",
         [] {
             return recipe(Value(varn::ValueList{Value("Obiad"), Value(std::int64_t{4})}));
         }},
        {"recipe-empty",
         [] {
             auto r = std::make_shared<Recipe>();
             return r;
         }},
        {"store-full",
         [] {
             auto s = std::make_shared<Store>();
             s->id = "node/123";
             s->name = "Żabka „Pod Zegarem”";
             s->address = "ul. Długa 1, Kraków";
             s->phoneNumber = "+48 12 345 67 89";
             s->website = "https://example.invalid/sklep";
             s->location = {50.061, 19.937};
             s->types = Value(varn::ValueList{Value("supermarket"), Value("food")});
             return s;
         }},
        {"store-optional-absent",
         [] {
             auto s = std::make_shared<Store>();
             s->id = "way/7";
             s->name = "Sklep";
             return s;
         }},
    };
    return all;
}

class GoldenRecordsTest : public ::testing::Test {
protected:
    GoldenRecordsTest() : store(executor) { registerRecordAdapters(store); }

    std::string encode(std::shared_ptr<const varn::Object> record) {
        varn::BinaryWriter w(&store);
        w.writeValue(Value(std::move(record)));
        std::string out;
        char b[3];
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::snprintf(b, sizeof b, "%02x", w.data()[i]);
            out += b;
        }
        return out;
    }
    Value decode(const std::string& hex) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        varn::BinaryReader r(bytes.data(), bytes.size(), &store);
        Value v = r.readValue();
        EXPECT_EQ(r.remaining(), 0u);
        return v;
    }

    varn::ManualExecutor executor;
    varn::BoxStore store;
};

// "name hex" per line.
std::map<std::string, std::string> readGolden() {
    std::ifstream in(PANTRELO_GOLDEN_DIR "/records.hex");
    std::map<std::string, std::string> out;
    std::string name, hex;
    while (in >> name >> hex) out[name] = hex;
    return out;
}

}  // namespace

TEST_F(GoldenRecordsTest, EveryRecordEncodesToTheKeptBytesAndReadsBackEqual) {
    if (const char* target = std::getenv("PANTRELO_WRITE_GOLDEN")) {
        std::ofstream out(target);
        for (const auto& c : cases()) out << c.name << ' ' << encode(c.make()) << '\n';
        GTEST_SKIP() << "wrote " << target;
    }
    const auto golden = readGolden();
    ASSERT_EQ(golden.size(), cases().size()) << "golden/records.hex is missing cases";
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto record = c.make();
        ASSERT_TRUE(golden.count(c.name));
        EXPECT_EQ(encode(record), golden.at(c.name));
        const Value back = decode(golden.at(c.name));
        ASSERT_EQ(back.kind(), varn::Kind::Record);
        EXPECT_TRUE(back.asRecord()->equals(*record));
    }
}
