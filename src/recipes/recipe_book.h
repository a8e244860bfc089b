// The pure parts of the recipe book, without models or boxes: category order, and the
// entries a browser tab lists (filter, tag, order, groups).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "recipes/recipe_json.h"
#include "records/recipe_record.h"

namespace pantrelo {

namespace recipes {

// Ascending by the lower-case form, code unit by code unit; "Inne" last. Duplicates go.
[[nodiscard]] QStringList sortCategories(const QStringList& names);
// Every category of `list`, in category order.
[[nodiscard]] QStringList getCategories(const std::vector<RecipePtr>& list);

[[nodiscard]] QString toQString(const std::string& text);
[[nodiscard]] QStringList categoriesOf(const pantrelo::Recipe& recipe);

// Lower-case form without diacritics ("Żurek" -> "zurek", "ŁÓDŹ" -> "lodz"), for search.
[[nodiscard]] QString foldForSearch(const QString& text);

enum class Tab { recipes = 0, custom = 1, favorites = 2 };
// The members of SettingsModel::RecipesSort, in its order.
enum class Order { alphabetically = 0, byCategory = 1, none = 2 };

// What a browser tab needs of one recipe, kept by the model so that a rebuild only
// compares ready keys.
struct RecipeKeys {
    QString tagAlphabetical;  // "A".."Z", "0".."9" or "#"
    bool startsAlphanumeric = false;
    QString lowerTitle;
    QString firstCategory;  // "Inne" when there is none
    QString lowerFirstCategory;
    bool hasCategories = false;
    QString searchText;  // folded title and products
};
[[nodiscard]] RecipeKeys makeKeys(const pantrelo::Recipe& recipe);

struct Entry {
    int index = 0;  // position in the model's recipes
    QString tag;
    bool showsHeader = false;
};

struct EntryQuery {
    Tab tab = Tab::recipes;
    Order order = Order::alphabetically;
    QStringList selectedCategories;
    QString search;  // as typed; matched folded
};
// The entries of one tab: listed by the tab, passing the category filter and the search,
// ordered, with group heads marked. `keys` runs parallel to `recipes`.
[[nodiscard]] std::vector<Entry> buildEntries(const std::vector<RecipePtr>& recipes,
                                              const std::vector<RecipeKeys>& keys,
                                              const EntryQuery& query);

}  // namespace recipes

}  // namespace pantrelo
