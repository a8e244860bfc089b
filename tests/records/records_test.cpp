// Byte-exact encodings of the application's records, and how they read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/records.h"
#include "records/store_record.h"
#include "records_fixture.h"
#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/varn.h"

using namespace pantrelo;
using varn::Value;

namespace {

using record_tests::RecordsTest;

const char* kNecesary =
    "21 04 00 04 08 00 00 00 6e 65 63 65 73 61 72 79 01 03 01 04 01 00 00 00 00 00 00 00 00 05 "
    "24 04";

}  // namespace

TEST_F(RecordsTest, ListItemExampleIsByteExact) {
    auto item = std::make_shared<ListItem>("necesary", true, 0, UnitType::count);
    EXPECT_EQ(encode(item), kNecesary);
    auto back = decode(kNecesary).record<ListItem>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->equals(*item));
}

TEST_F(RecordsTest, ListItemDefaultsAndUnknownFields) {
    struct Case {
        const char* name;
        std::string hex;
        std::int64_t quantity;
        UnitType unit;
    };
    const std::string nameField = "00 04 01 00 00 00 61";  // index 0, "a"
    const std::string checkedField = "01 03 00";           // index 1, false
    const std::vector<Case> cases = {
        {"only name and checked", "21 02 " + nameField + " " + checkedField, 1, UnitType::count},
        {"null quantity and unit", "21 04 " + nameField + " " + checkedField + " 04 00 05 00", 1,
         UnitType::count},
        {"unit byte 9 is grams", "21 03 " + nameField + " " + checkedField + " 05 24 09", 1,
         UnitType::grams},
        {"indexes 2 and 3 are ignored",
         "21 06 " + nameField + " " + checkedField +
             " 02 04 01 00 00 00 78 03 01 00 00 00 00 00 00 14 40 04 01 00 00 00 00 00 00 08 40 "
             "05 24 01",
         3, UnitType::kilograms},
        {"a later index replaces an earlier one",
         "21 04 " + nameField + " " + checkedField +
             " 04 01 00 00 00 00 00 00 f0 3f 04 01 00 00 00 00 00 00 00 40",
         2, UnitType::count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = decode(c.hex).record<ListItem>();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name, "a");
        EXPECT_FALSE(item->checked);
        EXPECT_EQ(item->quantity, c.quantity);
        EXPECT_EQ(item->unit, c.unit);
    }
}

// The measure goes under field 6, after the old four, and only when there is one: an item
// without it keeps its bytes, and a reader that knows nothing of it reads the old fields.
TEST_F(RecordsTest, ListItemMeasureIsAnOptionalSixthField) {
    auto plain = std::make_shared<ListItem>("necesary", true, 0, UnitType::count);
    EXPECT_EQ(encode(plain), kNecesary);
    auto measured = std::make_shared<ListItem>("necesary", true, 0, UnitType::count);
    measured->measure = "3 łyżki";
    const std::string hex = encode(measured);
    EXPECT_EQ(hex.substr(0, 6), "21 05 ");
    EXPECT_EQ(hex.substr(6, std::string(kNecesary).size() - 6), std::string(kNecesary).substr(6));
    EXPECT_NE(hex.find("06 04 09 00 00 00 33 20 c5 82 79 c5 bc 6b 69"), std::string::npos);
    auto back = decode(hex).record<ListItem>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->measure, "3 łyżki");
    EXPECT_TRUE(back->equals(*measured));
    EXPECT_FALSE(back->equals(*plain));
    EXPECT_EQ(decode(kNecesary).record<ListItem>()->measure, "");
}

TEST_F(RecordsTest, UnitBytesRoundTrip) {
    for (int b = 0; b <= 4; ++b) {
        auto item = std::make_shared<ListItem>("x", false, 1, static_cast<UnitType>(b));
        const std::string hex = encode(item);
        EXPECT_EQ(hex.substr(hex.size() - 8), "05 24 0" + std::to_string(b));
        EXPECT_EQ(decode(hex).record<ListItem>()->unit, static_cast<UnitType>(b));
    }
}

TEST_F(RecordsTest, MissingOrMistypedRequiredFieldIsATypeError) {
    EXPECT_THROW(decode("21 01 01 03 01"), varn::TypeError);               // no name
    EXPECT_THROW(decode("21 02 00 03 01 01 03 01"), varn::TypeError);      // name is a bool
    EXPECT_THROW(decode("21 01 00 04 05 00 00 00 61"), varn::RangeError);  // text runs out
}

TEST_F(RecordsTest, EmptyGroceryList) {
    auto list = std::make_shared<GroceryList>("", std::vector<std::shared_ptr<ListItem>>{});
    EXPECT_EQ(encode(list), "22 02 00 04 00 00 00 00 01 0a 00 00 00 00");
    auto back = decode("22 02 00 04 00 00 00 00 01 0a 00 00 00 00").record<GroceryList>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->items.empty());
}

