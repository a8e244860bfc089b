/*
 * Takes back the one remembered deletion or addition by editing the model's lists, keys and box
 * directly. GroceryListModel fills a Record with shared pointers and positions when it makes the
 * change; undo then finds the list by identity, repairs its items and lets itemsChanged refresh
 * the rows and save.
 */
#include "list/list_undo.h"

#include <algorithm>

#include "list/lists_model.h"

namespace pantrelo {

ListUndo* ListUndo::create(QQmlEngine* engine, QJSEngine* js) {
    return GroceryListModel::singletonPart(engine, js, &GroceryListModel::listUndo);
}

void ListUndo::undo() {
    // The record is emptied before anything else, so a second call finds None and does nothing.
    Record undo = std::exchange(m_record, Record{});
    GroceryListModel& m = m_model;
    switch (undo.kind) {
        case Record::None:
            return;
        case Record::Item: {
            const int listIndex = m.indexOf(undo.list);
            if (listIndex < 0) return;
            auto& items = undo.list->items;
            const int row = std::min(undo.position, static_cast<int>(items.size()));
            items.insert(items.begin() + row, undo.item);
            m.itemsChanged(listIndex);
            return;
        }
        case Record::Checked: {
            const int listIndex = m.indexOf(undo.list);
            if (listIndex < 0) return;
            auto& items = undo.list->items;
            // Positions are those before the deletion, in rising order, so each insertion makes
            // the next position right. With A B C D E and B and D deleted, B goes in at 1, then D
            // at 3.
            for (const auto& [position, item] : undo.removed) {
                const int row = std::min(position, static_cast<int>(items.size()));
                items.insert(items.begin() + row, item);
            }
            m.itemsChanged(listIndex, true);
            return;
        }
        case Record::Appended: {
            const int listIndex = m.indexOf(undo.list);
            if (listIndex < 0) return;
            auto& items = undo.list->items;
            for (const auto& [position, item] : undo.removed) std::erase(items, item);
            // Joined rows get back what they held, if they are still on the list.
            for (const auto& [item, before] : undo.joined) {
                if (std::find(items.begin(), items.end(), item) == items.end()) continue;
                item->quantity = before.quantity;
                item->unit = before.unit;
                item->measure = before.measure;
                // The row is the same object as before, which a refresh does not notice, so its
                // restored content is announced here.
                m.itemChangedInPlace(listIndex, item.get());
            }
            m.itemsChanged(listIndex);
            return;
        }
        case Record::List: {
            if (m.indexOf(undo.list) >= 0) return;
            // Back under its old key, which puts it at its old place in the key order.
            int position = 0;
            while (position < m.count() &&
                   varn::Key::compareKeys(m.m_keys[static_cast<std::size_t>(position)], undo.key) <
                       0)
                ++position;
            m.m_lists.insert(m.m_lists.begin() + position, undo.list);
            // Lists and keys are paired by position, so both take the insertion at the same place.
            m.m_keys.insert(m.m_keys.begin() + position, undo.key);
            m.m_listsSaver.write([&](varn::BoxBase& box) {
                return box.put(undo.key,
                               varn::Value(std::shared_ptr<const varn::Object>(undo.list)));
            });
            m.m_currentListIndex = -1;  // so that the setter shows the restored list
            m.setCurrentListIndex(position);
            return;
        }
    }
}

}  // namespace pantrelo
