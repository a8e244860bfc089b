#include "map/stores/favorite_stores_model.h"

#include <QPointer>

#include "map/stores/store_hours.h"
#include "records/box_names.h"
#include "storage/varn.h"

using pantrelo::Store;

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
    openBox(store);
}

void FavoriteStoresModel::openBox(varn::BoxStore& store) {
    std::weak_ptr<bool> alive = m_alive;
    try {
        store.openBox(pantrelo::box_names::kFavoriteStores)
            .then([this, alive, &store](const auto& future) {
                if (alive.expired()) return;
                if (future.hasError()) {
                    // No favourites are shown and marks change nothing until a retry opens it.
                    m_saver.openFailed(pantrelo::box_names::kFavoriteStores, future.error(),
                                       [this, alive, &store] {
                                           if (!alive.expired()) openBox(store);
                                       });
                    return;
                }
                m_box = future.get();
                m_saver.setBox(m_box);
                m_favorites.clear();
                for (const auto& [key, value] : m_box->entries()) {
                    auto record = value.kind() == varn::Kind::Record
                                      ? value.template record<Store>()
                                      : nullptr;
                    if (key.isText() && record)
                        m_favorites.emplace_back(std::string(key.asText()), record);
                }
                std::vector<StorePtr> rows;
                for (const auto& entry : m_favorites) rows.push_back(entry.second);
                m_stores->setStores(std::move(rows));
                emit changed();
            });
    } catch (const std::exception&) {
        m_saver.openFailed(pantrelo::box_names::kFavoriteStores, std::current_exception(), {});
    }
}

FavoriteStoresModel::~FavoriteStoresModel() {
    *m_alive = false;
    (void)dispose();
}

varn::Future<void> FavoriteStoresModel::dispose() {
    *m_alive = false;
    if (!m_box || !m_box->isOpen()) return varn::Future<void>::ready();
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
