// Records with every field set, and with the optional ones absent, shared by the golden tests
// of the frames and of the backup document.
#pragma once

#include <memory>
#include <string>

#include "records/list_records.h"
#include "records/recipe_record.h"
#include "records/store_record.h"

namespace pantrelo::samples {

inline std::shared_ptr<ListItem> item(std::string name, bool checked, std::int64_t quantity,
                                      UnitType unit, std::string measure = {}) {
    auto i = std::make_shared<ListItem>(std::move(name), checked, quantity, unit);
    i->measure = std::move(measure);
    return i;
}

inline std::shared_ptr<Recipe> recipe(std::int64_t id, varn::Value categories, bool favorite) {
    auto r = std::make_shared<Recipe>();
    r->id = id;
    r->title = "Placki ziemniaczane";
    r->products = {"1 kg ziemniaków", "2 jajka", ""};
    r->steps = {"Zetrzyj ziemniaki.", "Usmaż na złoto."};
    r->isFavorite = favorite;
    r->isCustom = true;
    r->categories = std::move(categories);
    return r;
}

inline std::shared_ptr<Store> fullStore() {
    auto s = std::make_shared<Store>();
    s->id = "node/123";
    s->name = "Żabka „Pod Zegarem”";
    s->address = "ul. Długa 1, Kraków";
    s->phoneNumber = "+48 12 345 67 89";
    s->website = "https://example.invalid/sklep";
    s->location = {50.061, 19.937};
    s->types = varn::Value(varn::ValueList{varn::Value("supermarket"), varn::Value("food")});
    return s;
}

// No address, telephone, website, location or types.
inline std::shared_ptr<Store> bareStore(std::string id, std::string name) {
    auto s = std::make_shared<Store>();
    s->id = std::move(id);
    s->name = std::move(name);
    return s;
}

}  // namespace pantrelo::samples
