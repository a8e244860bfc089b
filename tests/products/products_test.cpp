// Ingredient lines, word forms, sections and joining, with the installed Polish dictionary
// and without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "products/catalog.h"
#include "products/ingredient_line.h"
#include "products/joining.h"
#include "products/sections.h"
#include "products/text.h"
#include "products/word_forms.h"
#include "support/temp_dir.h"

using namespace pantrelo;
using namespace pantrelo::products;

namespace {

constexpr auto g = UnitType::grams;
constexpr auto kg = UnitType::kilograms;
constexpr auto ml = UnitType::milliliters;
constexpr auto l = UnitType::liters;
constexpr auto szt = UnitType::count;

struct LineCase {
    const char* line;
    const char* name;
    std::int64_t quantity;
    UnitType unit;
    const char* measure;
};

// As cookbooks and recipe sites write them.
const LineCase kPolishLines[] = {
    {"600 g świeżych ogórków gruntowych", "świeżych ogórków gruntowych", 600, g, ""},
    {"ziemniaki 1 kilogram", "ziemniaki", 1, kg, ""},
    {"2 jajka", "jajka", 2, szt, ""},
    {"1,5 kg ziemniaków", "ziemniaków", 1500, g, ""},
    {"0,5 l mleka", "mleka", 500, ml, ""},
    {"cebula 1 sztuka", "cebula", 1, szt, ""},
    {"½ cebuli", "cebuli", 1, szt, ""},
    {"1/2 kg mąki", "mąki", 500, g, ""},
    {"0.5 kg cukru", "cukru", 500, g, ""},
    {"1 i 1/2 szklanki mąki", "mąki", -1, szt, "1 i 1/2 szklanki"},
    {"1 1/2 kg jabłek", "jabłek", 1500, g, ""},
    {"1½ kg jabłek", "jabłek", 1500, g, ""},
    {"2-3 ząbki czosnku", "czosnku", -1, szt, "2-3 ząbki"},
    {"2–3 marchewki", "marchewki", 3, szt, ""},
    {"2 - 3 marchewki", "marchewki", 3, szt, ""},
    {"pół kilo wołowiny", "wołowiny", 500, g, ""},
    {"pół cebuli", "cebuli", 1, szt, ""},
    {"3 łyżki oliwy", "oliwy", -1, szt, "3 łyżki"},
    {"1 łyżeczka soli", "soli", -1, szt, "1 łyżeczka"},
    {"szczypta soli", "soli", -1, szt, "szczypta"},
    {"sól do smaku", "sól", -1, szt, "do smaku"},
    {"pieprz do smaku", "pieprz", -1, szt, "do smaku"},
    {"czarny pieprz mielony", "czarny pieprz mielony", -1, szt, ""},
    {"10 dag sera żółtego", "sera żółtego", 100, g, ""},
    {"20 dkg boczku", "boczku", 200, g, ""},
    {"15 deko szynki", "szynki", 150, g, ""},
    {"200ml śmietany 18%", "śmietany 18%", 200, ml, ""},
    {"500g mięsa mielonego", "mięsa mielonego", 500, g, ""},
    {"1 kalafior", "kalafior", 1, szt, ""},
    {"3 duże jajka", "jajka", 3, szt, ""},
    {"jajka – 3 szt.", "jajka", 3, szt, ""},
    {"mąka pszenna – 500 g", "mąka pszenna", 500, g, ""},
    {"mleko: 250 ml", "mleko", 250, ml, ""},
    {"ok. 500 g mięsa mielonego", "mięsa mielonego", 500, g, ""},
    {"około 1 kg ziemniaków", "ziemniaków", 1, kg, ""},
    {"garść rukoli", "rukoli", -1, szt, "garść"},
    {"pęczek koperku", "koperku", -1, szt, "pęczek"},
    {"1 puszka pomidorów", "pomidorów", -1, szt, "1 puszka"},
    {"opakowanie makaronu spaghetti", "makaronu spaghetti", -1, szt, "opakowanie"},
    {"2 opakowania makaronu", "makaronu", -1, szt, "2 opakowania"},
    {"1 litr bulionu", "bulionu", 1, l, ""},
    {"1,5 litra wody", "wody", 1500, ml, ""},
    {"2 litry mleka", "mleka", 2, l, ""},
    {"250 gramów masła", "masła", 250, g, ""},
    {"100 gram cukru pudru", "cukru pudru", 100, g, ""},
    {"3 gramy szafranu", "szafranu", 3, g, ""},
    {"0,25 kg masła", "masła", 250, g, ""},
    {"¼ kg sera", "sera", 250, g, ""},
    {"¾ szklanki cukru", "cukru", -1, szt, "¾ szklanki"},
    {"⅓ szklanki oleju", "oleju", -1, szt, "⅓ szklanki"},
    {"2 sztuki papryki", "papryki", 2, szt, ""},
    {"5 sztuk jajek", "jajek", 5, szt, ""},
    {"4 ziemniaki", "ziemniaki", 4, szt, ""},
    {"1/2 pęczka natki pietruszki", "natki pietruszki", -1, szt, "1/2 pęczka"},
    {"2 cebule (ok. 300 g)", "cebule", 2, szt, ""},
    {"ser feta (200 g)", "ser feta", 200, g, ""},
    {"1 cebula, drobno posiekana", "cebula", 1, szt, ""},
    {"2 marchewki, obrane", "marchewki", 2, szt, ""},
    {"sól, pieprz", "sól, pieprz", -1, szt, ""},
    {"liść laurowy", "liść laurowy", -1, szt, ""},
    {"2 liście laurowe", "liście laurowe", 2, szt, ""},
    {"3 ziarna ziela angielskiego", "ziela angielskiego", -1, szt, "3 ziarna"},
    {"1 kostka masła", "masła", -1, szt, "1 kostka"},
    {"kostka rosołowa", "kostka rosołowa", -1, szt, ""},
    {"2 łyżki masła orzechowego", "masła orzechowego", -1, szt, "2 łyżki"},
    {"1 szklanka mleka", "mleka", -1, szt, "1 szklanka"},
    {"250 ml śmietanki 30%", "śmietanki 30%", 250, ml, ""},
    {"mąka typ 650 – 1 kg", "mąka typ 650", 1, kg, ""},
    {"Ziemniaki – 1 kg", "Ziemniaki", 1, kg, ""},
    {"1 kg mąki pszennej typ 450", "mąki pszennej typ 450", 1, kg, ""},
    {"3/4 l mleka", "mleka", 750, ml, ""},
    {"1,25 l wody", "wody", 1250, ml, ""},
    {"0,33 l piwa", "piwa", 330, ml, ""},
    {"⅓ kg twarogu", "twarogu", 334, g, ""},
    {"1,5 cebuli", "cebuli", 2, szt, ""},
    {"2,5 szt. papryki", "papryki", 3, szt, ""},
    {"półtora kilograma mięsa", "mięsa", 1500, g, ""},
    {"dwie łyżki cukru", "cukru", -1, szt, "dwie łyżki"},
    {"2 do 3 jabłek", "jabłek", 3, szt, ""},
    {"1 mała cebula", "cebula", 1, szt, ""},
    {"2 średnie pomidory", "pomidory", 2, szt, ""},
    {"4 plasterki boczku", "boczku", -1, szt, "4 plasterki"},
    {"1 główka czosnku", "czosnku", -1, szt, "1 główka"},
    {"kilka gałązek tymianku", "kilka gałązek tymianku", -1, szt, ""},
    {"500 g", "500 g", -1, szt, ""},
    {"  2  jajka  ", "jajka", 2, szt, ""},
    {"1 l oleju rzepakowego", "oleju rzepakowego", 1, l, ""},
    {"2 kg", "2 kg", -1, szt, ""},
    {"filet z kurczaka 400 g", "filet z kurczaka", 400, g, ""},
    {"1 łyżka stołowa masła", "stołowa masła", -1, szt, "1 łyżka"},
};

const LineCase kEnglishLines[] = {
    {"2 cups flour", "flour", -1, szt, "2 cups"},
    {"1 tbsp olive oil", "olive oil", -1, szt, "1 tbsp"},
    {"1/2 tsp salt", "salt", -1, szt, "1/2 tsp"},
    {"3 eggs", "eggs", 3, szt, ""},
    {"500 g chicken breast", "chicken breast", 500, g, ""},
    {"salt to taste", "salt", -1, szt, "to taste"},
    {"2 cloves garlic", "garlic", -1, szt, "2 cloves"},
};

void checkLines(const LineCase* begin, const LineCase* end) {
    for (const LineCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->line);
        const IngredientLine read = readIngredientLine(c->line);
        EXPECT_EQ(read.name, c->name);
        EXPECT_EQ(read.quantity, c->quantity);
        if (c->quantity >= 0) {
            EXPECT_EQ(read.unit, c->unit);
        }
        EXPECT_EQ(read.measure, c->measure);
    }
}

