// Writes the boxes of a profile after about five years of use into a documents directory,
// through the application's own record codecs and the box store: 200 shopping lists of 40
// items, 300 own recipes, 100 favourite recipes, 50 favourite stores and 2 000 cached
// searches of 20 stores each, and a chosen place to search around. Every name is made up here. The
// same seed gives the same bytes.
//
//   large_profile DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/startup.h"
#include "map/stores/geo.h"
#include "records/box_names.h"
#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/store_record.h"
#include "storage/future.h"
#include "storage/varn.h"

using namespace pantrelo;

namespace {

// These counts size the whole profile. Together they lead to 2 555 puts: 200 lists, 1 last-opened
// entry, 300 recipes, 1 favourites list, 50 stores, 2 000 searches and 3 fields of the chosen
// place.
constexpr int kLists = 200;
constexpr int kItemsPerList = 40;
constexpr int kOwnRecipes = 300;
constexpr int kFavouriteBuiltIn = 30;  // of the book's recipes, ids 1 to 70
// Favourites take every fourth own recipe, so the last index is 69 * 4 = 276. It must stay below
// kOwnRecipes, or the read of ownIds in main runs past its end.
constexpr int kFavouriteOwn = 70;
constexpr int kFavouriteStores = 50;
constexpr int kCachedSearches = 2000;
constexpr int kStoresPerSearch = 20;
// Shared by the favourite stores, the first five cached searches and the chosen place. The cache
// keys of those searches are built from these two numbers, so they stay in step with the place
// written at the end.
constexpr double kHomeLat = 53.01;
constexpr double kHomeLng = 18.60;

// An entry is chosen by a draw modulo the table's size. Reordering or resizing a table changes
// which words are written, but not how many numbers are drawn, so the draws for other fields stay
// as they were.
const std::vector<std::string> kProducts = {"mleko",
                                            "chleb żytni",
                                            "masło",
                                            "jajka",
                                            "ser żółty",
                                            "twaróg",
                                            "jogurt naturalny",
                                            "śmietana 18%",
                                            "kefir",
                                            "pomidory",
                                            "ogórki",
                                            "ziemniaki",
                                            "marchew",
                                            "cebula",
                                            "czosnek",
                                            "pietruszka",
                                            "koperek",
                                            "jabłka",
                                            "gruszki",
                                            "banany",
                                            "śliwki",
                                            "kapusta kiszona",
                                            "buraki",
                                            "papryka czerwona",
                                            "sałata",
                                            "mąka pszenna",
                                            "cukier",
                                            "sól",
                                            "pieprz",
                                            "kasza gryczana",
                                            "ryż",
                                            "makaron świderki",
                                            "olej rzepakowy",
                                            "ocet",
                                            "musztarda",
                                            "kiełbasa",
                                            "szynka",
                                            "pierś z kurczaka",
                                            "łopatka wieprzowa",
                                            "śledzie",
                                            "dorsz",
                                            "herbata",
                                            "kawa mielona",
                                            "kakao",
                                            "miód",
                                            "dżem truskawkowy",
                                            "płatki owsiane",
                                            "bułki",
                                            "rogale",
                                            "woda mineralna",
                                            "sok jabłkowy",
                                            "groszek",
                                            "fasola",
                                            "kukurydza",
                                            "pieczarki",
                                            "chrzan",
                                            "majonez",
                                            "drożdże",
                                            "proszek do pieczenia",
                                            "wafle"};
const std::vector<std::string> kListNames = {
    "Zakupy na tydzień", "Weekend", "Grill u Marty", "Święta",    "Działka",
    "Urodziny Oli",      "Obiad",   "Do szkoły",     "Wyjazd",    "Śniadania",
    "Kolacja",           "Ciasto",  "Apteka i dom",  "Na szybko", "Zapasy"};
const std::vector<std::string> kDishes = {"Zupa",      "Placki",     "Sałatka", "Gulasz", "Pierogi",
                                          "Kotlety",   "Zapiekanka", "Risotto", "Leczo",  "Krem",
                                          "Naleśniki", "Racuchy",    "Pasztet", "Tarta"};
const std::vector<std::string> kWith = {
    "z dynią",     "z kaszą",     "z grzybami",    "po babcinemu", "z koperkiem",
    "z serem",     "na szybko",   "ze szpinakiem", "z jabłkami",   "z cebulką",
    "po góralsku", "z soczewicą", "z ziemniakami", "z papryką",    "z twarogiem"};
const std::vector<std::string> kCategories = {"Zupy",      "Obiady",  "Śniadania", "Desery",
                                              "Przekąski", "Kolacje", "Wege"};
const std::vector<std::string> kSteps = {"Warzywa umyj, obierz i pokrój w kostkę.",
                                         "Na patelni rozgrzej olej i zeszklij cebulę.",
                                         "Dodaj resztę składników i duś pod przykryciem 20 minut.",
                                         "Dopraw solą i pieprzem do smaku.",
                                         "Piecz w 180 stopniach przez 35 minut.",
                                         "Podawaj na ciepło, posypane świeżymi ziołami."};
const std::vector<std::string> kShopWords = {
    "Pod Lipą",     "Bursztyn", "Koszyczek", "Przy Rynku", "Jutrzenka", "Stokrotka Polna",
    "Zielony Kram", "U Zenka",  "Spichlerz", "Wrzos",      "Kłosek",    "Mrówka Domowa"};
const std::vector<std::string> kShopKinds = {"Sklep",     "Delikatesy", "Market",
                                             "Piekarnia", "Warzywniak", "Sklep spożywczy"};
const std::vector<std::string> kStreets = {"Kwiatowa", "Lipowa",    "Polna",  "Szkolna", "Leśna",
                                           "Ogrodowa", "Słoneczna", "Krótka", "Długa"};

// Makes the random records from one stream of numbers. Each draw moves the stream on, so a draw
// added or removed in one method changes the records made after it, in later boxes too.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_rng(seed) {}

