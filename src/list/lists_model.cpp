#include "list/lists_model.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "products/catalog.h"
#include "products/ingredient_line.h"
#include "products/joining.h"
#include "products/text.h"
#include "records/box_names.h"

namespace pantrelo {

using products::Section;

// ---------------------------------------------------------------------------------------
// ListItemsModel

ListItemsModel::ListItemsModel(GroceryListModel& owner)
    : QAbstractListModel(&owner), m_owner(owner) {}

const std::vector<std::shared_ptr<ListItem>>* ListItemsModel::items() const {
    auto list = m_owner.currentList();
    return list ? &list->items : nullptr;
}

ListItemsModel::Rows ListItemsModel::computeRows() {
    Rows rows;
    const auto* all = items();
    if (!all) return rows;
    const std::size_t n = all->size();
    rows.items.reserve(n);
    rows.itemIndex.reserve(n);
    rows.section.reserve(n);
    rows.rowOf.assign(n, 0);
    // Until the word forms are there (from the cache at once, else a moment after they are
    // first needed, from the dictionary) the list shows its own order.
    if (m_owner.grouped() && n > 0) m_owner.loadWordForms();
    const bool grouped = m_owner.grouped() && products::Catalog::sharedReady();
    if (!grouped) {
        for (std::size_t i = 0; i < n; ++i) {
            rows.items.push_back((*all)[i]);
            rows.itemIndex.push_back(static_cast<int>(i));
            rows.section.push_back(-1);
            rows.rowOf[i] = static_cast<int>(i);
        }
        return rows;
    }
    ListRowFacts& facts = m_owner.m_facts;
    facts.sync(*all);
    // A stable counting sort by the section's place in the walking order.
    std::array<int, products::kSectionCount + 1> first{};
    std::vector<int> position(n);
    for (std::size_t i = 0; i < n; ++i) {
        position[i] = m_owner.sectionMemory().positionOf(facts.at(i).section);
        ++first[std::size_t(position[i]) + 1];
    }
    for (std::size_t p = 1; p < first.size(); ++p) first[p] += first[p - 1];
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[std::size_t(first[std::size_t(position[i])]++)] = static_cast<int>(i);
    for (int i : order) {
        rows.rowOf[std::size_t(i)] = static_cast<int>(rows.items.size());
        rows.items.push_back((*all)[std::size_t(i)]);
        rows.itemIndex.push_back(i);
        rows.section.push_back(static_cast<int>(facts.at(std::size_t(i)).section));
    }
    return rows;
}

int ListItemsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(m_rows.items.size());
}

int ListItemsModel::itemIndexAt(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    return m_rows.itemIndex[std::size_t(row)];
}

int ListItemsModel::rowOfItem(int itemIndex) const {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(m_rows.rowOf.size())) return -1;
    return m_rows.rowOf[std::size_t(itemIndex)];
}

int ListItemsModel::sectionIdAt(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    return m_rows.section[std::size_t(row)];
}

QVariant ListItemsModel::data(const QModelIndex& index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    if (index.row() >= rowCount()) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const ListItem& item = *m_rows.items[row];
    switch (role) {
        case NameRole:
            return QString::fromStdString(item.name);
        case CheckedRole:
            return item.checked;
        case QuantityRole:
            return QVariant::fromValue<qint64>(item.quantity);
        case UnitRole:
            return static_cast<int>(item.unit);
        case UnitLabelRole:
            return QString::fromUtf8(pantrelo::unitTypeLabel(item.unit));
        case QuantityTextRole:
            return QString::number(item.quantity);
        case HasAmountRole:
            // -1 is stored for "no amount"; any other figure is the user's own.
            return item.quantity != -1;
        case MeasureRole:
            return QString::fromStdString(item.measure);
        case SectionRole:
            return m_rows.section[row] < 0 ? QString()
                                           : GroceryListModel::nameOfSection(m_rows.section[row]);
        case SectionIdRole:
            return m_rows.section[row];
        case SectionStartRole:
            return m_rows.startsSection(row);
        case ItemIndexRole:
            return m_rows.itemIndex[row];
        default:
            return {};
    }
}

QHash<int, QByteArray> ListItemsModel::roleNames() const {
    return {{NameRole, "name"},
            {CheckedRole, "checked"},
            {QuantityRole, "quantity"},
            {UnitRole, "unit"},
            {UnitLabelRole, "unitLabel"},
            {QuantityTextRole, "quantityText"},
            {HasAmountRole, "hasAmount"},
            {MeasureRole, "measure"},
            {SectionRole, "section"},
            {SectionIdRole, "sectionId"},
            {SectionStartRole, "sectionStart"},
            {ItemIndexRole, "itemIndex"}};
}