const Catalog& withDictionary() {
    return Catalog::shared();
}

const Catalog& withoutDictionary() {
    static const Catalog catalog(
        std::make_unique<Stemmer>("/nonexistent/pl_PL.aff", "/nonexistent/pl_PL.dic"));
    return catalog;
}

}  // namespace

TEST(IngredientLineTest, PolishLines) {
    EXPECT_GE(std::size(kPolishLines), 60u);
    checkLines(std::begin(kPolishLines), std::end(kPolishLines));
}

TEST(IngredientLineTest, EnglishLinesGiveNoShopUnitForKitchenMeasures) {
    checkLines(std::begin(kEnglishLines), std::end(kEnglishLines));
}

TEST(IngredientLineTest, OddInputNeverBreaks) {
    for (const char* line : {"", " ", "-", "1/0 kg mąki", "99999999999999999999 g cukru", "½", "(",
                             "()", "2 x", "\xff\xfe", "1,", "1/", "ok.", "do smaku"}) {
        SCOPED_TRACE(line);
        const IngredientLine read = readIngredientLine(line);
        EXPECT_GE(read.quantity, -1);
    }
    // An amount too large to read is no amount.
    EXPECT_EQ(readIngredientLine("99999999999999999999 g cukru").quantity, -1);
}

TEST(TextTest, LowerCaseAndLatin2) {
    EXPECT_EQ(toLower("ŻÓŁTY SER Ąę ŁÓDŹ"), "żółty ser ąę łódź");
    std::string latin2;
    ASSERT_TRUE(utf8ToLatin2("zażółć gęślą jaźń", &latin2));
    EXPECT_EQ(latin2.size(), 17u);
    EXPECT_EQ(latin2ToUtf8(latin2), "zażółć gęślą jaźń");
    EXPECT_FALSE(utf8ToLatin2("日本", &latin2));
    EXPECT_EQ(splitWords("Pierś z kurczaka (200g)"),
              (std::vector<std::string>{"pierś", "z", "kurczaka", "200g"}));
}

