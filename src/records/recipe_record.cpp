#include "records/recipe_record.h"

#include "records/record_fields.h"

namespace pantrelo {

using varn::Value;

std::vector<std::string> Recipe::categoryTexts() const {
    std::vector<std::string> out;
    if (!categories.isAnyList()) return out;
    for (std::size_t i = 0; i < categories.listSize(); ++i) {
        Value v = categories.listAt(i);
        if (v.isText()) out.emplace_back(v.asText());
    }
    return out;
}

bool Recipe::equals(const varn::Object& other) const {
    auto* o = dynamic_cast<const Recipe*>(&other);
    return o && records::fieldsEqual(*this, *o);
}

std::vector<std::pair<std::string, Value>> Recipe::fields() const {
    return records::fieldValues(*this);
}

std::shared_ptr<const varn::TypeAdapter> makeRecipeAdapter() {
    return std::make_shared<records::TableAdapter<Recipe, 3>>();
}

}  // namespace pantrelo