void ListItemsModel::resetAll() {
    beginResetModel();
    m_rows = computeRows();
    endResetModel();
    emit countChanged();
}

void ListItemsModel::itemChanged(const ListItem* item) {
    for (std::size_t r = 0; r < m_rows.items.size(); ++r) {
        if (m_rows.items[r].get() == item) {
            const QModelIndex at = index(static_cast<int>(r));
            emit dataChanged(at, at);
        }
    }
}

bool ListItemsModel::insertAppended() {
    const auto* all = items();
    const std::size_t n = m_rows.items.size();
    // Beyond a few dozen rows, one reset tells a view as much for less.
    constexpr std::size_t kMostInserted = 64;
    if (!all || all->size() <= n || all->size() - n > kMostInserted || m_rows.rowOf.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (m_rows.items[std::size_t(m_rows.rowOf[i])] != (*all)[i]) return false;
    const bool grouped = m_owner.grouped() && products::Catalog::sharedReady();
    if (n > 0 && (m_rows.section[0] >= 0) != grouped) return false;  // grouping just changed
    ListRowFacts& facts = m_owner.m_facts;
    if (grouped) facts.sync(*all);
    const SectionMemory& memory = m_owner.sectionMemory();
    for (std::size_t i = n; i < all->size(); ++i) {
        int section = -1;
        std::size_t at = i;
        if (grouped) {
            section = static_cast<int>(facts.at(i).section);
            // Last of its section: before the first row of a later section.
            const int position = memory.positionOf(facts.at(i).section);
            at = std::size_t(std::partition_point(
                                 m_rows.section.begin(), m_rows.section.end(),
                                 [&](int s) { return memory.positionOf(Section(s)) <= position; }) -
                             m_rows.section.begin());
        }
        const int row = static_cast<int>(at);
        beginInsertRows({}, row, row);
        const auto offset = std::ptrdiff_t(at);
        m_rows.items.insert(m_rows.items.begin() + offset, (*all)[i]);
        m_rows.itemIndex.insert(m_rows.itemIndex.begin() + offset, static_cast<int>(i));
        m_rows.section.insert(m_rows.section.begin() + offset, section);
        for (int& r : m_rows.rowOf)
            if (r >= row) ++r;
        m_rows.rowOf.push_back(row);
        endInsertRows();
        // The new row ends its section, so no other row's section start changes, and the
        // items before it keep their places in the list.
    }
    emit countChanged();
    return true;
}

bool ListItemsModel::itemMoved(int from, int to) {
    const auto* all = items();
    const int n = rowCount();
    if (!all || static_cast<int>(all->size()) != n || static_cast<int>(m_rows.rowOf.size()) != n ||
        from == to || from < 0 || to < 0 || from >= n || to >= n)
        return false;
    const bool grouped = m_owner.grouped() && products::Catalog::sharedReady();
    if ((m_rows.section[0] >= 0) != grouped) return false;  // grouping just changed
    // Where each item of the rows went: only those between the two places shift by one.
    const auto after = [from, to](int i) {
        if (i == from) return to;
        if (from < to && i > from && i <= to) return i - 1;
        if (to < from && i >= to && i < from) return i + 1;
        return i;
    };
    for (int i = 0; i < n; ++i)
        if ((*all)[std::size_t(after(i))] !=
            m_rows.items[std::size_t(m_rows.rowOf[std::size_t(i)])])
            return false;  // the rows were behind the list, or more than this move happened
    for (int& i : m_rows.itemIndex) i = after(i);
    // The item stays in its section, whose rows keep the list's order.
    const int row = m_rows.rowOf[std::size_t(from)];
    const int section = m_rows.section[std::size_t(row)];
    int first = row, last = row;
    while (first > 0 && m_rows.section[std::size_t(first - 1)] == section) --first;
    while (last + 1 < n && m_rows.section[std::size_t(last + 1)] == section) ++last;
    int target = first;
    for (int r = first; r <= last; ++r)
        if (r != row && m_rows.itemIndex[std::size_t(r)] < to) ++target;
    if (target != row) {
        beginMoveRows({}, row, row, {}, target > row ? target + 1 : target);
        const auto move = [&](auto& v) {
            const auto at = [&v](int r) { return v.begin() + r; };
            if (target > row)
                std::rotate(at(row), at(row + 1), at(target + 1));
            else
                std::rotate(at(target), at(row), at(row + 1));
        };
        move(m_rows.items);
        move(m_rows.itemIndex);
        move(m_rows.section);
        endMoveRows();
    }
    // The rows whose place in the list changed, and those the row passed: one of them may
    // now be the first of the section.
    int lo = std::min(row, target), hi = std::max(row, target);
    for (int r = 0; r < n; ++r) {
        const int i = m_rows.itemIndex[std::size_t(r)];
        m_rows.rowOf[std::size_t(i)] = r;
        if (i >= std::min(from, to) && i <= std::max(from, to)) {
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
    }
    emit dataChanged(index(lo), index(hi), {ItemIndexRole, SectionStartRole});
    return true;
}

void ListItemsModel::refresh() {
    // The most common change by far, items added at the end, in place: rebuilding every row
    // of a long list costs more than the change itself.
    if (insertAppended()) return;
    Rows next = computeRows();
    Rows& now = m_rows;
    const std::size_t a = now.items.size(), b = next.items.size();
    auto sameFrom = [&](std::size_t skipNow, std::size_t skipNext) {
        // Rows equal once row skipNow of now and skipNext of next are left out.
        std::size_t i = 0, j = 0;
        while (i < a || j < b) {
            if (i == skipNow) {
                ++i;
                continue;
            }
            if (j == skipNext) {
                ++j;
                continue;
            }
            if (i >= a || j >= b || now.items[i] != next.items[j] ||
                now.section[i] != next.section[j])
                return false;
            ++i;
            ++j;
        }
        return true;
    };
    // Swaps in the new rows and tells the view of what moves and insertions do not carry.
    auto take = [&](const std::function<int(int)>& before) {
        Rows old = std::exchange(m_rows, std::move(next));
        announceDerived(old, before);
    };
    std::size_t first = 0;
    while (first < std::min(a, b) && now.items[first] == next.items[first] &&
           now.section[first] == next.section[first])
        ++first;
    const auto same = [](int r) { return r; };
    if (a == b && first == a) {
        // Places in the list may have shifted under the same rows.
        take(same);
        return;
    }
    if (b == a + 1 && sameFrom(a, first)) {
        const int at = int(first);
        beginInsertRows({}, at, at);
        Rows old = std::exchange(m_rows, std::move(next));
        endInsertRows();
        emit countChanged();
        announceDerived(old, [at](int r) { return r < at ? r : r == at ? -1 : r - 1; });
        return;
    }
    if (a == b + 1 && sameFrom(first, b)) {
        const int at = int(first);
        beginRemoveRows({}, at, at);
        Rows old = std::exchange(m_rows, std::move(next));
        endRemoveRows();
        emit countChanged();
        announceDerived(old, [at](int r) { return r < at ? r : r + 1; });
        return;
    }
    if (a == b) {
        // One row moved: it left `first` in now, or arrived at `first` in next.
        std::size_t last = a;
        while (last > first && now.items[last - 1] == next.items[last - 1] &&
               now.section[last - 1] == next.section[last - 1])
            --last;
        const std::size_t span = last - first;
        const int lo = int(first), hi = int(last) - 1;
        if (span >= 2) {
            const bool down = now.items[first] == next.items[last - 1];
            const bool up = now.items[last - 1] == next.items[first];
            if (down && sameFrom(first, last - 1)) {
                beginMoveRows({}, lo, lo, {}, hi + 1);
                Rows old = std::exchange(m_rows, std::move(next));
                endMoveRows();
                announceDerived(old, [lo, hi](int r) {
                    return r < lo || r > hi ? r : r == hi ? lo : r + 1;
                });
                return;
            }
            if (up && sameFrom(last - 1, first)) {
                beginMoveRows({}, hi, hi, {}, lo);
                Rows old = std::exchange(m_rows, std::move(next));
                endMoveRows();
                announceDerived(old, [lo, hi](int r) {
                    return r < lo || r > hi ? r : r == lo ? hi : r - 1;
                });
                return;
            }
        }
        // Rows replaced in place (an edited item), with the same sections.
        bool inPlace = true;
        for (std::size_t r = first; r < last && inPlace; ++r)
            inPlace = now.section[r] == next.section[r];
        if (inPlace) {
            take(same);
            emit dataChanged(index(lo), index(hi));
            return;
        }
    }
    if (a == b && reorderInPlace(std::move(next))) return;
    beginResetModel();
    m_rows = std::move(next);
    endResetModel();
    if (a != b) emit countChanged();
}

bool ListItemsModel::reorderInPlace(Rows&& next) {
    // The same rows in another order (the grouping came, as when the word forms arrive, or
    // went, or the sections were reordered): a view keeps its delegates and reads every row
    // again, where a reset would destroy them and make them anew.
    const std::size_t n = m_rows.items.size();
    if (next.items.size() != n) return false;
    std::unordered_map<const ListItem*, int> rowIn;
    rowIn.reserve(n);
    for (std::size_t r = 0; r < n; ++r) rowIn.emplace(next.items[r].get(), int(r));
    if (rowIn.size() != n) return false;
    for (const auto& item : m_rows.items)
        if (!rowIn.count(item.get())) return false;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& at : persistent)
        moved.append(index(rowIn.at(m_rows.items[std::size_t(at.row())].get())));
    m_rows = std::move(next);
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void ListItemsModel::announceDerived(const Rows& now, const std::function<int(int)>& before) {
    // The view holds, for each row, what its old row said; only rows where that differs.
    int lo = -1, hi = -1;
    const int n = rowCount();
    for (int r = 0; r < n; ++r) {
        const int o = before(r);
        if (o < 0) continue;  // a new row: its insertion carries all of it
        const auto row = std::size_t(r), old = std::size_t(o);
        if (m_rows.itemIndex[row] == now.itemIndex[old] &&
            m_rows.section[row] == now.section[old] &&
            m_rows.startsSection(row) == now.startsSection(old))
            continue;
        if (lo < 0) lo = r;
        hi = r;
    }
    if (lo < 0) return;
    emit dataChanged(index(lo), index(hi),
                     {SectionRole, SectionIdRole, SectionStartRole, ItemIndexRole});
}

// ---------------------------------------------------------------------------------------
// GroceryListModel

namespace {
// Well after the first frame of a start.
constexpr int kWordFormsDelayMs = 1500;
}  // namespace

GroceryListModel::GroceryListModel(varn::BoxStore& store, SaveStatus* saveStatus, QObject* parent)
    : ObservableModel(parent),
      m_listsBox(store.box<GroceryList>(box_names::kGroceryLists)),
      m_lastOpenedBox(store.box(box_names::kLastOpenedList)),
      m_listsSaver(saveStatus,
                   [this] {
                       BoxSaver::Entries entries;
                       entries.reserve(m_lists.size());
                       for (std::size_t i = 0; i < m_lists.size(); ++i)
                           entries.emplace_back(
                               m_keys[i],
                               varn::Value(std::shared_ptr<const varn::Object>(m_lists[i])));
                       return entries;
                   }),
      m_indexSaver(
          saveStatus,
          [this] {
              return BoxSaver::Entries{
                  {varn::Key(box_names::kLastOpenedListKey), varn::Value(m_currentListIndex)}};
          },
          BoxSaver::Others::Keep),
      m_sections(store, saveStatus, this),
      m_items(*this) {
    m_listsSaver.setBox(m_listsBox.shared());
    m_indexSaver.setBox(m_lastOpenedBox);
    // The lists are the very records the box holds; edits in place reach the file when the
    // list is written again.
    for (const auto& list : m_listsBox.values())
        m_lists.push_back(std::const_pointer_cast<GroceryList>(list));
    for (std::size_t i = 0; i < m_lists.size(); ++i) m_keys.push_back(m_listsBox.base().keyAt(i));
    if (auto stored = m_lastOpenedBox->get(box_names::kLastOpenedListKey);
        stored && stored->isInt()) {
        const auto index = stored->asInt();
        // A stored position that is no longer a list is ignored and left as it is.
        if (index >= 0 && index < static_cast<qint64>(m_lists.size()))
            setCurrentListIndex(static_cast<int>(index));
    }
    m_items.resetAll();
    // Soon after start in any case, so that the first item added seldom waits for them.
    QTimer::singleShot(kWordFormsDelayMs, this, &GroceryListModel::loadWordForms);
    connect(&m_sections, &SectionMemory::changed, this, [this] {
        m_facts.resection();
        m_items.refresh();
        emit sectionsChanged();
    });
}

void GroceryListModel::loadWordForms() {
    if (m_wordFormsAsked) return;
    m_wordFormsAsked = true;
    // The dictionary loads in the background even when the cache's word forms group the rows
    // already, so that a product typed later does not wait for it; without them the rows
    // group once it is there.
    const bool ready = products::Catalog::sharedReady();
    products::Catalog::preload();
    if (ready) return;
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!products::Catalog::sharedReady()) return;
        poll->stop();
        poll->deleteLater();
        m_items.refresh();
        emit sectionsChanged();
    });
    poll->start();
}