// ---- word forms and joining -------------------------------------------------------------

struct FormsCase {
    const char* a;
    const char* b;
    bool same;
};

const FormsCase kForms[] = {
    {"jajka", "jajek", true},
    {"jajka", "jajko", true},
    {"jaja", "jajko", true},
    {"sól", "soli", true},
    {"mąka", "mąki", true},
    {"Mąka pszenna", "mąki pszennej", true},
    {"ziemniaki", "ziemniaków", true},
    {"cebula", "cebuli", true},
    {"pomidory", "pomidorów", true},
    {"mleko", "mleka", true},
    {"masło", "masła", true},
    {"pierś z kurczaka", "piersi z kurczaka", true},
    {"ser", "sera", true},
    {"ogórki", "ogórków", true},
    {"jabłka", "jabłko", true},
    {"mleko", "masło", false},
    {"ser żółty", "ser", false},
    {"mąka", "mąka ziemniaczana", false},
    {"cukier", "cukier puder", false},
};

TEST(CatalogTest, WordFormsMakeOneProduct) {
    const Catalog& catalog = withDictionary();
    if (!catalog.usesDictionary()) GTEST_SKIP() << "hunspell-pl is not installed";
    for (const auto& c : kForms) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(catalog.productKey(c.a) == catalog.productKey(c.b), c.same)
            << catalog.productKey(c.a) << " | " << catalog.productKey(c.b);
    }
}

