// The grocery stores around the search centre (the place the user chose, or else the device's
// position): from the "stores" cache when a search with the same radius was made within
// 0.6 km, otherwise from the places service. A model does its work once, at construction; the
// registry builds a new one when the position, the chosen place or the settings change.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "core/observable_model.h"
#include "map/stores/places_client.h"
#include "map/stores/store_list_model.h"
#include "records/store_record.h"

namespace varn {
class VarnImpl;
}
class PositionModel;
class FavoriteStoresModel;
class ChosenPlaceModel;
class MessageHostKey;
class ModelRegistry;

class StoresModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screens follow the current StoresModel through CurrentStores")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last search got no usable answer (unreachable, silent for the client's timeout, or
    // unreadable); still loading, until retry() asks again.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The results as rows, distances measured from the centre.
    Q_PROPERTY(StoreListModel* stores READ stores CONSTANT)
    // Where this model searches; none while neither a chosen place nor a position is known.
    Q_PROPERTY(bool hasCentre READ hasCentre CONSTANT)
    Q_PROPERTY(double centreLatitude READ centreLatitude CONSTANT)
    Q_PROPERTY(double centreLongitude READ centreLongitude CONSTANT)
    // The chosen place's name; empty when searching around the device.
    Q_PROPERTY(QString placeName READ placeName CONSTANT)

public:
    using StorePtr = std::shared_ptr<const pantrelo::Store>;

    // The cached search nearest to the position is used up to this far away.
    static constexpr double kCacheReuseKm = 0.6;
    static inline const QString kFetchFailed =
        QStringLiteral("Nie udało się pobrać sklepów w pobliżu.");
    static inline const QString kRetry = QStringLiteral("Ponów");

    // `radius` is the settings' store distance (metres) at this moment. `messages` may be
    // null (no message about a failed search is shown then).
    // `place`, when given, wins over the position once it has loaded; until then the model
    // waits for it.
    StoresModel(PositionModel* position, FavoriteStoresModel* favorites, qint64 radius,
                varn::VarnImpl& store, std::shared_ptr<pantrelo::PlacesClient> client,
                MessageHostKey* messages, ChosenPlaceModel* place = nullptr,
                QObject* parent = nullptr);
    // Releases the model; a search still out finishes into the cache all the same.
    ~StoresModel() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const std::vector<StorePtr>& results() const { return m_results; }
    [[nodiscard]] StoreListModel* stores() const { return m_stores; }
    [[nodiscard]] bool hasCentre() const { return m_hasCentre; }
    [[nodiscard]] double centreLatitude() const { return m_lat; }
    [[nodiscard]] double centreLongitude() const { return m_lng; }
    [[nodiscard]] QString placeName() const { return m_placeName; }
    [[nodiscard]] int count() const { return static_cast<int>(m_results.size()); }
    // Whether the last construction answered from the cache (for tests and diagnostics).
    [[nodiscard]] bool answeredFromCache() const { return m_fromCache; }

    // The first store of `results` with that id; throws std::out_of_range when there is none.
    [[nodiscard]] StorePtr getStoreById(const std::string& id) const;

    // Asks the service again after a failed search (the "Ponów" action).
    Q_INVOKABLE void retry();

private:
    bool takeFromCache(double lat, double lng);
    void getNearbyStores();
    void checkFavorites();

    QPointer<PositionModel> m_position;
    QPointer<FavoriteStoresModel> m_favorites;
    qint64 m_radius;
    varn::VarnImpl& m_store;
    std::shared_ptr<pantrelo::PlacesClient> m_client;
    QPointer<MessageHostKey> m_messages;
    std::vector<StorePtr> m_results;
    StoreListModel* m_stores;
    bool m_hasCentre = false;
    QString m_placeName;
    bool m_loading = true;
    bool m_failed = false;
    bool m_fromCache = false;
    bool m_searching = false;
    double m_lat = 0;
    double m_lng = 0;
};

// The stores wiring's factory: a new model from the registry's position, favourites and
// settings models as they are now.
[[nodiscard]] StoresModel* makeStoresModel(ModelRegistry& models, varn::VarnImpl& store,
                                           std::shared_ptr<pantrelo::PlacesClient> client,
                                           MessageHostKey* messages);
