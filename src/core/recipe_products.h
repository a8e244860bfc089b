// The recipes' products as quick add offers them, without the lists knowing the recipe book:
// the recipes' model implements this and is published as it in the model registry, where the
// lists find it.
#pragma once

#include <string>
#include <vector>

namespace pantrelo {

class RecipeProductSource {
public:
    virtual ~RecipeProductSource() = default;
    // Every ingredient line of every recipe, as written.
    [[nodiscard]] virtual std::vector<std::string> ingredientLines() const = 0;
};

}  // namespace pantrelo
