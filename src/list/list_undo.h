// "Cofnij" for the shopping lists: the last deletion a user can make by mistake (an item, a
// list, the ticked items) or the last addition of several products, undone exactly: what was
// removed comes back at its place, rows joined get back what they held, in memory and in the
// box. One step, valid until the next such change.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <memory>
#include <utility>
#include <vector>

#include "records/list_records.h"
#include "storage/varn.h"

class QQmlEngine;
class QJSEngine;

namespace pantrelo {

class GroceryListModel;

class ListUndo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The screens' instance: that of the application's lists.
    static ListUndo* create(QQmlEngine* engine, QJSEngine* js);

    using ListPtr = std::shared_ptr<pantrelo::GroceryList>;
    using ItemPtr = std::shared_ptr<pantrelo::ListItem>;
    // What one step takes back.
    struct Record {
        enum Kind { None, Item, List, Checked, Appended } kind = None;
        ListPtr list;      // the list concerned (identity)
        int position = 0;  // item or list position
        ItemPtr item;      // Item
        varn::Key key;     // List: its key in "groceryLists"
        // Checked: position and item, in order; Appended: the items appended
        std::vector<std::pair<int, ItemPtr>> removed;
        // Appended: the rows joined, with what they held before
        std::vector<std::pair<ItemPtr, pantrelo::ListItem>> joined;
    };

    explicit ListUndo(GroceryListModel& lists) : m_model(lists) {}

    Q_INVOKABLE bool canUndo() const { return m_record.kind != Record::None; }
    Q_INVOKABLE void undo();
    // The step "Cofnij" takes from now on.
    void remember(Record record) { m_record = std::move(record); }

private:
    GroceryListModel& m_model;
    Record m_record;
};

}  // namespace pantrelo