GroceryListModel::~GroceryListModel() {
    dispose();
}

void GroceryListModel::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    disconnect(this, &GroceryListModel::changed, nullptr, nullptr);
    m_sections.dispose();
    // One last attempt for what is unsaved; the closing waits for it.
    for (BoxSaver* saver : {&m_listsSaver, &m_indexSaver}) {
        saver->retry();
        saver->detach();
    }
    (void)m_listsBox.close();
    (void)m_lastOpenedBox->close();
}

void GroceryListModel::notify() {
    emit changed();
}

QStringList GroceryListModel::listNames() const {
    QStringList names;
    names.reserve(count());
    for (const auto& list : m_lists) names << QString::fromStdString(list->name);
    return names;
}

QString GroceryListModel::currentListName() const {
    auto list = currentList();
    return list ? QString::fromStdString(list->name) : QString();
}

GroceryListModel::ListPtr GroceryListModel::currentList() const {
    if (m_currentListIndex < 0 || m_currentListIndex >= count()) return nullptr;
    return m_lists[static_cast<std::size_t>(m_currentListIndex)];
}

int GroceryListModel::indexOf(const ListPtr& list) const {
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i] == list) return static_cast<int>(i);
    return -1;
}

varn::Key GroceryListModel::newListKey() {
    m_lastKey = std::max(m_lastKey, m_listsBox.base().lastIntKey()) + 1;
    return varn::Key(m_lastKey);
}

