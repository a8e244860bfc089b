// The JSON form that `varn dump` prints, checked value by value.
#include "json_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "storage/builtin_adapters.h"

using varn::Value;
using varntool::appendJsonDouble;
using varntool::appendJsonString;
using varntool::appendJsonValue;

namespace {

std::string json(const Value& value) {
    std::string out;
    appendJsonValue(out, value);
    return out;
}

struct Product : varn::Object {
    std::string name;
    std::int64_t quantity = 0;
    Value tags;
    std::string typeName() const override { return "Product"; }
    bool equals(const Object&) const override { return false; }
    std::vector<std::pair<std::string, Value>> fields() const override {
        return {{"name", Value(name)}, {"quantity", Value(quantity)}, {"tags", tags}};
    }
};

TEST(JsonOutput, DoublesAlwaysReadBackAsDoubles) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {2.0, "2.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789.0, "123456789.0"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::nan(""), "\"NaN\""},
        {inf, "\"Infinity\""},
        {-inf, "\"-Infinity\""},
    };
    for (const auto& c : cases) {
        std::string out;
        appendJsonDouble(out, c.value);
        EXPECT_EQ(out, c.expected) << "for " << c.value;
    }
}

TEST(JsonOutput, TextsEscapeOnlyWhatJsonRequires) {
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"/ and \x7f stay", "\"/ and \x7f stay\""},
        {"zażółć 🍎", "\"zażółć 🍎\""},
    };
    for (const auto& c : cases) {
        std::string out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(JsonOutput, RecordsShowTheirTypeAndFieldsInOrder) {
    auto product = std::make_shared<Product>();
    product->name = "Mleko \"3,2%\"";
    product->quantity = 2;
    product->tags = Value::textList({"nabiał"});
    EXPECT_EQ(json(Value(std::shared_ptr<const varn::Object>(product))),
              R"({"Product": {"name": "Mleko \"3,2%\"", "quantity": 2, "tags": ["nabiał"]}})");

    // Records nested in lists and maps use the same form.
    EXPECT_EQ(json(Value(varn::ValueMap{
                  {Value(1), Value(varn::ValueList{
                                 Value(std::shared_ptr<const varn::Object>(product)), Value()})}})),
              R"({"map": [[1, [{"Product": {"name": "Mleko \"3,2%\"", "quantity": 2, )"
              R"("tags": ["nabiał"]}}, null]]]})");
}

TEST(JsonOutput, TheStoresOwnRecordsKeepTheirMembers) {
    auto time = std::make_shared<varn::DateTimeWithZone>();
    time->millisecondsSinceEpoch = -1500;
    time->isUtc = true;
    auto big = std::make_shared<varn::BigIntValue>();
    big->decimal = "-123456789012345678901234567890";
    EXPECT_EQ(json(Value(std::shared_ptr<const varn::Object>(time))),
              R"({"DateTimeWithZone": {"millisecondsSinceEpoch": -1500, "isUtc": true}})");
    EXPECT_EQ(json(Value(std::shared_ptr<const varn::Object>(big))),
              R"({"BigInt": {"decimal": "-123456789012345678901234567890"}})");
}

}  // namespace