TEST(CatalogTest, WithoutTheDictionaryTheTableAndEndingsStillJoinCommonForms) {
    const Catalog& catalog = withoutDictionary();
    EXPECT_FALSE(catalog.usesDictionary());
    for (const auto& c : kForms) {
        // The rule is rougher: it must join these, and keep different products apart.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        if (c.same)
            EXPECT_EQ(catalog.productKey(c.a), catalog.productKey(c.b));
        else
            EXPECT_NE(catalog.productKey(c.a), catalog.productKey(c.b));
    }
    EXPECT_EQ(catalog.sectionOf(catalog.productKey("mleka")), Section::Dairy);
    EXPECT_EQ(catalog.sectionOf(catalog.productKey("ziemniaków")), Section::Produce);
}

Row R(std::string name, std::int64_t quantity, UnitType unit, std::string measure = "",
      bool checked = false) {
    return Row{std::move(name), {quantity, unit}, std::move(measure), checked};
}

struct JoinCase {
    Row existing;
    Row added;
    bool joins;
    Amount result;
    const char* measure;
};

TEST(JoiningTest, Table) {
    const Catalog& catalog = withDictionary();
    if (!catalog.usesDictionary()) GTEST_SKIP() << "hunspell-pl is not installed";
    const JoinCase cases[] = {
        // Forms of one product, pieces.
        {R("jajka", 2, szt), R("jajek", 3, szt), true, {5, szt}, ""},
        {R("jajko", 1, szt), R("jajka", 2, szt), true, {3, szt}, ""},
        {R("cebula", 1, szt), R("cebule", 2, szt), true, {3, szt}, ""},
        // Mass and volume convert and are shown readably.
        {R("mąka", 500, g), R("mąki", 1, kg), true, {1500, g}, ""},
        {R("mąka", 1, kg), R("mąki", 1000, g), true, {2, kg}, ""},
        {R("mleko", 500, ml), R("mleka", 1, l), true, {1500, ml}, ""},
        {R("mleko", 500, ml), R("mleka", 500, ml), true, {1, l}, ""},
        {R("ziemniaki", 1, kg), R("ziemniaków", 1500, g), true, {2500, g}, ""},
        // No amount on either side: the measures stay readable together.
        {R("sól", -1, szt), R("soli", -1, szt, "1 łyżeczka"), true, {-1, szt}, "1 łyżeczka"},
        {R("oliwa", -1, szt, "3 łyżki"),
         R("oliwy", -1, szt, "1 łyżka"),
         true,
         {-1, szt},
         "3 łyżki + 1 łyżka"},
        // A bare product joins and takes the amount.
        {R("oliwa", -1, szt), R("oliwy", 500, ml), true, {500, ml}, ""},
        {R("oliwa", 500, ml), R("oliwy", -1, szt), true, {500, ml}, ""},
        // Units that do not convert stay apart.
        {R("mąka", 500, g), R("mąki", 2, szt), false, {}, ""},
        {R("mleko", 1, l), R("mleko", 200, g), false, {}, ""},
        {R("oliwa", -1, szt, "3 łyżki"), R("oliwy", 500, ml), false, {}, ""},
        // A ticked row is bought already.
        {R("jajka", 2, szt, "", true), R("jajka", 2, szt), false, {}, ""},
        // Another product.
        {R("ser", 200, g), R("chleb", 1, szt), false, {}, ""},
        {R("ser żółty", 200, g), R("ser", 200, g), false, {}, ""},
        // A sum beyond 64 bits.
        {R("cukier", INT64_MAX, g), R("cukru", 1, g), false, {}, ""},
        {R("cukier", INT64_MAX / 100, kg), R("cukru", 1, g), false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing.name + " + " + c.added.name);
        const auto joined = joinRows(catalog, c.existing, c.added);
        ASSERT_EQ(joined.has_value(), c.joins);
        if (!joined) continue;
        EXPECT_EQ(joined->name, c.existing.name);
        EXPECT_EQ(joined->amount, c.result);
        EXPECT_EQ(joined->measure, c.measure);
        EXPECT_FALSE(joined->checked);
    }
}

