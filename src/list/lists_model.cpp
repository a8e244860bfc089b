#include "list/lists_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "list/list_pdf.h"
#include "records/box_names.h"

using pantrelo::GroceryList;
using pantrelo::ListItem;
using pantrelo::UnitType;

namespace box_names = pantrelo::box_names;

// ---------------------------------------------------------------------------------------
// ListItemsModel

ListItemsModel::ListItemsModel(GroceryListModel& owner)
    : QAbstractListModel(&owner), m_owner(owner) {}

const std::vector<std::shared_ptr<ListItem>>* ListItemsModel::items() const {
    auto list = m_owner.getCurrentList();
    return list ? &list->items : nullptr;
}

int ListItemsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const auto* all = items();
    return all ? static_cast<int>(all->size()) : 0;
}

QVariant ListItemsModel::data(const QModelIndex& index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const auto* all = items();
    if (!all || index.row() >= static_cast<int>(all->size())) return {};
    const ListItem& item = *(*all)[static_cast<std::size_t>(index.row())];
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
        default:
            return {};
    }
}

QHash<int, QByteArray> ListItemsModel::roleNames() const {
    return {{NameRole, "name"}, {CheckedRole, "checked"},     {QuantityRole, "quantity"},
            {UnitRole, "unit"}, {UnitLabelRole, "unitLabel"}, {QuantityTextRole, "quantityText"}};
}

void ListItemsModel::resetAll() {
    beginResetModel();
    endResetModel();
    emit countChanged();
}

// ---------------------------------------------------------------------------------------
// GroceryListModel

GroceryListModel::GroceryListModel(varn::VarnImpl& store, SaveStatus* saveStatus, QObject* parent)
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
}

GroceryListModel::~GroceryListModel() {
    dispose();
}

void GroceryListModel::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    disconnect(this, &GroceryListModel::changed, nullptr, nullptr);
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
    auto list = getCurrentList();
    return list ? QString::fromStdString(list->name) : QString();
}

GroceryListModel::ListPtr GroceryListModel::getCurrentList() const {
    if (m_currentListIndex < 0 || m_currentListIndex >= count()) return nullptr;
    return m_lists[static_cast<std::size_t>(m_currentListIndex)];
}

int GroceryListModel::indexOf(const ListPtr& list) const {
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i] == list) return static_cast<int>(i);
    return -1;
}

varn::Key GroceryListModel::newListKey() {
    m_lastKey = std::max(m_lastKey, m_listsBox.base().keystore().autoIncrementCounter()) + 1;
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
        const int row = static_cast<int>(it - items.begin());
        if (shown) m_items.beginRemoveRows({}, row, row);
        items.erase(it);
        if (shown) {
            m_items.endRemoveRows();
            emit m_items.countChanged();
        }
        saveUpdatedList(index);
        notify();
    }
    saveUpdatedList(index);
}

void GroceryListModel::deleteTask(int itemIndex, int listIndex) {
    auto& items = m_lists[static_cast<std::size_t>(listIndex)]->items;
    const bool shown = listIndex == m_currentListIndex;
    if (shown) m_items.beginRemoveRows({}, itemIndex, itemIndex);
    items.erase(items.begin() + itemIndex);
    if (shown) {
        m_items.endRemoveRows();
        emit m_items.countChanged();
    }
    saveUpdatedList(listIndex);
    notify();
}

void GroceryListModel::addTaskToCurrentList(ItemPtr item) {
    auto list = getCurrentList();
    const int row = static_cast<int>(list->items.size());
    m_items.beginInsertRows({}, row, row);
    list->items.push_back(std::move(item));
    m_items.endInsertRows();
    emit m_items.countChanged();
    saveUpdatedList(m_currentListIndex);
    notify();
}

GroceryListModel::ItemPtr GroceryListModel::makeItem(const QString& name, qint64 quantity,
                                                     int unit) {
    const auto u = unit >= 0 && unit <= 4 ? static_cast<UnitType>(unit) : UnitType::count;
    return std::make_shared<ListItem>(name.toStdString(), false, quantity, u);
}

