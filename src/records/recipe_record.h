// A recipe, built-in or the user's own, as stored in the box "customRecipes".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/type_adapter.h"
#include "storage/value.h"

namespace pantrelo {

struct Recipe final : varn::Object {
    static constexpr std::string_view staticTypeName = "Recipe";
    std::int64_t id = 0;
    std::string title;
    std::vector<std::string> products;
    std::vector<std::string> steps;
    bool isFavorite = false;
    bool isCustom = false;
    // Any list; the editor builds a list of texts.
    varn::Value categories = varn::Value::textList({});

    [[nodiscard]] std::vector<std::string> categoryTexts() const;
    [[nodiscard]] std::string typeName() const override { return "Recipe"; }
    [[nodiscard]] bool equals(const varn::Object& other) const override;
    [[nodiscard]] std::vector<std::pair<std::string, varn::Value>> fields() const override;
};

std::shared_ptr<const varn::TypeAdapter> makeRecipeAdapter();

}  // namespace pantrelo
