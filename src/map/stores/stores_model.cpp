#include "map/stores/stores_model.h"

#include <stdexcept>

#include "core/message_host_key.h"
#include "core/model_registry.h"
#include "map/position/chosen_place_model.h"
#include "map/position/position_model.h"
#include "map/stores/favorite_stores_model.h"
#include "map/stores/geo.h"
#include "map/stores/store_json.h"
#include "records/box_names.h"
#include "settings/settings_model.h"
#include "storage/varn.h"

using pantrelo::Store;

namespace box_names = pantrelo::box_names;

namespace {
constexpr int kFailedMessageMs = 10000;
}  // namespace

StoresModel::StoresModel(PositionModel* position, FavoriteStoresModel* favorites, qint64 radius,
                         varn::VarnImpl& store, std::shared_ptr<pantrelo::PlacesClient> client,
                         MessageHostKey* messages, ChosenPlaceModel* place, QObject* parent)
    : ObservableModel(parent),
      m_position(position),
      m_favorites(favorites),
      m_radius(radius),
      m_store(store),
      m_client(std::move(client)),
      m_messages(messages),
      m_stores(new StoreListModel(favorites, this)) {
    // Replaced when the choice has loaded, when a place is chosen or the position arrives.
    if (place && !place->isLoaded()) return;
    if (place && place->hasPlace()) {
        m_lat = place->latitude();
        m_lng = place->longitude();
        m_placeName = place->name();
        m_hasCentre = true;
    } else if (position && position->position()) {
        m_lat = position->position()->latitude();
        m_lng = position->position()->longitude();
        m_hasCentre = true;
    }
    const auto centre = m_hasCentre ? std::optional(QGeoCoordinate(m_lat, m_lng)) : std::nullopt;
    m_stores->setCentre(centre);
    // The favourites show their distances from the same centre.
    if (favorites) favorites->stores()->setCentre(centre);
    if (!m_hasCentre) return;
    if (takeFromCache(m_lat, m_lng)) return;
    getNearbyStores();
}

StoresModel::~StoresModel() = default;

bool StoresModel::takeFromCache(double lat, double lng) {
    auto box = m_store.isBoxOpen(box_names::kStores) ? m_store.box(box_names::kStores) : nullptr;
    if (!box) return false;
    std::optional<varn::Value> best;
    double bestDistance = 0;
    for (const auto& [key, value] : box->toMap()) {
        if (!key.isText()) continue;
        const auto parts = pantrelo::parseStoresCacheKey(key.asText());
        if (!parts || parts->radius != m_radius) continue;
        const double d = pantrelo::distance(lat, lng, parts->lat, parts->lng);
        if (best && !(d < bestDistance)) continue;  // ties keep the entry found first
        best = value;
        bestDistance = d;
    }
    if (!best || bestDistance > kCacheReuseKm || !best->isAnyList()) return false;
    std::vector<StorePtr> stores;
    for (std::size_t i = 0; i < best->listSize(); ++i) {
        const varn::Value element = best->listAt(i);
        auto record = element.kind() == varn::Kind::Record ? element.record<Store>() : nullptr;
        if (!record) return false;  // not a list of stores: ask the service instead
        stores.push_back(std::move(record));
    }
    m_results = std::move(stores);
    m_stores->setStores(m_results);
    m_loading = false;
    m_fromCache = true;
    return true;
}

void StoresModel::getNearbyStores() {
    if (!m_client || m_searching) return;
    m_searching = true;
    QPointer<StoresModel> self(this);
    const std::string key = pantrelo::storesCacheKey(m_lat, m_lng, m_radius);
    varn::VarnImpl* store = &m_store;
    // The answer is written into the cache even when this model has been replaced meanwhile;
    // only a live model shows it.
    m_client->search(m_lat, m_lng, m_radius, [self, key, store](pantrelo::PlacesClient::Answer a) {
        using Kind = pantrelo::PlacesClient::Answer::Kind;
        if (a.kind == Kind::Stores && store->isBoxOpen(box_names::kStores)) {
            varn::ValueList list;
            list.reserve(a.stores.size());
            for (const auto& s : a.stores)
                list.emplace_back(std::shared_ptr<const varn::Object>(s));
            // A failed cache write reaches the store's handler of unobserved failures, which
            // tells the user like any other; the stores are shown all the same.
            try {
                (void)store->box(box_names::kStores)
                    ->put(varn::Key(key), varn::Value(std::move(list)));
            } catch (const std::exception&) {
            }
        }
        if (!self) return;
        self->m_searching = false;
        switch (a.kind) {
            case Kind::Stores:
                self->m_results = std::move(a.stores);
                self->m_stores->setStores(self->m_results);
                self->m_loading = false;
                emit self->changed();
                self->checkFavorites();
                break;
            case Kind::Status:
                self->m_results.clear();
                self->m_stores->setStores({});
                self->m_loading = false;
                emit self->changed();
                self->checkFavorites();
                break;
            case Kind::Unreadable:
            case Kind::Unreachable:
                // Still loading: say so, and offer to ask again (the section offers it too,
                // for as long as the failure lasts).
                self->m_failed = true;
                emit self->changed();
                if (self->m_messages) {
                    self->m_messages->showMessage(kFetchFailed, kFailedMessageMs, kRetry, [self] {
                        if (self) self->retry();
                    });
                }
                break;
        }
    });
}

void StoresModel::retry() {
    if (!m_loading || m_searching || !m_hasCentre) return;
    m_failed = false;
    getNearbyStores();
    emit changed();
}

void StoresModel::checkFavorites() {
    if (!m_favorites) return;
    for (const auto& s : m_results) {
        const auto held = m_favorites->favorite(s->id);
        if (held && held != s) m_favorites->refresh(s);
    }
}

StoresModel::StorePtr StoresModel::getStoreById(const std::string& id) const {
    for (const auto& s : m_results)
        if (s->id == id) return s;
    throw std::out_of_range("no store with id " + id);
}

StoresModel* makeStoresModel(ModelRegistry& models, varn::VarnImpl& store,
                             std::shared_ptr<pantrelo::PlacesClient> client,
                             MessageHostKey* messages) {
    auto* settings = models.obtain<SettingsModel>();
    auto* place = models.isDeclared(QStringLiteral("ChosenPlaceModel"))
                      ? models.obtain<ChosenPlaceModel>()
                      : nullptr;
    return new StoresModel(
        models.obtain<PositionModel>(), models.obtain<FavoriteStoresModel>(),
        settings ? settings->storeDistance() : SettingsModel::kDefaultStoreDistance, store,
        std::move(client), messages, place);
}