TEST(JoiningTest, ReadableAmounts) {
    EXPECT_EQ(readableAmount({2000, g}), (Amount{2, kg}));
    EXPECT_EQ(readableAmount({1500, g}), (Amount{1500, g}));
    EXPECT_EQ(readableAmount({3000, ml}), (Amount{3, l}));
    EXPECT_EQ(readableAmount({1000, szt}), (Amount{1000, szt}));
    EXPECT_EQ(readableAmount({0, g}), (Amount{0, g}));
}

// ---- sections -----------------------------------------------------------------------------

struct SectionCase {
    const char* product;
    Section section;
};

// As people write them on a list or a recipe does.
const SectionCase kSections[] = {
    {"ziemniaki", Section::Produce},
    {"ziemniaków", Section::Produce},
    {"marchewki", Section::Produce},
    {"cebula", Section::Produce},
    {"cebuli", Section::Produce},
    {"czosnek", Section::Produce},
    {"ząbki czosnku", Section::Produce},
    {"pomidory", Section::Produce},
    {"pomidorów", Section::Produce},
    {"świeżych ogórków gruntowych", Section::Produce},
    {"papryka czerwona", Section::Produce},
    {"kalafior", Section::Produce},
    {"brokuł", Section::Produce},
    {"cukinia", Section::Produce},
    {"pietruszka", Section::Produce},
    {"natki pietruszki", Section::Produce},
    {"koperku", Section::Produce},
    {"szczypiorek", Section::Produce},
    {"sałata", Section::Produce},
    {"rukoli", Section::Produce},
    {"szpinak", Section::Produce},
    {"pieczarki", Section::Produce},
    {"jabłka", Section::Produce},
    {"jabłek", Section::Produce},
    {"banany", Section::Produce},
    {"cytryna", Section::Produce},
    {"cytryny", Section::Produce},
    {"truskawki", Section::Produce},
    {"awokado", Section::Produce},
    {"seler", Section::Produce},
    {"por", Section::Produce},
    {"kapusta", Section::Produce},
    {"buraki", Section::Produce},
    {"dynia", Section::Produce},
    {"chleb", Section::Bread},
    {"chleb żytni", Section::Bread},
    {"bułki", Section::Bread},
    {"bagietka", Section::Bread},
    {"rogale", Section::Bread},
    {"tortille", Section::Bread},
    {"bułka tarta", Section::Bread},
    {"bułki tartej", Section::Bread},
    {"mleko", Section::Dairy},
    {"mleka", Section::Dairy},
    {"jajka", Section::Dairy},
    {"jajek", Section::Dairy},
    {"jaja", Section::Dairy},
    {"masło", Section::Dairy},
    {"masła", Section::Dairy},
    {"śmietana", Section::Dairy},
    {"śmietany 18%", Section::Dairy},
    {"jogurt naturalny", Section::Dairy},
    {"kefir", Section::Dairy},
    {"twaróg", Section::Dairy},
    {"twarogu", Section::Dairy},
    {"ser żółty", Section::Dairy},
    {"sera żółtego", Section::Dairy},
    {"mozzarella", Section::Dairy},
    {"parmezanu", Section::Dairy},
    {"ser feta", Section::Dairy},
    {"serek wiejski", Section::Dairy},
    {"żółtka", Section::Dairy},
    {"maślanka", Section::Dairy},
    {"margaryna", Section::Dairy},
    {"mięso mielone", Section::Meat},
    {"mięsa mielonego", Section::Meat},
    {"pierś z kurczaka", Section::Meat},
    {"piersi z kurczaka", Section::Meat},
    {"filet z kurczaka", Section::Meat},
    {"kurczak", Section::Meat},
    {"schab", Section::Meat},
    {"karkówka", Section::Meat},
    {"boczek", Section::Meat},
    {"boczku", Section::Meat},
    {"szynka", Section::Meat},
    {"szynki", Section::Meat},
    {"kiełbasa", Section::Meat},
    {"parówki", Section::Meat},
    {"wołowina", Section::Meat},
    {"wołowiny", Section::Meat},
    {"łopatka wieprzowa", Section::Meat},
    {"salami", Section::Meat},
    {"łosoś", Section::Fish},
    {"łososia", Section::Fish},
    {"dorsz", Section::Fish},
    {"filet z dorsza", Section::Fish},
    {"śledzie", Section::Fish},
    {"krewetki", Section::Fish},
    {"pstrąg", Section::Fish},
    {"makrela", Section::Fish},
    {"frytki", Section::Frozen},
    {"lody", Section::Frozen},
    {"mieszanka warzywna", Section::Frozen},
    {"warzywa mrożone", Section::Frozen},
    {"mąka", Section::DryGoods},
    {"mąki", Section::DryGoods},
    {"mąka pszenna", Section::DryGoods},
    {"mąki pszennej", Section::DryGoods},
    {"mąka ziemniaczana", Section::DryGoods},
    {"cukier", Section::DryGoods},
    {"cukru", Section::DryGoods},
    {"cukier puder", Section::DryGoods},
    {"sól", Section::DryGoods},
    {"soli", Section::DryGoods},
    {"ryż", Section::DryGoods},
    {"ryżu", Section::DryGoods},
    {"kasza gryczana", Section::DryGoods},
    {"kaszy jaglanej", Section::DryGoods},
    {"makaron", Section::DryGoods},
    {"makaronu spaghetti", Section::DryGoods},
    {"płatki owsiane", Section::DryGoods},
    {"płatków owsianych", Section::DryGoods},
    {"soczewica", Section::DryGoods},
    {"drożdże", Section::DryGoods},
    {"drożdży", Section::DryGoods},
    {"proszek do pieczenia", Section::DryGoods},
    {"orzechy włoskie", Section::DryGoods},
    {"rodzynki", Section::DryGoods},
    {"pieprz", Section::Spices},
    {"czarny pieprz mielony", Section::Spices},
    {"papryka słodka", Section::Spices},
    {"cynamon", Section::Spices},
    {"oregano", Section::Spices},
    {"majeranek", Section::Spices},
    {"liść laurowy", Section::Spices},
    {"liście laurowe", Section::Spices},
    {"ziela angielskiego", Section::Spices},
    {"oliwa z oliwek", Section::Spices},
    {"oliwy", Section::Spices},
    {"olej", Section::Spices},
    {"oleju rzepakowego", Section::Spices},
    {"ocet", Section::Spices},
    {"musztarda", Section::Spices},
    {"majonez", Section::Spices},
    {"ketchup", Section::Spices},
    {"sos sojowy", Section::Spices},
    {"miód", Section::Spices},
    {"bulionu", Section::Spices},
    {"koncentrat pomidorowy", Section::Preserves},
    {"kukurydza", Section::Preserves},
    {"groszek", Section::Preserves},
    {"ogórki kiszone", Section::Preserves},
    {"mleko kokosowe", Section::Preserves},
    {"oliwki", Section::Preserves},
    {"woda", Section::Drinks},
    {"wody", Section::Drinks},
    {"woda mineralna", Section::Drinks},
    {"sok pomarańczowy", Section::Drinks},
    {"herbata", Section::Drinks},
    {"kawa", Section::Drinks},
    {"piwo", Section::Drinks},
    {"wino czerwone", Section::Drinks},
    {"czekolada", Section::Sweets},
    {"czekolady gorzkiej", Section::Sweets},
    {"chipsy", Section::Sweets},
    {"ciastka", Section::Sweets},
    {"żelki", Section::Sweets},
    {"paluszki", Section::Sweets},
    {"papier toaletowy", Section::Household},
    {"płyn do naczyń", Section::Household},
    {"proszek do prania", Section::Household},
    {"szampon", Section::Household},
    {"pasta do zębów", Section::Household},
    {"mydło", Section::Household},
    {"pieluchy", Section::Baby},
    {"pieluszki", Section::Baby},
    {"karma dla kota", Section::Pets},
    {"karma dla psa", Section::Pets},
    {"żwirek", Section::Pets},
    {"coś zupełnie innego", Section::Other},
    {"śrubki", Section::Other},
};