    // Gives 0 to n - 1 for one draw; a draw of 13 with n = 5 gives 3. n must be positive, because
    // zero would divide by zero.
    int below(int n) { return static_cast<int>(m_rng() % static_cast<std::uint32_t>(n)); }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        // Costs one draw whatever the table's size. The table must not be empty, and the result
        // refers into it rather than copying the entry.
        return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
    }
    double between(double low, double high) {
        // The divisor is the largest number std::mt19937 produces, so the fraction runs from 0 to
        // 1 with both ends included, and high itself can come out.
        return low + (high - low) * (static_cast<double>(m_rng()) / 4294967295.0);
    }

    // n counts from zero and shows only in the name, as n + 1, which keeps names distinct even
    // when the same word is picked for two lists.
    std::shared_ptr<GroceryList> list(int n) {
        auto list = std::make_shared<GroceryList>();
        list->name = pick(kListNames) + " " + std::to_string(n + 1);
        for (int i = 0; i < kItemsPerList; ++i) {
            // The draw, 0 to 4, is taken directly as the enumerator's value, so renumbering
            // UnitType would change the units written.
            const auto unit = static_cast<UnitType>(below(5));
            // Grams and millilitres get round hundreds from 100 to 1000, other units 1 to 4.
            // Either branch draws once: a remainder of 4 gives 500 for grams, and a remainder of 2
            // gives 3 for the other units.
            const std::int64_t quantity = unit == UnitType::grams || unit == UnitType::milliliters
                                              ? 100 * (1 + below(10))
                                              : 1 + below(4);
            // The first 30 items may repeat a product. From index 30 on the index is appended, as
            // in "mleko 30", so the last ten differ from each other and from the rest.
            auto item = std::make_shared<ListItem>(
                pick(kProducts) + (i >= 30 ? " " + std::to_string(i) : ""), below(3) == 0, quantity,
                unit);
            // About one item in ten gets a measure. The second draw happens only then, so lists
            // use differing amounts of the random stream.
            if (below(10) == 0) item->measure = std::to_string(1 + below(3)) + " łyżki";
            list->items.push_back(std::move(item));
        }
        return list;
    }

    // The id comes from the caller and uses no draw; titles are picked independently, so several
    // recipes can share one.
    std::shared_ptr<Recipe> recipe(std::int64_t id) {
        auto recipe = std::make_shared<Recipe>();
        recipe->id = id;
        recipe->title = pick(kDishes) + " " + pick(kWith);
        // The count, 6 to 15, is drawn once in the loop's initializer. Drawn in the condition, it
        // would change on each pass and use up extra numbers.
        for (int i = 0, n = 6 + below(10); i < n; ++i)
            recipe->products.push_back(std::to_string(1 + below(500)) + " g " + pick(kProducts));
        // Gives 3 to 6 steps, picked independently, so a recipe can hold the same step twice.
        for (int i = 0, n = 3 + below(4); i < n; ++i) recipe->steps.push_back(pick(kSteps));
        recipe->isCustom = true;
        std::vector<std::string> categories{pick(kCategories)};
        // About a third of the recipes get a second category, which may equal the first, since
        // nothing filters duplicates.
        if (below(3) == 0) categories.push_back(pick(kCategories));
        recipe->categories = varn::Value::textList(categories);
        return recipe;
    }

    // n alone decides the id, so two calls with the same n give the same id while the name,
    // address and other drawn fields differ. Callers choose n to control which ids repeat.
    std::shared_ptr<Store> store(int n, double lat, double lng) {
        auto store = std::make_shared<Store>();
        store->id = "osm:node/" + std::to_string(700000000 + n);
        store->name = pick(kShopKinds) + " " + pick(kShopWords);
        store->address = "ul. " + pick(kStreets) + " " + std::to_string(1 + below(120)) + ", Toruń";
        // Half of the stores have a phone number. Starting from 100 and 10 keeps the groups at
        // three, two and two digits without padding.
        if (below(2) == 0)
            store->phoneNumber = "+48 56 " + std::to_string(100 + below(900)) + " " +
                                 std::to_string(10 + below(90)) + " " +
                                 std::to_string(10 + below(90));
        if (below(4) == 0) store->website = "https://sklep" + std::to_string(n) + ".example";
        // Scatters the store by up to about 1.1 km north or south and, at this latitude, about 1
        // km east or west. The braces fix the order of the draws: latitude first, then longitude.
        store->location = {lat + between(-0.01, 0.01), lng + between(-0.015, 0.015)};
        store->types = varn::Value::textList({"shop", below(2) ? "supermarket" : "convenience"});
        return store;
    }

