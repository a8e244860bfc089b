#include "records/recipe_record.h"

#include "records/field_record.h"

namespace pantrelo {

using records::FieldReader;
using records::writeField;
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
    return o && o->id == id && o->title == title && o->products == products && o->steps == steps &&
           o->isFavorite == isFavorite && o->isCustom == isCustom && o->categories == categories;
}

std::vector<std::pair<std::string, Value>> Recipe::fields() const {
    return {{"id", Value(id)},
            {"title", Value(title)},
            {"products", Value::textList(products)},
            {"steps", Value::textList(steps)},
            {"isFavorite", Value(isFavorite)},
            {"isCustom", Value(isCustom)},
            {"categories", categories}};
}

namespace {

class RecipeAdapter final : public varn::TypeAdapterFor<Recipe> {
public:
    int typeId() const override { return 3; }

protected:
    std::shared_ptr<const Recipe> readRecord(varn::BinaryReader& r) const override {
        FieldReader f(r, "Recipe");
        auto recipe = std::make_shared<Recipe>();
        recipe->id = f.integer(0, "id");
        recipe->title = f.text(1, "title");
        recipe->products = f.textList(2, "products");
        recipe->steps = f.textList(3, "steps");
        recipe->isFavorite = f.boolean(4, "isFavorite");
        recipe->isCustom = f.boolean(5, "isCustom");
        recipe->categories = f.list(7, "categories");
        return recipe;
    }
    void writeRecord(varn::BinaryWriter& w, const Recipe& v) const override {
        w.writeByte(7);
        writeField(w, 0, Value(v.id));
        writeField(w, 1, Value(v.title));
        writeField(w, 2, Value::textList(v.products));
        writeField(w, 3, Value::textList(v.steps));
        writeField(w, 4, Value(v.isFavorite));
        writeField(w, 5, Value(v.isCustom));
        writeField(w, 7, v.categories);
    }
};

}  // namespace

std::shared_ptr<const varn::TypeAdapter> makeRecipeAdapter() {
    return std::make_shared<RecipeAdapter>();
}

}  // namespace pantrelo