TEST(SectionTest, DictionaryTable) {
    const Catalog& catalog = withDictionary();
    if (!catalog.usesDictionary()) GTEST_SKIP() << "hunspell-pl is not installed";
    EXPECT_GE(std::size(kSections), 150u);
    for (const auto& c : kSections) {
        SCOPED_TRACE(c.product);
        const std::string key = catalog.productKey(c.product);
        EXPECT_EQ(sectionName(catalog.sectionOf(key)), std::string(sectionName(c.section)))
            << "key: " << key;
    }
}

// Every product of the dictionary finds its own section, with and without hunspell: two
// entries that collapse to one key in another section would show here.
TEST(SectionTest, EveryEntryFindsItsSection) {
    const auto entries = Catalog::builtInEntries();
    EXPECT_GE(entries.size(), 300u);
    std::set<std::string> names;
    for (const auto& [product, section] : entries) {
        EXPECT_TRUE(names.insert(product).second) << "twice: " << product;
        EXPECT_NE(section, Section::Other) << product;
    }
    for (const Catalog* catalog : {&withDictionary(), &withoutDictionary()}) {
        for (const auto& [product, section] : entries) {
            SCOPED_TRACE(product);
            EXPECT_EQ(sectionName(catalog->sectionOf(catalog->productKey(product))),
                      std::string(sectionName(section)));
        }
    }
}

