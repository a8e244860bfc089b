// The built-in recipe book's JSON file, read straight into recipes.
#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "records/recipe_record.h"

namespace pantrelo {

namespace recipes {

using RecipePtr = std::shared_ptr<pantrelo::Recipe>;

// The recipes of the built-in file in file order. `complete` is false when reading stopped
// at an element that breaks the rules (or the text is not a JSON array); the recipes before
// that element are kept.
struct BookReading {
    std::vector<RecipePtr> recipes;
    bool complete = false;
};
[[nodiscard]] BookReading readRecipeBook(const QByteArray& json);

}  // namespace recipes

}  // namespace pantrelo