void GroceryListModel::setCurrentListIndex(int index) {
    m_indexSaver.write([index](varn::BoxBase& box) {
        return box.put(varn::Key(box_names::kLastOpenedListKey), varn::Value(index));
    });
    const bool switched = index != m_currentListIndex;
    m_currentListIndex = index;
    if (switched) m_items.resetAll();
    notify();
}

void GroceryListModel::changeListTo(const ListPtr& list) {
    setCurrentListIndex(indexOf(list));
    notify();
}

void GroceryListModel::changeListToIndex(int index) {
    if (index < 0 || index >= count()) return;
    changeListTo(m_lists[static_cast<std::size_t>(index)]);
}

void GroceryListModel::newList(const QString& name) {
    newList(name, {});
}

void GroceryListModel::newList(const QString& name, std::vector<ItemPtr> items) {
    addList(std::make_shared<GroceryList>(name.toStdString(), std::move(items)));
}

int GroceryListModel::addList(ListPtr list) {
    // The key add() would hand out, taken here so that the model knows it at once.
    const varn::Key key = newListKey();
    m_lists.push_back(list);
    m_keys.push_back(key);
    m_listsSaver.write([&](varn::BoxBase& box) {
        return box.put(key, varn::Value(std::shared_ptr<const varn::Object>(list)));
    });
    // The first list becomes the current one without a change of index.
    if (count() - 1 == m_currentListIndex) m_items.resetAll();
    notify();
    return count() - 1;
}