TEST(SectionTest, NamesAndOrder) {
    const char* expected[] = {"Warzywa i owoce",
                              "Pieczywo",
                              "Nabiał i jajka",
                              "Mięso i wędliny",
                              "Ryby",
                              "Mrożonki",
                              "Produkty sypkie",
                              "Przyprawy i dodatki",
                              "Konserwy i słoiki",
                              "Napoje",
                              "Słodycze i przekąski",
                              "Chemia i higiena",
                              "Dla dzieci",
                              "Dla zwierząt",
                              "Inne"};
    const auto order = defaultSectionOrder();
    for (int i = 0; i < kSectionCount; ++i) {
        EXPECT_STREQ(sectionName(order[static_cast<std::size_t>(i)]), expected[i]);
        EXPECT_EQ(sectionFromName(expected[i]), Section(i));
    }
    EXPECT_EQ(sectionFromName("Owoce"), std::nullopt);
    EXPECT_EQ(sectionFromInt(15), std::nullopt);
    EXPECT_EQ(sectionFromInt(-1), std::nullopt);
}

// The dictionary's preload held while the first frame is made: what is asked meanwhile
// starts once, on release; unheld, each ask starts at once.
TEST(DeferredStartTest, HeldStartsRunOnceOnRelease) {
    struct Case {
        const char* steps;  // r: request, h: hold, l: release
        int started;
    };
    const Case cases[] = {
        {"r", 1},    {"rr", 2}, {"h", 0},    {"hr", 0},     {"hrrr", 0}, {"hrrl", 1},
        {"hrlr", 2}, {"hl", 0}, {"hrll", 1}, {"hrlhrl", 2}, {"lr", 1},
    };
    for (const Case& c : cases) {
        int started = 0;
        DeferredStart start([&started] { ++started; });
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'r') start.request();
            if (*s == 'h') start.hold();
            if (*s == 'l') start.release();
        }
        EXPECT_EQ(started, c.started) << c.steps;
    }
}

// ---- word forms from the cache ------------------------------------------------------------