void GroceryListModel::addTaskToCurrentList(const QString& name, qint64 quantity, int unit) {
    addTaskToCurrentList(makeItem(name, quantity, unit));
}

bool GroceryListModel::getTaskStatus(int itemIndex) const {
    return getCurrentList()->items[static_cast<std::size_t>(itemIndex)]->checked;
}

void GroceryListModel::setTaskStatus(int itemIndex, bool checked) {
    getCurrentList()->items[static_cast<std::size_t>(itemIndex)]->checked = checked;
    const QModelIndex row = m_items.index(itemIndex);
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

bool GroceryListModel::replaceTask(int itemIndex, const QString& name, qint64 quantity, int unit) {
    auto list = getCurrentList();
    if (!list || itemIndex < 0 || itemIndex >= static_cast<int>(list->items.size())) return false;
    list->items[static_cast<std::size_t>(itemIndex)] = makeItem(name, quantity, unit);
    const QModelIndex row = m_items.index(itemIndex);
    emit m_items.dataChanged(row, row);
    saveUpdatedList(m_currentListIndex);
    notify();
    return true;
}

void GroceryListModel::moveTask(int from, int to) {
    auto list = getCurrentList();
    if (!list) return;
    auto& items = list->items;
    const int n = static_cast<int>(items.size());
    if (from < 0 || from >= n || to < 0 || to > n) return;
    const int dest = from < to ? to - 1 : to;
    if (dest != from) {
        m_items.beginMoveRows({}, from, from, {}, to);
        ItemPtr item = items[static_cast<std::size_t>(from)];
        items.erase(items.begin() + from);
        items.insert(items.begin() + dest, std::move(item));
        m_items.endMoveRows();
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

bool GroceryListModel::addTaskFromText(const QString& name, const QString& quantity, int unit) {
    const auto value = readQuantity(quantity);
    if (!value || !getCurrentList()) return false;
    addTaskToCurrentList(name, *value, unit);
    return true;
}

bool GroceryListModel::replaceTaskFromText(int itemIndex, const QString& name,
                                           const QString& quantity, int unit) {
    const auto value = readQuantity(quantity);
    return value && replaceTask(itemIndex, name, *value, unit);
}

void GroceryListModel::deleteTaskWithUndo(int itemIndex) {
    auto list = getCurrentList();
    m_undo =
        Undo{Undo::Item, list, itemIndex, list->items[static_cast<std::size_t>(itemIndex)], {}, {}};
    deleteTask(itemIndex, m_currentListIndex);
}

void GroceryListModel::deleteCurrentListWithUndo() {
    auto list = getCurrentList();
    m_undo = Undo{Undo::List,
                  list,
                  m_currentListIndex,
                  nullptr,
                  m_keys[static_cast<std::size_t>(m_currentListIndex)],
                  {}};
    deleteCurrentList();
}

void GroceryListModel::deleteCheckedWithUndo(int index) {
    auto list = m_lists[static_cast<std::size_t>(index)];
    Undo undo{Undo::Checked, list, index, nullptr, {}, {}};
    for (std::size_t i = 0; i < list->items.size(); ++i)
        if (list->items[i]->checked) undo.removed.emplace_back(static_cast<int>(i), list->items[i]);
    if (undo.removed.empty()) {
        deleteChecked(index);
        return;
    }
    m_undo = std::move(undo);
    deleteChecked(index);
}

void GroceryListModel::appendToCurrentListWithUndo(std::vector<ItemPtr> items) {
    auto list = getCurrentList();
    if (!list || items.empty()) return;
    Undo undo{Undo::Appended, list, m_currentListIndex, nullptr, {}, {}};
    const int first = static_cast<int>(list->items.size());
    m_items.beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
    for (auto& item : items) {
        undo.removed.emplace_back(static_cast<int>(list->items.size()), item);
        list->items.push_back(std::move(item));
    }
    m_items.endInsertRows();
    emit m_items.countChanged();
    m_undo = std::move(undo);
    saveUpdatedList(m_currentListIndex);
    notify();
}

QString GroceryListModel::listAsText(int index) const {
    if (index < 0 || index >= count()) return {};
    const GroceryList& list = *m_lists[static_cast<std::size_t>(index)];
    QString text = QString::fromStdString(list.name) + QLatin1Char('\n');
    for (const auto& item : list.items) {
        text += item->checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        text += QString::fromStdString(item->name) + QStringLiteral(" – ") +
                QString::number(item->quantity) + QLatin1Char(' ') +
                QString::fromUtf8(pantrelo::unitTypeLabel(item->unit)) + QLatin1Char('\n');
    }
    return text;
}

void GroceryListModel::copyListAsText(int index) const {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(listAsText(index));
}

QString GroceryListModel::saveListAsPdf(int index, const QUrl& file) const {
    if (index < 0 || index >= count()) return QStringLiteral("Nie ma takiej listy.");
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    QString error;
    if (!pantrelo::writeListsPdf({m_lists[static_cast<std::size_t>(index)].get()}, path, &error))
        return error;
    return {};
}

QString GroceryListModel::printList(int index) const {
    if (index < 0 || index >= count()) return QStringLiteral("Nie ma takiej listy.");
    QString error;
    if (pantrelo::printLists({m_lists[static_cast<std::size_t>(index)].get()}, &error) ==
        pantrelo::PrintResult::Failed)
        return error;
    return {};
}

void GroceryListModel::undo() {
    Undo undo = std::move(m_undo);
    m_undo = Undo{};
    switch (undo.kind) {
        case Undo::None:
            return;
        case Undo::Item: {
            const int listIndex = indexOf(undo.list);
            if (listIndex < 0) return;
            auto& items = undo.list->items;
            const int row = std::min(undo.position, static_cast<int>(items.size()));
            const bool shown = listIndex == m_currentListIndex;
            if (shown) m_items.beginInsertRows({}, row, row);
            items.insert(items.begin() + row, undo.item);
            if (shown) {
                m_items.endInsertRows();
                emit m_items.countChanged();
            }
            saveUpdatedList(listIndex);
            notify();
            return;
        }
        case Undo::Checked: {
            const int listIndex = indexOf(undo.list);
            if (listIndex < 0) return;
            auto& items = undo.list->items;
            for (const auto& [position, item] : undo.removed) {
                const int row = std::min(position, static_cast<int>(items.size()));
                items.insert(items.begin() + row, item);
            }
            if (listIndex == m_currentListIndex) m_items.resetAll();
            saveUpdatedList(listIndex);
            notify();
            return;
        }
        case Undo::Appended: {
            const int listIndex = indexOf(undo.list);
            if (listIndex < 0) return;
            auto& items = undo.list->items;
            for (const auto& [position, item] : undo.removed) std::erase(items, item);
            if (listIndex == m_currentListIndex) m_items.resetAll();
            saveUpdatedList(listIndex);
            notify();
            return;
        }
        case Undo::List: {
            if (indexOf(undo.list) >= 0) return;
            // Back under its old key, which puts it at its old place in the key order.
            int position = 0;
            while (position < count() &&
                   varn::Key::compareKeys(m_keys[static_cast<std::size_t>(position)], undo.key) < 0)
                ++position;
            m_lists.insert(m_lists.begin() + position, undo.list);
            m_keys.insert(m_keys.begin() + position, undo.key);
            m_listsSaver.write([&](varn::BoxBase& box) {
                return box.put(undo.key,
                               varn::Value(std::shared_ptr<const varn::Object>(undo.list)));
            });
            m_currentListIndex = -1;  // so that the setter shows the restored list
            setCurrentListIndex(position);
            return;
        }
    }
}
