// The grocery stores around the search centre (the place the user chose, or else the device's
// position): from the "stores" cache when a search with the same radius and source was made
// within 0.6 km, otherwise from the source (OpenStreetMap, or the places service when a key
// is configured). One model lives for the whole session and searches again when the
// position, the chosen place, the radius or the source changes, and at nothing else.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "core/model_registry.h"
#include "core/observable_model.h"
#include "map/stores/store_list_model.h"
#include "map/stores/store_source.h"
#include "records/store_record.h"

namespace varn {
class BoxStore;
}

namespace pantrelo {

class PositionModel;
class FavoriteStoresModel;
class ChosenPlaceModel;
class MessageHostKey;
class SettingsModel;
class StoreHours;

class StoresModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last search got no usable answer (unreachable, refused, overloaded, too slow, too
    // large or unreadable); still loading, until retry() asks again.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // What happened and what to do next, while failed.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The results as rows, distances measured from the centre.
    Q_PROPERTY(StoreListModel* stores READ stores CONSTANT)
    // Where this model searches; none while neither a chosen place nor a position is known.
    Q_PROPERTY(bool hasCentre READ hasCentre NOTIFY changed)
    Q_PROPERTY(double centreLatitude READ centreLatitude NOTIFY changed)
    Q_PROPERTY(double centreLongitude READ centreLongitude NOTIFY changed)
    // The chosen place's name; empty when searching around the device.
    Q_PROPERTY(QString placeName READ placeName NOTIFY changed)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static StoresModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<StoresModel>(engine);
    }

    using StorePtr = std::shared_ptr<const pantrelo::Store>;

    // The cached search nearest to the position is used up to this far away.
    static constexpr double kCacheReuseKm = 0.6;
    static inline const QString kFetchFailed =
        QStringLiteral("Nie udało się pobrać sklepów w pobliżu.");
    static inline const QString kRetry = QStringLiteral("Ponów");

    // `radius` is the store distance (metres) until followSettings() gives another. `messages`
    // may be null (no message about a failed search is shown then). `place`, when given, wins
    // over the position once it has loaded; until then the model waits for it.
    StoresModel(PositionModel* position, FavoriteStoresModel* favorites, qint64 radius,
                varn::BoxStore& store, std::shared_ptr<pantrelo::StoresSource> source,
                MessageHostKey* messages, ChosenPlaceModel* place = nullptr,
                QObject* parent = nullptr);
    // Releases the model; a search still out finishes into the cache all the same.
    ~StoresModel() override;

    // The radius from now on is the settings' store distance.
    void followSettings(SettingsModel* settings);
    // Where the stores' opening hours are kept and found.
    void setHours(StoreHours* hours);
    void setRadius(qint64 metres);
    void setSource(std::shared_ptr<pantrelo::StoresSource> source);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString failureText() const { return m_failureText; }
    [[nodiscard]] const std::vector<StorePtr>& results() const { return m_results; }
    [[nodiscard]] StoreListModel* stores() const { return m_stores; }
    [[nodiscard]] bool hasCentre() const { return m_search.hasCentre; }
    [[nodiscard]] double centreLatitude() const { return m_search.lat; }
    [[nodiscard]] double centreLongitude() const { return m_search.lng; }
    [[nodiscard]] QString placeName() const { return m_search.placeName; }
    [[nodiscard]] qint64 radius() const { return m_radius; }
    [[nodiscard]] int count() const { return static_cast<int>(m_results.size()); }
    // Whether the last search was answered from the cache (for tests and diagnostics).
    [[nodiscard]] bool answeredFromCache() const { return m_fromCache; }
    // Searches sent to the source so far (for tests and diagnostics).
    [[nodiscard]] int searchesSent() const { return m_searchesSent; }

    // The first store of `results` with that id; throws std::out_of_range when there is none.
    [[nodiscard]] StorePtr getStoreById(const std::string& id) const;

    // Asks the source again after a failed search (the "Ponów" action).
    Q_INVOKABLE void retry();

private:
    // What a search depends on; a new one is made when any of it changes.
    struct Search {
        bool hasCentre = false;
        double lat = 0;
        double lng = 0;
        QString placeName;
        qint64 radius = 0;
        const pantrelo::StoresSource* source = nullptr;
        bool operator==(const Search&) const = default;
    };
    [[nodiscard]] Search wanted() const;
    void update();
    bool takeFromCache();
    void getNearbyStores();
    void show(std::vector<StorePtr> stores);
    void fail(pantrelo::StoresAnswer::Kind kind);
    void checkFavorites();

    QPointer<PositionModel> m_position;
    QPointer<FavoriteStoresModel> m_favorites;
    QPointer<ChosenPlaceModel> m_place;
    QPointer<StoreHours> m_hours;
    qint64 m_radius;
    varn::BoxStore& m_store;
    std::shared_ptr<pantrelo::StoresSource> m_source;
    QPointer<MessageHostKey> m_messages;
    std::vector<StorePtr> m_results;
    StoreListModel* m_stores;
    Search m_search;
    bool m_started = false;
    QString m_failureText;
    bool m_loading = true;
    bool m_failed = false;
    bool m_fromCache = false;
    bool m_searching = false;
    // Grows with each search; an answer to an older one only fills the cache.
    int m_generation = 0;
    int m_searchesSent = 0;
};

// The stores wiring's factory: the session's model, on the registry's position, favourites,
// settings, chosen place and hours.
[[nodiscard]] StoresModel* makeStoresModel(ModelRegistry& models, varn::BoxStore& store,
                                           std::shared_ptr<pantrelo::StoresSource> source,
                                           MessageHostKey* messages);

}  // namespace pantrelo
