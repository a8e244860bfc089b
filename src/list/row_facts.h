// What the product knowledge says of each row of one list, kept between changes: a row's
// product key and section are worked out once, when the row first appears, instead of at
// every change of a long list. A row is the same as long as it is the same item: items are
// never renamed in place (an edit makes a new item), so the facts stay true for as long as
// the item is held here, which also keeps its address from being taken by another.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "products/sections.h"
#include "records/list_records.h"

namespace pantrelo {

class ListRowFacts {
public:
    using ItemPtr = std::shared_ptr<pantrelo::ListItem>;
    using Section = pantrelo::products::Section;
    struct Facts {
        std::string key;
        Section section = Section::Other;
    };
    // The key of a product name, and the section of a key.
    using KeyOf = std::function<std::string(const std::string& name)>;
    using SectionOf = std::function<Section(const std::string& key)>;

    ListRowFacts(KeyOf keyOf, SectionOf sectionOf)
        : m_keyOf(std::move(keyOf)), m_sectionOf(std::move(sectionOf)) {}

    // Brings the facts in line with `items`, row for row. Rows that are the same items as
    // before keep theirs; only new items are looked up. A list that only grew at its end
    // costs a comparison per row.
    void sync(const std::vector<ItemPtr>& items);
    // The facts of row `i` as of the last sync.
    [[nodiscard]] const Facts& at(std::size_t i) const { return m_facts[i]; }
    [[nodiscard]] std::size_t size() const { return m_items.size(); }
    // `item` was appended to the list last synced: its facts, kept as if synced; `facts`
    // when they are known already.
    const Facts& append(const ItemPtr& item);
    const Facts& append(const ItemPtr& item, Facts facts);
    // The facts of a name, as a new row of it would get them.
    [[nodiscard]] Facts factsOf(const std::string& name) const;
    // The sections again from the kept keys: what decides them has changed.
    void resection();
    void clear();

    // The rows holding the product `key`, ticked or not, in the list's order; nullptr for
    // none.
    [[nodiscard]] const std::vector<ItemPtr>* rowsWithKey(const std::string& key);

private:
    void buildIndex();
    void dropIndex();
    // Takes row `row` out of the index.
    void unindex(std::size_t row);

    KeyOf m_keyOf;
    SectionOf m_sectionOf;
    std::vector<ItemPtr> m_items;
    std::vector<Facts> m_facts;
    // Rows by product key; rebuilt after any change but rows added at the end or removed.
    std::unordered_map<std::string, std::vector<ItemPtr>> m_byKey;
    bool m_indexValid = false;
};

}  // namespace pantrelo
