// Every shopping list of the user and which one is current, kept in the boxes
// "groceryLists" (one GroceryList per integer key) and "lastOpenedList" ("index").
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/box_saver.h"
#include "core/model_registry.h"
#include "core/observable_model.h"
#include "list/list_export.h"
#include "list/list_undo.h"
#include "list/row_facts.h"
#include "list/section_memory.h"
#include "products/sections.h"
#include "records/list_records.h"
#include "storage/varn.h"

namespace pantrelo {

class GroceryListModel;

// The items of the current list as a list model, so that a view updates only the rows that
// changed instead of rebuilding a long list at every notification. Grouped by section, the
// rows follow the sections' order, and within a section the list's own order; ungrouped,
// the list's order. A row's item index is its place in the list, which every operation of
// GroceryListModel takes.
class ListItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ListItemsModel belongs to GroceryListModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        CheckedRole,
        QuantityRole,
        UnitRole,
        UnitLabelRole,
        // The quantity in decimal: QML numbers cannot hold every 64-bit quantity exactly.
        QuantityTextRole,
        // False for no amount (a stored -1): the row shows no figure.
        HasAmountRole,
        // The kitchen measure ("3 łyżki"), "" for none.
        MeasureRole,
        // The section's name and number.
        SectionRole,
        SectionIdRole,
        // The row is the first of its section (grouped): the header stands above it.
        SectionStartRole,
        // The item's place in the list.
        ItemIndexRole
    };
    Q_ENUM(Role)

    explicit ListItemsModel(GroceryListModel& owner);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return rowCount(); }
    // The item index of a row, and the row of an item index; -1 for none.
    Q_INVOKABLE int itemIndexAt(int row) const;
    Q_INVOKABLE int rowOfItem(int itemIndex) const;
    // The section number of a row; -1 for none.
    Q_INVOKABLE int sectionIdAt(int row) const;

signals:
    void countChanged();

private:
    friend class GroceryListModel;
    using ItemPtr = std::shared_ptr<pantrelo::ListItem>;
    // The items shown: the current list's, or none.
    [[nodiscard]] const std::vector<ItemPtr>* items() const;
    // Takes the rows from the current list again and tells the view the least change that
    // gets it there: one row in, out or moved, changed rows, the same rows reordered, or a
    // reset.
    void refresh();
    // When the list is the rows plus a few items appended: inserts their rows alone, each at
    // the end of its section; false, and nothing changes, otherwise.
    bool insertAppended();
    // When the list is the rows with the item at `from` moved to `to` (its place after the
    // move): moves that row alone within its section; false, and nothing changes, otherwise.
    bool itemMoved(int from, int to);
    void resetAll();
    // Row data of `item` changed in place.
    void itemChanged(const pantrelo::ListItem* item);
    struct Rows {
        std::vector<ItemPtr> items;
        std::vector<int> itemIndex;
        std::vector<int> section;
        // The row of each item index.
        std::vector<int> rowOf;
        [[nodiscard]] bool startsSection(std::size_t row) const {
            return section[row] >= 0 && (row == 0 || section[row - 1] != section[row]);
        }
    };
    [[nodiscard]] Rows computeRows();
    // After the rows changed to `next`, where row r was row `before(r)` of `now` (-1 for a
    // new row): tells the view of the rows whose section, section start or place in the
    // list changed, which a move or an insertion does not carry.
    void announceDerived(const Rows& now, const std::function<int(int)>& before);
    // When `next` holds the same rows in another order: takes them as one layout change;
    // false, and nothing changes, otherwise.
    bool reorderInPlace(Rows&& next);

    GroceryListModel& m_owner;
    Rows m_rows;
};

class GroceryListModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentListIndex READ currentListIndex WRITE setCurrentListIndex NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QStringList listNames READ listNames NOTIFY changed)
    Q_PROPERTY(QString currentListName READ currentListName NOTIFY changed)
    Q_PROPERTY(ListItemsModel* currentItems READ currentItems CONSTANT)
    // Items under section headers in the shop's order ("Grupuj według działów").
    Q_PROPERTY(bool grouped READ grouped WRITE setGrouped NOTIFY sectionsChanged)
    // The product knowledge (word forms, sections) has loaded and rows are grouped by it.
    Q_PROPERTY(bool productsReady READ productsReady NOTIFY sectionsChanged)
    // The sections in the shop's walking order: [{ id, name }].
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static GroceryListModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<GroceryListModel>(engine);
    }

    using ListPtr = std::shared_ptr<pantrelo::GroceryList>;
    using ItemPtr = std::shared_ptr<pantrelo::ListItem>;

    // Reads the open boxes "groceryLists" and "lastOpenedList" of `store`; failed writes go
    // to `saveStatus` and are written again from memory.
    explicit GroceryListModel(varn::BoxStore& store, SaveStatus* saveStatus = nullptr,
                              QObject* parent = nullptr);
    ~GroceryListModel() override;

    [[nodiscard]] const std::vector<ListPtr>& lists() const { return m_lists; }
    [[nodiscard]] int count() const { return static_cast<int>(m_lists.size()); }
    [[nodiscard]] QStringList listNames() const;
    [[nodiscard]] QString currentListName() const;
    [[nodiscard]] ListItemsModel* currentItems() { return &m_items; }

    // The list at currentListIndex; nullptr when there is none.
    [[nodiscard]] ListPtr currentList() const;
    [[nodiscard]] int currentListIndex() const { return m_currentListIndex; }
    // Writes the position under "index", then takes it; notifies.
    void setCurrentListIndex(int index);
    // Makes `list` current, found by identity; notifies twice.
    void changeListTo(const ListPtr& list);
    Q_INVOKABLE void changeListToIndex(int index);

    Q_INVOKABLE void newList(const QString& name);
    void newList(const QString& name, std::vector<ItemPtr> items);
    // Appends the list; returns its position.
    int addList(ListPtr list);
    Q_INVOKABLE void renameList(const QString& name, int index);
    Q_INVOKABLE void deleteList(int index);
    Q_INVOKABLE void deleteCurrentList();
    Q_INVOKABLE void deleteChecked(int index);
    Q_INVOKABLE void deleteItem(int itemIndex, int listIndex);
    void addItemToCurrentList(ItemPtr item);
    Q_INVOKABLE void addItemToCurrentList(const QString& name, qint64 quantity, int unit);
    Q_INVOKABLE bool itemChecked(int itemIndex) const;
    Q_INVOKABLE void setItemChecked(int itemIndex, bool checked);
    Q_INVOKABLE void saveUpdatedList(int index);

    // Screen operations on the current list.
    // Replaces item j with a new unchecked item; false when j is no longer an item.
    Q_INVOKABLE bool replaceItem(int itemIndex, const QString& name, qint64 quantity, int unit);
    // Moves the item at `from` to the gap `to` (gaps 0..n before the move); writes the list
    // back without notifying, the view moves the row at once.
    Q_INVOKABLE void moveItem(int from, int to);

    // Quantities typed in the item dialog: a signed decimal whole number that fits in 64
    // bits, blanks around it ignored. Anything else, a number beyond the range included, is
    // refused rather than wrapped or rounded.
    [[nodiscard]] static std::optional<qint64> readQuantity(const QString& text);
    Q_INVOKABLE bool isWholeQuantity(const QString& text) const {
        return readQuantity(text).has_value();
    }
    // addItemToCurrentList and replaceItem with the quantity as typed; false, and nothing
    // changes, when it is not a whole quantity.
    Q_INVOKABLE bool addItemFromText(const QString& name, const QString& quantity, int unit);
    Q_INVOKABLE bool replaceItemFromText(int itemIndex, const QString& name,
                                         const QString& quantity, int unit);

    // Undo of the three deletions a user can make by mistake: each restores exactly what was
    // removed, at its place, in memory and in the box. Valid until the next deletion.
    Q_INVOKABLE void deleteItemWithUndo(int itemIndex);
    Q_INVOKABLE void deleteCurrentListWithUndo();
    Q_INVOKABLE void deleteCheckedWithUndo(int index);
    // Appends `items` to the current list; "Cofnij" takes exactly them out again.
    void appendToCurrentListWithUndo(std::vector<ItemPtr> items);

    // Ingredient lines as recipes write them, read into products and added to the current
    // list: a product that an unticked row holds already joins it when the amounts convert,
    // the others are appended. "Cofnij" undoes exactly that. How many lines were added, and
    // how many of them joined a row.
    struct AddResult {
        int added = 0;
        int joined = 0;
    };
    AddResult addIngredientsToCurrentList(const std::vector<std::string>& lines);
    // The same for the screens: { added, joined }.
    Q_INVOKABLE QVariantMap addLinesToCurrentList(const QStringList& lines);
    // A new list named `name` of the lines, made current; its position.
    int addListFromIngredients(const QString& name, const std::vector<std::string>& lines);
    // "Dodano 6 produktów, 2 połączono z listą".
    [[nodiscard]] static QString addedMessage(int added, int joined);
    // The message of the last addIngredientsToCurrentList, "" when nothing joined.
    Q_INVOKABLE QString lastAddMessage() const { return m_lastAddMessage; }

    // Sections.
    [[nodiscard]] bool grouped() const;
    // Starts loading the word forms if nothing has yet.
    [[nodiscard]] bool productsReady();
    // The word forms load on a thread of their own when first needed (rows to group, a
    // question whether they are there) or a moment after start: a start on an empty list
    // does not pay for them.
    void loadWordForms();
    void setGrouped(bool grouped);
    [[nodiscard]] QVariantList sections() const;
    // The section's name on screen; "" for no section.
    [[nodiscard]] static QString nameOfSection(int sectionId);
    [[nodiscard]] Q_INVOKABLE QString sectionName(int sectionId) const {
        return nameOfSection(sectionId);
    }
    // The section an item of this name belongs to: the one learned for the product, else
    // the dictionary's.
    [[nodiscard]] pantrelo::products::Section sectionOfName(const std::string& name) const;
    [[nodiscard]] pantrelo::products::Section sectionOfKey(const std::string& key) const;
    // "Przenieś do działu…": the item's product belongs to `sectionId` from now on.
    Q_INVOKABLE void moveItemToSection(int itemIndex, int sectionId);
    // Moves the section one place up (-1) or down (+1) in the walking order; false at an end.
    Q_INVOKABLE bool moveSection(int sectionId, int step);
    // Puts the section at `position` of the walking order.
    Q_INVOKABLE void moveSectionTo(int sectionId, int position);
    // Screen rows: moves the item of `row` one row up or down within its section (grouped)
    // or the list; false when it stays.
    Q_INVOKABLE bool moveRow(int row, int step);
    // Moves the item of row `from` to the place of row `to`, within its section.
    Q_INVOKABLE void dropRow(int from, int to);
    [[nodiscard]] SectionMemory& sectionMemory() { return m_sections; }
    [[nodiscard]] const SectionMemory& sectionMemory() const { return m_sections; }