void GroceryListModel::renameList(const QString& name, int index) {
    m_lists[static_cast<std::size_t>(index)]->name = name.toStdString();
    saveUpdatedList(index);
    notify();
}

void GroceryListModel::deleteList(int index) {
    const varn::Key key = m_keys[static_cast<std::size_t>(index)];
    m_listsSaver.write([&](varn::BoxBase& box) { return box.deleteKey(key); });
    m_lists = deleteFromSetIndex(m_lists, static_cast<std::size_t>(index));
    m_keys = deleteFromSetIndex(m_keys, static_cast<std::size_t>(index));
    m_items.resetAll();
    notify();
}

void GroceryListModel::deleteCurrentList() {
    deleteList(m_currentListIndex);
    setCurrentListIndex(0);
    notify();
}

void GroceryListModel::deleteChecked(int index) {
    auto& items = m_lists[static_cast<std::size_t>(index)]->items;
    const bool shown = index == m_currentListIndex;
    for (;;) {
        auto it =
            std::find_if(items.begin(), items.end(), [](const ItemPtr& i) { return i->checked; });
        if (it == items.end()) break;
        items.erase(it);
        if (shown) m_items.refresh();
        saveUpdatedList(index);
        notify();
    }
    saveUpdatedList(index);
}

void GroceryListModel::deleteItem(int itemIndex, int listIndex) {
    auto& items = m_lists[static_cast<std::size_t>(listIndex)]->items;
    items.erase(items.begin() + itemIndex);
    itemsChanged(listIndex);
}

void GroceryListModel::itemsChanged(int listIndex, bool reset) {
    if (listIndex == m_currentListIndex) {
        if (reset)
            m_items.resetAll();
        else
            m_items.refresh();
    }
    saveUpdatedList(listIndex);
    notify();
}

void GroceryListModel::itemChangedInPlace(int listIndex, const ListItem* item) {
    if (listIndex == m_currentListIndex) m_items.itemChanged(item);
}

