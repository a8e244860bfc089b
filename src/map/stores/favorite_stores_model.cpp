#include "map/stores/favorite_stores_model.h"

#include <QPointer>

#include "map/stores/store_hours.h"
#include "records/box_names.h"
#include "storage/varn.h"

namespace pantrelo {

FavoriteStoresModel::FavoriteStoresModel(varn::BoxStore& store, SaveStatus* saveStatus,
                                         StoreHours* hours, QObject* parent)
    : ObservableModel(parent),
      m_saver(saveStatus,
              [this] {
                  BoxSaver::Entries entries;
                  for (const auto& [id, favorite] : m_favorites)
                      entries.emplace_back(
                          varn::Key(id),
                          varn::Value(std::shared_ptr<const varn::Object>(favorite)));
                  return entries;
              }),
      m_stores(new StoreListModel(this)) {
    serve(*m_stores);
    if (hours) {
        QPointer<StoreHours> source(hours);
        m_stores->setHoursLookup(
            [source](const std::string& id) { return source ? source->text(id) : QString(); });
        connect(hours, &StoreHours::changed, m_stores, &StoreListModel::reloadHours);
    }
    // Until the box opens no favourites are shown and marks change nothing.
    m_saver.open(store, pantrelo::box_names::kFavoriteStores,
                 [this](std::shared_ptr<varn::BoxBase> box) { onBoxOpened(std::move(box)); });
}

void FavoriteStoresModel::onBoxOpened(std::shared_ptr<varn::BoxBase> box) {
    m_box = std::move(box);
    m_saver.setBox(m_box);
    m_favorites.clear();
    for (const auto& [key, value] : m_box->entries()) {
        auto record = value.kind() == varn::Kind::Record ? value.template record<Store>() : nullptr;
        if (key.isText() && record) m_favorites.emplace_back(std::string(key.asText()), record);
    }
    std::vector<StorePtr> rows;
    for (const auto& entry : m_favorites) rows.push_back(entry.second);
    m_stores->setStores(std::move(rows));
    emit changed();
}

FavoriteStoresModel::~FavoriteStoresModel() {
    (void)dispose();
}

varn::Future<void> FavoriteStoresModel::dispose() {
    if (!m_box || !m_box->isOpen()) {
        // An opening still under way finds its model gone.
        m_saver.detach();
        return varn::Future<void>::ready();
    }
    m_saver.retry();
    m_saver.detach();
    return m_box->close();
}

FavoriteStoresModel::StorePtr FavoriteStoresModel::favorite(const std::string& id) const {
    for (const auto& entry : m_favorites)
        if (entry.first == id) return entry.second;
    return nullptr;
}

void FavoriteStoresModel::serve(StoreListModel& rows) {
    QPointer<FavoriteStoresModel> self(this);
    rows.setFavorites({[self](const std::string& id) { return self && self->isFavorite(id); },
                       [self](const StorePtr& store) {
                           if (self) self->toggleFavorite(store);
                       }});
    connect(this, &FavoriteStoresModel::favoriteChanged, &rows, &StoreListModel::favoriteChanged);
}

void FavoriteStoresModel::toggleFavorite(const StorePtr& store) {
    if (!store) return;
    if (isFavorite(store->id))
        removeFromFavorites(store->id);
    else
        addToFavorites(store);
}

void FavoriteStoresModel::addToFavorites(const StorePtr& store) {
    if (!store || !m_box || !m_box->isOpen()) return;
    bool replaced = false;
    for (auto& entry : m_favorites) {
        if (entry.first == store->id) {
            entry.second = store;
            replaced = true;
        }
    }
    if (!replaced) m_favorites.emplace_back(store->id, store);
    m_saver.write([&](varn::BoxBase& box) {
        return box.put(varn::Key(store->id),
                       varn::Value(std::shared_ptr<const varn::Object>(store)));
    });
    if (replaced)
        m_stores->replace(store);
    else
        m_stores->append(store);
    emit favoriteChanged(QString::fromStdString(store->id));
    emit changed();
}

void FavoriteStoresModel::removeFromFavorites(const std::string& id) {
    if (!m_box || !m_box->isOpen()) return;
    std::erase_if(m_favorites, [&id](const auto& entry) { return entry.first == id; });
    m_saver.write([&](varn::BoxBase& box) { return box.deleteKey(varn::Key(id)); });
    m_stores->remove(id);
    emit favoriteChanged(QString::fromStdString(id));
    emit changed();
}

void FavoriteStoresModel::refresh(const StorePtr& store) {
    if (!store) return;
    for (auto& entry : m_favorites) {
        if (entry.first == store->id && entry.second != store) {
            entry.second = store;
            m_stores->replace(store);
            emit favoriteChanged(QString::fromStdString(store->id));
            emit changed();
            return;
        }
    }
}

}  // namespace pantrelo