signals:
    void sectionsChanged();
    // A product added by hand joined the row of the same product; `message` says so.
    void joinedOnAdd(const QString& message);

public:
    // "Cofnij" of the deletions and additions above, and the list's text, PDF and print.
    [[nodiscard]] ListUndo& listUndo() { return m_undo; }
    [[nodiscard]] ListExport& listExport() { return m_export; }
    // That part of the screens' instance, for the part's own QML singleton; the engine never
    // owns it.
    template <class Part>
    static Part* singletonPart(QQmlEngine* engine, QJSEngine* js,
                               Part& (GroceryListModel::*part)()) {
        GroceryListModel* lists = create(engine, js);
        if (!lists) return nullptr;
        Part* object = &(lists->*part)();
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }

    // Closes the two boxes; the model is unusable afterwards.
    void dispose();

    // A copy of `collection` less the element at `index`.
    template <class T>
    [[nodiscard]] static std::vector<T> deleteFromSetIndex(const std::vector<T>& collection,
                                                           std::size_t index) {
        std::vector<T> out;
        out.reserve(collection.size());
        for (std::size_t i = 0; i < collection.size(); ++i)
            if (i != index) out.push_back(collection[i]);
        return out;
    }

private:
    using Undo = ListUndo::Record;
    // After the items of the list at `listIndex` changed: the rows follow (all afresh when
    // `reset`), the list is written and the screens are told.
    void itemsChanged(int listIndex, bool reset = false);
    // A row of the list at `listIndex` changed in place.
    void itemChangedInPlace(int listIndex, const pantrelo::ListItem* item);
    friend class ListItemsModel;
    friend class ListUndo;
    // Row facts that ask the catalog for keys and this model for sections.
    [[nodiscard]] ListRowFacts makeRowFacts() const;
    // Joins `item` into an unticked row of the same product in `list` or appends it; true
    // when it joined. `facts` are those of `list`'s rows.
    bool joinOrAppend(pantrelo::GroceryList& list, ItemPtr item, Undo& undo, ListRowFacts& facts);
    void notify();
    [[nodiscard]] int indexOf(const ListPtr& list) const;
    static ItemPtr makeItem(const QString& name, qint64 quantity, int unit);
    // A key for a new list: above every key the box has handed out or the model has taken.
    [[nodiscard]] varn::Key newListKey();

    varn::Box<pantrelo::GroceryList> m_listsBox;
    std::shared_ptr<varn::BoxBase> m_lastOpenedBox;
    std::vector<ListPtr> m_lists;
    // The key of each list in "groceryLists", position for position. Writes go by key, so a
    // box that is behind the model after a failed write never gets a list under another key.
    std::vector<varn::Key> m_keys;
    std::int64_t m_lastKey = -1;
    BoxSaver m_listsSaver;
    BoxSaver m_indexSaver;
    int m_currentListIndex = 0;
    SectionMemory m_sections;
    // The product key and section of each row of the current list, for joining and
    // grouping without looking every row up again.
    ListRowFacts m_facts = makeRowFacts();
    ListItemsModel m_items;
    ListUndo m_undo{*this};
    ListExport m_export{*this};
    QString m_lastAddMessage;
    bool m_disposed = false;
    bool m_wordFormsAsked = false;
};

}  // namespace pantrelo