void GroceryListModel::addItemToCurrentList(ItemPtr item) {
    auto list = currentList();
    Undo undo{Undo::Appended, list, m_currentListIndex, nullptr, {}, {}, {}};
    m_facts.sync(list->items);
    const bool joined = joinOrAppend(*list, std::move(item), undo, m_facts);
    m_items.refresh();
    saveUpdatedList(m_currentListIndex);
    if (joined) {
        const QString joinedName = QString::fromStdString(undo.joined.front().first->name);
        m_undo.remember(std::move(undo));
        emit joinedOnAdd(QStringLiteral("Połączono z produktem „%1” na liście").arg(joinedName));
    }
    notify();
}

bool GroceryListModel::joinOrAppend(GroceryList& list, ItemPtr item, Undo& undo,
                                    ListRowFacts& facts) {
    ListRowFacts::Facts added = facts.factsOf(item->name);
    const products::Row addedRow{item->name, {item->quantity, item->unit}, item->measure, false};
    // A name without words joins nothing.
    static const std::vector<ItemPtr> none;
    const auto* found = added.key.empty() ? nullptr : facts.rowsWithKey(added.key);
    for (const ItemPtr& candidate : found ? *found : none) {
        ListItem& row = *candidate;
        if (row.checked) continue;
        const products::Row existing{row.name, {row.quantity, row.unit}, row.measure, row.checked};
        const auto joined = products::joinRowsByKey(added.key, existing, added.key, addedRow);
        if (!joined) continue;
        // The first change of a row in this batch keeps what it held before.
        const bool seen = std::any_of(undo.joined.begin(), undo.joined.end(),
                                      [&](const auto& j) { return j.first.get() == &row; });
        if (!seen) undo.joined.emplace_back(candidate, row);
        row.quantity = joined->amount.quantity;
        row.unit = joined->amount.unit;
        row.measure = joined->measure;
        m_items.itemChanged(&row);
        return true;
    }
    undo.removed.emplace_back(static_cast<int>(list.items.size()), item);
    list.items.push_back(item);
    facts.append(item, std::move(added));
    return false;
}

GroceryListModel::ItemPtr GroceryListModel::makeItem(const QString& name, qint64 quantity,
                                                     int unit) {
    // Pieces, the last of the unit codes, also stand in for a code that is none of them.
    const auto u = unit >= 0 && unit <= static_cast<int>(UnitType::count)
                       ? static_cast<UnitType>(unit)
                       : UnitType::count;
    return std::make_shared<ListItem>(name.toStdString(), false, quantity, u);
}

void GroceryListModel::addItemToCurrentList(const QString& name, qint64 quantity, int unit) {
    addItemToCurrentList(makeItem(name, quantity, unit));
}

bool GroceryListModel::itemChecked(int itemIndex) const {
    return currentList()->items[static_cast<std::size_t>(itemIndex)]->checked;
}

void GroceryListModel::setItemChecked(int itemIndex, bool checked) {
    const auto& item = currentList()->items[static_cast<std::size_t>(itemIndex)];
    item->checked = checked;
    const int r = m_items.rowOfItem(itemIndex);
    const QModelIndex row = m_items.index(r);
    emit m_items.dataChanged(row, row, {ListItemsModel::CheckedRole});
    saveUpdatedList(m_currentListIndex);
    notify();
}

void GroceryListModel::saveUpdatedList(int index) {
    const auto i = static_cast<std::size_t>(index);
    m_listsSaver.write([&](varn::BoxBase& box) {
        return box.put(m_keys[i], varn::Value(std::shared_ptr<const varn::Object>(m_lists[i])));
    });
}

bool GroceryListModel::replaceItem(int itemIndex, const QString& name, qint64 quantity, int unit) {
    auto list = currentList();
    if (!list || itemIndex < 0 || itemIndex >= static_cast<int>(list->items.size())) return false;
    ItemPtr item = makeItem(name, quantity, unit);
    // An item without an amount that stays without one keeps the kitchen measure it came with.
    const ItemPtr& before = list->items[static_cast<std::size_t>(itemIndex)];
    if (quantity < 0 && before->quantity < 0) item->measure = before->measure;
    list->items[static_cast<std::size_t>(itemIndex)] = std::move(item);
    m_items.refresh();
    saveUpdatedList(m_currentListIndex);
    notify();
    return true;
}

void GroceryListModel::moveItem(int from, int to) {
    auto list = currentList();
    if (!list) return;
    auto& items = list->items;
    const int n = static_cast<int>(items.size());
    if (from < 0 || from >= n || to < 0 || to > n) return;
    const int dest = from < to ? to - 1 : to;
    if (dest != from) {
        ItemPtr item = items[static_cast<std::size_t>(from)];
        items.erase(items.begin() + from);
        items.insert(items.begin() + dest, std::move(item));
        if (!m_items.itemMoved(from, dest)) m_items.refresh();
    }
    saveUpdatedList(m_currentListIndex);
}