private:
    std::mt19937 m_rng;
};

// Opens one box, lets write fill it, and closes it before returning, so the boxes are written one
// after another. write runs once, inside the call, which is why the callers' lambdas can capture
// locals by reference.
template <class Write>
void fillBox(varn::ManualExecutor& ex, varn::BoxStore& store, const char* name,
             varn::ValueType type, Write&& write) {
    auto box = varn::waitFor(ex, store.openBox(name, type));
    write(*box);
    // The result of each put is dropped by the callers, so the executor is drained here, before
    // the box is closed.
    ex.drain();
    varn::waitFor(ex, box->close());
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when an exception is caught while the boxes are written,
// and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: large_profile DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Creates missing parent directories too, and accepts a directory that already exists.
    std::filesystem::create_directories(dir);
    try {
        // Declared before the store, which is built on it, so that it is destroyed after the
        // store.
        varn::ManualExecutor ex;
        varn::BoxStore store(ex);
        store.init(dir);
        // Comes before the first box is opened, because the boxes below hold GroceryList, Recipe
        // and Store objects.
        registerAdapters(store);
        // One generator with a fixed seed serves every box, so the order of the fillBox calls
        // below is part of what determines the output.
        Generator gen(2027);
        std::size_t puts = 0;
        // Counts calls, not distinct keys; the total is printed at the end.
        auto put = [&puts](varn::BoxBase& box, varn::Key key, varn::Value value) {
            (void)box.put(std::move(key), std::move(value));
            ++puts;
        };

        // Lists are keyed by the integers 0 to 199, and the last-opened entry written next holds
        // 0, the key of the first one.
        fillBox(ex, store, box_names::kGroceryLists, varn::ValueType::of<GroceryList>(),
                [&](varn::BoxBase& box) {
                    for (int i = 0; i < kLists; ++i)
                        put(box, varn::Key(std::int64_t{i}),
                            varn::Value(std::shared_ptr<const varn::Object>(gen.list(i))));
                });
        fillBox(ex, store, box_names::kLastOpenedList, varn::ValueType::dynamic(),
                [&](varn::BoxBase& box) {
                    put(box, varn::Key(box_names::kLastOpenedListKey),
                        varn::Value(std::int64_t{0}));
                });
        // Filled while the own recipes are written and read when the favourites are, so those two
        // boxes must keep this order.
        std::vector<std::int64_t> ownIds;
        fillBox(ex, store, box_names::kCustomRecipes, varn::ValueType::of<Recipe>(),
                [&](varn::BoxBase& box) {
                    for (int i = 0; i < kOwnRecipes; ++i) {
                        // Numbered as the application numbers a new recipe.
                        const std::int64_t id = std::stoll("2137" + std::to_string(i) + "69");
                        ownIds.push_back(id);
                        put(box, varn::Key(id),
                            varn::Value(std::shared_ptr<const varn::Object>(gen.recipe(id))));
                    }
                });
        fillBox(ex, store, box_names::kFavoriteRecipes, varn::ValueType::dynamic(),
                [&](varn::BoxBase& box) {
                    std::vector<std::int64_t> favourites;
                    // Takes the odd ids 1, 3, 5 up to 59.
                    for (int i = 0; i < kFavouriteBuiltIn; ++i) favourites.push_back(1 + 2 * i);
                    for (int i = 0; i < kFavouriteOwn; ++i)
                        favourites.push_back(ownIds[static_cast<std::size_t>(i * 4)]);
                    // All 100 favourites go into one list under a single key, built-in ids first,
                    // so this box adds one entry to the count.
                    put(box, varn::Key(box_names::kFavoriteRecipesKey),
                        varn::Value::intList(favourites));
                });
        fillBox(ex, store, box_names::kFavoriteStores, varn::ValueType::dynamic(),
                [&](varn::BoxBase& box) {
                    for (int i = 0; i < kFavouriteStores; ++i) {
                        // Numbers 0, 7, 14 up to 343 also occur in the first 18 cached searches,
                        // so favourites share ids with cached stores, though their other fields
                        // are drawn separately.
                        auto s = gen.store(7 * i, kHomeLat, kHomeLng);
                        // Copied out first, because s is moved into the value in the call below
                        // while the id is still needed for the key.
                        const std::string id = s->id;
                        put(box, varn::Key(id),
                            varn::Value(std::shared_ptr<const varn::Object>(std::move(s))));
                    }
                });
        fillBox(ex, store, box_names::kStores, varn::ValueType::dynamic(), [&](varn::BoxBase& box) {
            for (int i = 0; i < kCachedSearches; ++i) {
                // Searches around the places a user goes, over a few years; the first five
                // around the chosen place, one per store distance.
                const bool home = i < 5;
                // The first five searches draw nothing for their place or radius. The others fall
                // between 52.9 and 53.15 north and 18.45 and 18.80 east, an area that includes the
                // chosen place.
                const double lat = home ? kHomeLat : 52.9 + gen.between(0, 0.25);
                const double lng = home ? kHomeLng : 18.45 + gen.between(0, 0.35);
                // The first five get 1000, 2000, 3000, 4000 and 5000 in turn; later ones draw one
                // of the same five values.
                const std::int64_t radius = std::int64_t{1000} * (home ? i + 1 : 1 + gen.below(5));
                varn::ValueList stores;
                // Each search takes its own block of 20 store numbers, search 2 for instance 40 to
                // 59, so no store id repeats between searches.
                for (int s = 0; s < kStoresPerSearch; ++s)
                    stores.emplace_back(std::shared_ptr<const varn::Object>(
                        gen.store(i * kStoresPerSearch + s, lat, lng)));
                // The key is made from the same centre and radius as this search, so a lookup has
                // to use exactly these values to find the entry.
                put(box, varn::Key("osm:" + storesCacheKey(lat, lng, radius)),
                    varn::Value(std::move(stores)));
            }
        });
        // The place the user chose to search around.
        fillBox(ex, store, box_names::kChosenPlace, varn::ValueType::dynamic(),
                [&](varn::BoxBase& box) {
                    // The place is stored as three separate entries, a text and two numbers,
                    // rather than as one object.
                    put(box, varn::Key("name"), varn::Value("Toruń"));
                    put(box, varn::Key("latitude"), varn::Value(kHomeLat));
                    put(box, varn::Key("longitude"), varn::Value(kHomeLng));
                });
        // Waited for before the success line is printed, so a failure thrown while closing ends in
        // the catch block instead.
        varn::waitFor(ex, store.close());
        std::printf("large profile in %s: %zu entries\n", dir.c_str(), puts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "large_profile: %s\n", e.what());
        return 1;
    }
    return 0;
}
