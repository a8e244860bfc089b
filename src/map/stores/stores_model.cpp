#include "map/stores/stores_model.h"

#include <stdexcept>

#include "core/message_host_key.h"
#include "map/position/chosen_place_model.h"
#include "map/position/position_model.h"
#include "map/stores/favorite_stores_model.h"
#include "map/stores/geo.h"
#include "map/stores/store_hours.h"
#include "records/box_names.h"
#include "records/coordinates.h"
#include "settings/settings_model.h"
#include "storage/varn.h"

namespace pantrelo {

using Kind = pantrelo::StoresAnswer::Kind;

namespace {
constexpr int kFailedMessageMs = 10000;

// A stored record whose point is missing or out of range is left out, as an answer's is.
bool hasValidPoint(const Store& store) {
    return store.location.size() == 2 &&
           pantrelo::isValidCoordinate(store.location[0], store.location[1]);
}
}  // namespace

StoresModel::StoresModel(PositionModel* position, FavoriteStoresModel* favorites, qint64 radius,
                         varn::BoxStore& store, std::shared_ptr<pantrelo::StoresSource> source,
                         MessageHostKey* messages, ChosenPlaceModel* place, QObject* parent)
    : ObservableModel(parent),
      m_position(position),
      m_favorites(favorites),
      m_place(place),
      m_radius(radius),
      m_store(store),
      m_source(std::move(source)),
      m_messages(messages),
      m_stores(new StoreListModel(this)) {
    if (favorites) favorites->serve(*m_stores);
    // Only what a search depends on starts one: update() compares it with the last search.
    if (position) connect(position, &ObservableModel::changed, this, &StoresModel::update);
    if (place) connect(place, &ObservableModel::changed, this, &StoresModel::update);
    update();
}

StoresModel::~StoresModel() = default;

void StoresModel::followSettings(SettingsModel* settings) {
    if (!settings) return;
    connect(settings, &ObservableModel::changed, this,
            [this, settings] { setRadius(settings->storeDistance()); });
    setRadius(settings->storeDistance());
}

void StoresModel::setHours(StoreHours* hours) {
    m_hours = hours;
    if (!hours) {
        m_stores->setHoursLookup({});
        return;
    }
    QPointer<StoreHours> source(hours);
    m_stores->setHoursLookup(
        [source](const std::string& id) { return source ? source->text(id) : QString(); });
    connect(hours, &StoreHours::changed, m_stores, &StoreListModel::reloadHours);
}

void StoresModel::setRadius(qint64 metres) {
    if (metres == m_radius) return;
    m_radius = metres;
    update();
}

void StoresModel::setSource(std::shared_ptr<pantrelo::StoresSource> source) {
    if (source == m_source) return;
    m_source = std::move(source);
    update();
}

StoresModel::Search StoresModel::wanted() const {
    Search search;
    search.radius = m_radius;
    search.source = m_source.get();
    // Until the choice has loaded nothing is searched: it may name another place.
    if (m_place && !m_place->isLoaded()) return search;
    if (m_place && m_place->hasPlace()) {
        search.lat = m_place->latitude();
        search.lng = m_place->longitude();
        search.placeName = m_place->name();
        search.hasCentre = true;
    } else if (m_position && m_position->position()) {
        search.lat = m_position->position()->latitude();
        search.lng = m_position->position()->longitude();
        search.hasCentre = true;
    }
    if (search.hasCentre && !pantrelo::isValidCoordinate(search.lat, search.lng)) {
        search.hasCentre = false;
        search.lat = search.lng = 0;
    }
    return search;
}

void StoresModel::update() {
    const Search search = wanted();
    if (m_started && search == m_search) return;
    m_started = true;
    m_search = search;
    ++m_generation;
    m_searching = false;
    m_failed = false;
    m_failureText.clear();
    m_fromCache = false;
    m_loading = true;
    m_results.clear();
    const auto centre =
        search.hasCentre ? std::optional(QGeoCoordinate(search.lat, search.lng)) : std::nullopt;
    m_stores->setStores({});
    m_stores->setCentre(centre);
    // The favourites show their distances from the same centre.
    if (m_favorites) m_favorites->stores()->setCentre(centre);
    if (search.hasCentre && !takeFromCache()) getNearbyStores();
    emit changed();
}

bool StoresModel::takeFromCache() {
    auto box = m_store.isBoxOpen(box_names::kStores) ? m_store.box(box_names::kStores) : nullptr;
    if (!box || !m_source) return false;
    const std::string prefix = m_source->cachePrefix();
    std::optional<varn::Value> best;
    double bestDistance = 0;
    for (const auto& [key, value] : box->entries()) {
        if (!key.isText()) continue;
        const std::string_view text = key.asText();
        // Each source answers from its own entries only.
        if (text.substr(0, prefix.size()) != prefix) continue;
        const auto parts = pantrelo::parseStoresCacheKey(text.substr(prefix.size()));
        if (!parts || parts->radius != m_search.radius ||
            !pantrelo::isValidCoordinate(parts->lat, parts->lng))
            continue;
        const double d = pantrelo::distance(m_search.lat, m_search.lng, parts->lat, parts->lng);
        if (best && !(d < bestDistance)) continue;  // ties keep the entry found first
        best = value;
        bestDistance = d;
    }
    if (!best || bestDistance > kCacheReuseKm || !best->isAnyList()) return false;
    std::vector<StorePtr> stores;
    for (std::size_t i = 0; i < best->listSize(); ++i) {
        const varn::Value element = best->listAt(i);
        auto record = element.kind() == varn::Kind::Record ? element.record<Store>() : nullptr;
        if (!record) return false;  // not a list of stores: ask the source instead
        if (hasValidPoint(*record)) stores.push_back(std::move(record));
    }
    m_fromCache = true;
    show(std::move(stores));
    return true;
}

void StoresModel::getNearbyStores() {
    if (!m_source || m_searching) return;
    m_searching = true;
    ++m_searchesSent;
    QPointer<StoresModel> self(this);
    QPointer<StoreHours> hours(m_hours);
    const int generation = m_generation;
    const std::string key = m_source->cachePrefix() +
                            pantrelo::storesCacheKey(m_search.lat, m_search.lng, m_search.radius);
    varn::BoxStore* store = &m_store;
    // The answer is written into the cache even when this model has moved on to another
    // search meanwhile, or is gone; only the search it answers shows it.
    m_source->search(m_search.lat, m_search.lng, m_search.radius,
                     [self, hours, generation, key, store](pantrelo::StoresAnswer a) {
                         // The model's box of hours if it lives on (it may have been given
                         // one since), the one it had when it asked otherwise.
                         StoreHours* keeper =
                             self && self->m_hours ? self->m_hours.data() : hours.data();
                         if (a.kind == Kind::Stores) {
                             if (keeper) {
                                 std::vector<std::string> ids;
                                 ids.reserve(a.stores.size());
                                 for (const auto& s : a.stores) ids.push_back(s->id);
                                 keeper->remember(ids, a.hours);
                             }
                             if (store->isBoxOpen(box_names::kStores)) {
                                 varn::ValueList list;
                                 list.reserve(a.stores.size());
                                 for (const auto& s : a.stores)
                                     list.emplace_back(std::shared_ptr<const varn::Object>(s));
                                 // A failed cache write reaches the store's handler of
                                 // unobserved failures, which tells the user like any other;
                                 // the stores are shown all the same.
                                 try {
                                     (void)store->box(box_names::kStores)
                                         ->put(varn::Key(key), varn::Value(std::move(list)));
                                 } catch (const std::exception&) {
                                 }
                             }
                         }
                         if (!self || self->m_generation != generation) return;
                         self->m_searching = false;
                         if (a.kind == Kind::Stores) {
                             self->show(std::move(a.stores));
                             emit self->changed();
                         } else {
                             self->fail(a.kind);
                         }
                     });
}

void StoresModel::show(std::vector<StorePtr> stores) {
    m_results = std::move(stores);
    m_stores->setStores(m_results);
    m_loading = false;
    checkFavorites();
}

void StoresModel::fail(Kind kind) {
    // Still loading: say what happened, and offer to ask again (the section offers it too,
    // for as long as the failure lasts). Never asked again without the user.
    m_failed = true;
    m_failureText = m_source ? m_source->failureText(kind) : kFetchFailed;
    emit changed();
    if (!m_messages) return;
    const bool network =
        kind == Kind::Unreachable || kind == Kind::Unreadable || kind == Kind::TimedOut;
    QPointer<StoresModel> self(this);
    m_messages->showMessage(network ? kFetchFailed : m_failureText, kFailedMessageMs, kRetry,
                            [self] {
                                if (self) self->retry();
                            });
}

void StoresModel::retry() {
    if (!m_loading || m_searching || !m_search.hasCentre) return;
    m_failed = false;
    m_failureText.clear();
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

StoresModel* makeStoresModel(ModelRegistry& models, varn::BoxStore& store,
                             std::shared_ptr<pantrelo::StoresSource> source,
                             MessageHostKey* messages) {
    auto* settings = models.obtain<SettingsModel>();
    auto* place =
        models.isDeclared<ChosenPlaceModel>() ? models.obtain<ChosenPlaceModel>() : nullptr;
    auto* hours = models.isDeclared<StoreHours>() ? models.obtain<StoreHours>() : nullptr;
    auto* model =
        new StoresModel(models.obtain<PositionModel>(), models.obtain<FavoriteStoresModel>(),
                        settings ? settings->storeDistance() : SettingsModel::kDefaultStoreDistance,
                        store, std::move(source), messages, place);
    model->setHours(hours);
    model->followSettings(settings);
    return model;
}

}  // namespace pantrelo
