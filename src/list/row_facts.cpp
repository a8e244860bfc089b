#include "list/row_facts.h"

#include <algorithm>

namespace pantrelo {

void ListRowFacts::sync(const std::vector<ItemPtr>& items) {
    const std::size_t kept = std::min(items.size(), m_items.size());
    std::size_t same = 0;
    while (same < kept && m_items[same] == items[same]) ++same;
    if (same == m_items.size()) {
        // Unchanged, or grown at the end: the index grows with it.
        for (std::size_t i = same; i < items.size(); ++i) append(items[i]);
        return;
    }
    // Only the rows between the unchanged start and the unchanged end differ: one row in,
    // out, replaced or moved, as a screen changes them, costs no lookup of the others.
    std::size_t tail = 0;
    while (tail < kept - same &&
           m_items[m_items.size() - 1 - tail] == items[items.size() - 1 - tail])
        ++tail;
    const std::size_t oldEnd = m_items.size() - tail, newEnd = items.size() - tail;
    const auto at = [](auto& v, std::size_t i) { return v.begin() + std::ptrdiff_t(i); };
    if (newEnd == same) {
        // Rows removed: the others keep their order, and the index stays good without them.
        for (std::size_t i = same; m_indexValid && i < oldEnd; ++i) unindex(i);
        m_facts.erase(at(m_facts, same), at(m_facts, oldEnd));
        m_items.erase(at(m_items, same), at(m_items, oldEnd));
        return;
    }
    dropIndex();
    if (oldEnd == same) {  // rows inserted
        std::vector<Facts> added;
        for (std::size_t i = same; i < newEnd; ++i) added.push_back(factsOf(items[i]->name));
        m_facts.insert(at(m_facts, same), std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
        m_items.insert(at(m_items, same), at(items, same), at(items, newEnd));
        return;
    }
    if (oldEnd == newEnd && oldEnd - same >= 2) {
        // One row moved up to `same`, or down from it.
        const bool up = items[same] == m_items[oldEnd - 1] &&
                        std::equal(at(items, same + 1), at(items, newEnd), at(m_items, same));
        const bool down = !up && items[newEnd - 1] == m_items[same] &&
                          std::equal(at(items, same), at(items, newEnd - 1), at(m_items, same + 1));
        if (up || down) {
            const std::size_t pivot = up ? oldEnd - 1 : same + 1;
            std::rotate(at(m_facts, same), at(m_facts, pivot), at(m_facts, oldEnd));
            std::rotate(at(m_items, same), at(m_items, pivot), at(m_items, oldEnd));
            return;
        }
    }
    // Anything else: the old facts by item, taken where they still apply.
    std::unordered_map<const pantrelo::ListItem*, std::size_t> old;
    old.reserve(oldEnd - same);
    for (std::size_t i = same; i < oldEnd; ++i) old.emplace(m_items[i].get(), i);
    std::vector<Facts> middle;
    middle.reserve(newEnd - same);
    for (std::size_t i = same; i < newEnd; ++i) {
        if (auto it = old.find(items[i].get()); it != old.end()) {
            middle.push_back(std::move(m_facts[it->second]));
            old.erase(it);  // an item twice in the list gets its facts again
        } else {
            middle.push_back(factsOf(items[i]->name));
        }
    }
    m_facts.erase(at(m_facts, same), at(m_facts, oldEnd));
    m_facts.insert(at(m_facts, same), std::make_move_iterator(middle.begin()),
                   std::make_move_iterator(middle.end()));
    m_items.erase(at(m_items, same), at(m_items, oldEnd));
    m_items.insert(at(m_items, same), at(items, same), at(items, newEnd));
}

ListRowFacts::Facts ListRowFacts::factsOf(const std::string& name) const {
    Facts facts;
    facts.key = m_keyOf(name);
    facts.section = m_sectionOf(facts.key);
    return facts;
}

const ListRowFacts::Facts& ListRowFacts::append(const ItemPtr& item) {
    return append(item, factsOf(item->name));
}

const ListRowFacts::Facts& ListRowFacts::append(const ItemPtr& item, Facts facts) {
    m_items.push_back(item);
    m_facts.push_back(std::move(facts));
    if (m_indexValid && !m_facts.back().key.empty()) m_byKey[m_facts.back().key].push_back(item);
    return m_facts.back();
}

void ListRowFacts::resection() {
    for (Facts& facts : m_facts) facts.section = m_sectionOf(facts.key);
}

void ListRowFacts::clear() {
    m_items.clear();
    m_facts.clear();
    dropIndex();
}

void ListRowFacts::unindex(std::size_t row) {
    const auto it = m_byKey.find(m_facts[row].key);
    if (it == m_byKey.end()) return;
    std::erase(it->second, m_items[row]);
    if (it->second.empty()) m_byKey.erase(it);
}

void ListRowFacts::dropIndex() {
    m_indexValid = false;
    m_byKey.clear();
}

void ListRowFacts::buildIndex() {
    m_byKey.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (!m_facts[i].key.empty()) m_byKey[m_facts[i].key].push_back(m_items[i]);
    m_indexValid = true;
}

const std::vector<ListRowFacts::ItemPtr>* ListRowFacts::rowsWithKey(const std::string& key) {
    if (!m_indexValid) buildIndex();
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? nullptr : &it->second;
}

}  // namespace pantrelo