std::optional<qint64> GroceryListModel::readQuantity(const QString& text) {
    const QString trimmed = text.trimmed();
    // Only ASCII digits after an optional sign: toLongLong alone would take what the C locale
    // takes, and reports overflow as failure, which is what we want here.
    if (trimmed.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        const bool sign = i == 0 && (c == u'-' || c == u'+') && trimmed.size() > 1;
        if (!sign && (c < u'0' || c > u'9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

bool GroceryListModel::addItemFromText(const QString& name, const QString& quantity, int unit) {
    const auto value = readQuantity(quantity);
    if (!value || !currentList()) return false;
    addItemToCurrentList(name, *value, unit);
    return true;
}

bool GroceryListModel::replaceItemFromText(int itemIndex, const QString& name,
                                           const QString& quantity, int unit) {
    // An empty amount on an item that has none leaves it without one, not 1 szt.
    if (quantity.trimmed().isEmpty()) {
        const auto list = currentList();
        if (list && itemIndex >= 0 && itemIndex < static_cast<int>(list->items.size()) &&
            list->items[static_cast<std::size_t>(itemIndex)]->quantity < 0)
            return replaceItem(itemIndex, name, -1, unit);
    }
    const auto value = readQuantity(quantity);
    return value && replaceItem(itemIndex, name, *value, unit);
}

void GroceryListModel::deleteItemWithUndo(int itemIndex) {
    auto list = currentList();
    m_undo.remember(Undo{
        Undo::Item, list, itemIndex, list->items[static_cast<std::size_t>(itemIndex)], {}, {}, {}});
    deleteItem(itemIndex, m_currentListIndex);
}

void GroceryListModel::deleteCurrentListWithUndo() {
    auto list = currentList();
    m_undo.remember(Undo{Undo::List,
                         list,
                         m_currentListIndex,
                         nullptr,
                         m_keys[static_cast<std::size_t>(m_currentListIndex)],
                         {},
                         {}});
    deleteCurrentList();
}

void GroceryListModel::deleteCheckedWithUndo(int index) {
    auto list = m_lists[static_cast<std::size_t>(index)];
    Undo undo{Undo::Checked, list, index, nullptr, {}, {}, {}};
    for (std::size_t i = 0; i < list->items.size(); ++i)
        if (list->items[i]->checked) undo.removed.emplace_back(static_cast<int>(i), list->items[i]);
    if (undo.removed.empty()) {
        deleteChecked(index);
        return;
    }
    m_undo.remember(std::move(undo));
    deleteChecked(index);
}

void GroceryListModel::appendToCurrentListWithUndo(std::vector<ItemPtr> items) {
    auto list = currentList();
    if (!list || items.empty()) return;
    Undo undo{Undo::Appended, list, m_currentListIndex, nullptr, {}, {}, {}};
    for (auto& item : items) {
        undo.removed.emplace_back(static_cast<int>(list->items.size()), item);
        list->items.push_back(std::move(item));
    }
    m_items.refresh();
    m_undo.remember(std::move(undo));
    saveUpdatedList(m_currentListIndex);
    notify();
}

// ---- products from recipes ------------------------------------------------------------------

namespace {

GroceryListModel::ItemPtr itemOfLine(const std::string& line) {
    const auto read = products::readIngredientLine(line);
    auto item = std::make_shared<ListItem>(read.name, false, read.quantity, read.unit);
    item->measure = read.measure;
    return item;
}

// "1 produkt", "2 produkty", "5 produktów".
QString countedProducts(int n) {
    const int tens = n % 100, units = n % 10;
    const char* form = n == 1                                                   ? "produkt"
                       : (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) ? "produkty"
                                                                                : "produktów";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(form));
}

}  // namespace

QString GroceryListModel::addedMessage(int added, int joined) {
    return QStringLiteral("Dodano %1, %2 połączono z listą")
        .arg(countedProducts(added))
        .arg(joined);
}

GroceryListModel::AddResult GroceryListModel::addIngredientsToCurrentList(
    const std::vector<std::string>& lines) {
    AddResult result;
    m_lastAddMessage.clear();
    auto list = currentList();
    if (!list) return result;
    Undo undo{Undo::Appended, list, m_currentListIndex, nullptr, {}, {}, {}};
    m_facts.sync(list->items);
    for (const auto& line : lines) {
        if (products::trimmed(line).empty()) continue;
        ++result.added;
        if (joinOrAppend(*list, itemOfLine(line), undo, m_facts)) ++result.joined;
    }
    if (result.added == 0) return result;
    m_items.refresh();
    m_undo.remember(std::move(undo));
    if (result.joined > 0) m_lastAddMessage = addedMessage(result.added, result.joined);
    saveUpdatedList(m_currentListIndex);
    notify();
    return result;
}

QVariantMap GroceryListModel::addLinesToCurrentList(const QStringList& lines) {
    std::vector<std::string> read;
    read.reserve(std::size_t(lines.size()));
    for (const QString& line : lines) read.push_back(line.toStdString());
    const AddResult result = addIngredientsToCurrentList(read);
    return {{QStringLiteral("added"), result.added}, {QStringLiteral("joined"), result.joined}};
}

int GroceryListModel::addListFromIngredients(const QString& name,
                                             const std::vector<std::string>& lines) {
    auto list = std::make_shared<GroceryList>();
    list->name = name.toStdString();
    Undo scratch;
    ListRowFacts facts = makeRowFacts();
    for (const auto& line : lines)
        if (!products::trimmed(line).empty()) joinOrAppend(*list, itemOfLine(line), scratch, facts);
    const int index = addList(std::move(list));
    setCurrentListIndex(index);
    return index;
}

// ---- sections -------------------------------------------------------------------------------

bool GroceryListModel::grouped() const {
    return m_sections.grouped();
}

bool GroceryListModel::productsReady() {
    loadWordForms();
    return products::Catalog::sharedReady();
}

void GroceryListModel::setGrouped(bool grouped) {
    m_sections.setGrouped(grouped);
}

QVariantList GroceryListModel::sections() const {
    QVariantList out;
    for (Section s : m_sections.order())
        out.append(
            QVariantMap{{QStringLiteral("id"), static_cast<int>(s)},
                        {QStringLiteral("name"), QString::fromUtf8(products::sectionName(s))}});
    return out;
}

QString GroceryListModel::nameOfSection(int sectionId) {
    const auto s = products::sectionFromInt(sectionId);
    return s ? QString::fromUtf8(products::sectionName(*s)) : QString();
}

ListRowFacts GroceryListModel::makeRowFacts() const {
    return ListRowFacts{
        [](const std::string& name) { return products::Catalog::shared().productKey(name); },
        [this](const std::string& key) { return sectionOfKey(key); }};
}

Section GroceryListModel::sectionOfName(const std::string& name) const {
    return sectionOfKey(products::Catalog::shared().productKey(name));
}

Section GroceryListModel::sectionOfKey(const std::string& key) const {
    const auto learned = m_sections.learned(key);
    return learned ? *learned : products::Catalog::shared().sectionOf(key);
}

void GroceryListModel::moveItemToSection(int itemIndex, int sectionId) {
    auto list = currentList();
    const auto section = products::sectionFromInt(sectionId);
    if (!list || !section || itemIndex < 0 || itemIndex >= static_cast<int>(list->items.size()))
        return;
    const auto& name = list->items[static_cast<std::size_t>(itemIndex)]->name;
    m_sections.learn(products::Catalog::shared().productKey(name), *section);
}

bool GroceryListModel::moveSection(int sectionId, int step) {
    const auto section = products::sectionFromInt(sectionId);
    if (!section) return false;
    const int position = m_sections.positionOf(*section) + step;
    if (position < 0 || position >= products::kSectionCount) return false;
    moveSectionTo(sectionId, position);
    return true;
}

void GroceryListModel::moveSectionTo(int sectionId, int position) {
    const auto section = products::sectionFromInt(sectionId);
    if (!section || position < 0 || position >= products::kSectionCount) return;
    auto order = m_sections.order();
    std::vector<Section> rest;
    for (Section s : order)
        if (s != *section) rest.push_back(s);
    rest.insert(rest.begin() + position, *section);
    std::copy(rest.begin(), rest.end(), order.begin());
    m_sections.setOrder(order);
}

bool GroceryListModel::moveRow(int row, int step) {
    const int target = row + step;
    if (row < 0 || target < 0 || target >= m_items.rowCount() || step == 0) return false;
    if (m_items.sectionIdAt(row) != m_items.sectionIdAt(target)) return false;
    const int from = m_items.itemIndexAt(row), to = m_items.itemIndexAt(target);
    moveItem(from, to > from ? to + 1 : to);
    return true;
}

void GroceryListModel::dropRow(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= m_items.rowCount() || to >= m_items.rowCount())
        return;
    if (m_items.sectionIdAt(from) != m_items.sectionIdAt(to)) return;
    const int a = m_items.itemIndexAt(from), b = m_items.itemIndexAt(to);
    moveItem(a, b > a ? b + 1 : b);
}

}  // namespace pantrelo