namespace {

// The dictionary Catalog::shared() opens.
std::string dictionaryFile(const std::string& extension) {
    const char* dir = std::getenv("PANTRELO_HUNSPELL_DIR");
    return std::string(dir && *dir ? dir : "/usr/share/hunspell") + "/pl_PL." + extension;
}

// Every product the tables above name, and the section dictionary's own.
std::vector<std::string> tabledProducts() {
    std::vector<std::string> names;
    for (const auto& c : kForms) names.insert(names.end(), {c.a, c.b});
    for (const auto& c : kSections) names.emplace_back(c.product);
    for (const auto& c : kPolishLines) names.emplace_back(c.name);
    for (const auto& [product, section] : Catalog::builtInEntries()) names.push_back(product);
    return names;
}

// The dictionary's answers for the tabled products, through a cache file and back.
struct Warmed {
    std::unique_ptr<Catalog> cold;
    StemAnswers answers;
};

Warmed warmed() {
    Warmed w;
    w.cold = std::make_unique<Catalog>(
        std::make_unique<Stemmer>(dictionaryFile("aff"), dictionaryFile("dic")));
    for (const auto& name : tabledProducts()) (void)w.cold->productKey(name);
    const auto dictionary = DictionaryIdentity::of(dictionaryFile("aff"), dictionaryFile("dic"));
    varn_test::TempDir dir("word_forms");
    std::string error;
    EXPECT_TRUE(writeWordFormCache(dir.file("word-forms"), *dictionary, w.cold->stemmer().answers(),
                                   &error))
        << error;
    auto read = readWordFormCache(dir.file("word-forms"), *dictionary);
    EXPECT_TRUE(read);
    if (read) w.answers = std::move(*read);
    return w;
}

}  // namespace

TEST(CatalogTest, AWarmCacheGivesTheDictionarysKeysAndSectionsWithoutLoadingIt) {
    if (!withDictionary().usesDictionary()) GTEST_SKIP() << "hunspell-pl is not installed";
    const Warmed w = warmed();
    EXPECT_GT(w.answers.size(), 300u);
    const Catalog warm(
        std::make_unique<Stemmer>(dictionaryFile("aff"), dictionaryFile("dic"), w.answers));
    EXPECT_TRUE(warm.usesDictionary());
    for (const auto& name : tabledProducts()) {
        SCOPED_TRACE(name);
        const std::string key = warm.productKey(name);
        EXPECT_EQ(key, w.cold->productKey(name));
        EXPECT_EQ(warm.sectionOf(key), w.cold->sectionOf(key));
    }
    EXPECT_FALSE(warm.stemmer().loaded());
    EXPECT_EQ(warm.stemmer().addedCount(), 0u);
}

// A word the cache lacks (a cache lost in a crash, a product never seen) waits for the
// dictionary rather than taking another key; the first new answer after each collection of
// them is announced once.
TEST(CatalogTest, AWordTheCacheLacksIsAskedOfTheDictionary) {
    if (!withDictionary().usesDictionary()) GTEST_SKIP() << "hunspell-pl is not installed";
    Warmed w = warmed();
    // Words the dictionary changes, which the exceptions do not reach and no table names.
    const char* const missing[] = {"brzoskwiniami", "winogronami", "rzodkiewkami"};
    for (const char* name : missing) ASSERT_FALSE(w.answers.count(name)) << name;
    auto stemmer = std::make_unique<Stemmer>(dictionaryFile("aff"), dictionaryFile("dic"),
                                             std::move(w.answers));
    int announced = 0;
    stemmer->onAdded([&announced] { ++announced; });
    const Catalog warm(std::move(stemmer));
    EXPECT_FALSE(warm.stemmer().loaded());
    EXPECT_EQ(warm.productKey(missing[0]), w.cold->productKey(missing[0]));
    EXPECT_TRUE(warm.stemmer().loaded());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(warm.productKey(missing[1]), w.cold->productKey(missing[1]));
    EXPECT_EQ(announced, 1);
    const StemAnswers collected = warm.stemmer().answers();
    EXPECT_TRUE(collected.count(missing[0]));
    EXPECT_TRUE(collected.count(missing[1]));
    EXPECT_EQ(warm.productKey(missing[2]), w.cold->productKey(missing[2]));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(warm.stemmer().addedCount(), 3u);
    EXPECT_NE(warm.productKey(missing[2]), missing[2]);
    for (const char* name : missing)
        EXPECT_EQ(warm.sectionOf(warm.productKey(name)),
                  w.cold->sectionOf(w.cold->productKey(name)));
}