TEST_F(RecordsTest, GroceryListItemsAreListItemRecords) {
    auto list = std::make_shared<GroceryList>(
        "Zakupy", std::vector<std::shared_ptr<ListItem>>{
                      std::make_shared<ListItem>("necesary", true, 0, UnitType::count)});
    const std::string hex = encode(list);
    EXPECT_EQ(hex, std::string("22 02 00 04 06 00 00 00 5a 61 6b 75 70 79 01 0a 01 00 00 00 ") +
                       kNecesary);
    auto back = decode(hex).record<GroceryList>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->equals(*list));
    // A list element that is not a ListItem does not pass as one.
    EXPECT_THROW(decode("22 02 00 04 00 00 00 00 01 0a 01 00 00 00 00"), varn::TypeError);
}

TEST_F(RecordsTest, StoreWithoutOptionalTextsWritesNulls) {
    auto s = std::make_shared<Store>();
    s->id = "i";
    s->name = "n";
    s->location = {52.5, 21.0};
    s->types = Value(varn::ValueList{Value("grocery_store")});
    const std::string hex = encode(s);
    EXPECT_EQ(hex,
              "20 07 00 04 01 00 00 00 69 01 04 01 00 00 00 6e 02 00 03 00 04 00 "
              "07 07 02 00 00 00 00 00 00 00 00 40 4a 40 00 00 00 00 00 00 35 40 "
              "06 0a 01 00 00 00 04 0d 00 00 00 67 72 6f 63 65 72 79 5f 73 74 6f 72 65");
    auto back = decode(hex).record<Store>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->address);
    EXPECT_FALSE(back->phoneNumber);
    EXPECT_FALSE(back->website);
    EXPECT_TRUE(back->equals(*s));
}

TEST_F(RecordsTest, StoreReadingDoesNotDependOnFieldOrder) {
    // types (6) before location (7), address given, phone and website absent altogether.
    auto back = decode(
                    "20 05 06 0a 00 00 00 00 07 07 02 00 00 00 00 00 00 00 00 40 4a 40 00 00 00 "
                    "00 00 00 35 40 01 04 01 00 00 00 6e 00 04 01 00 00 00 69 02 04 01 00 00 00 61")
                    .record<Store>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, "i");
    EXPECT_EQ(back->address, "a");
    EXPECT_FALSE(back->phoneNumber);
    EXPECT_EQ(back->location, (std::vector<double>{52.5, 21.0}));
}

TEST_F(RecordsTest, RecipeRoundTripAndLargeId) {
    auto r = std::make_shared<Recipe>();
    r->id = (std::int64_t{1} << 53) + 1;
    r->title = "Żurek";
    r->products = {"2 jajka", "500 g mąki"};
    r->steps = {"Gotuj."};
    r->isCustom = true;
    r->categories = Value::textList({"Zupy"});
    const std::string hex = encode(r);
    EXPECT_EQ(hex.substr(0, 14), "23 07 00 01 00");
    auto back = decode(hex).record<Recipe>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, std::int64_t{1} << 53);  // rounded to the nearest binary64
    EXPECT_EQ(back->title, "Żurek");
    EXPECT_EQ(back->products, r->products);
    EXPECT_EQ(back->steps, r->steps);
    EXPECT_TRUE(back->isCustom);
    EXPECT_FALSE(back->isFavorite);
    EXPECT_EQ(back->categoryTexts(), std::vector<std::string>{"Zupy"});
    // Index 6 is never written; categories go under 7 as a list of texts.
    EXPECT_NE(hex.find(" 07 09 01 00 00 00 04 00 00 00 5a 75 70 79"), std::string::npos);
}

TEST_F(RecordsTest, ReadFromRecipeKeepsLinesUnparsed) {
    Recipe r;
    r.title = "Naleśniki";
    r.products = {"2 jajka", "mąka"};
    auto list = GroceryList::readFromRecipe(r);
    EXPECT_EQ(list->name, "Naleśniki");
    ASSERT_EQ(list->items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list->items[i]->name, r.products[i]);
        EXPECT_FALSE(list->items[i]->checked);
        EXPECT_EQ(list->items[i]->quantity, -1);
        EXPECT_EQ(list->items[i]->unit, UnitType::count);
    }
}

TEST_F(RecordsTest, RegistrationOrderAndTags) {
    varn::ManualExecutor ex;
    varn::BoxStore fresh(ex);
    registerRecordAdapters(fresh);
    const int expected[][2] = {{32, 0}, {35, 3}, {36, 4}, {33, 1}, {34, 2}};
    for (auto [tag, id] : expected) {
        const auto* resolved = fresh.findAdapterForTag(tag);
        ASSERT_TRUE(resolved) << tag;
        EXPECT_EQ(resolved->adapter->typeId(), id);
    }
    EXPECT_THROW(registerRecordAdapters(fresh), varn::VarnError);
}
