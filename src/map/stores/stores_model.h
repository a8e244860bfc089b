// The grocery stores around the device's position: from the "stores" cache when a search with
// the same radius was made within 0.6 km, otherwise from the places service. A model does its
// work once, at construction; the registry builds a new one when the position or the settings
// change.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <memory>
#include <string>
#include <vector>

#include "places_client.h"
#include "store_record.h"

namespace varn {
class VarnImpl;
}
class PositionModel;
class FavoriteStoresModel;
class MessageHostKey;
class ModelRegistry;

class StoresModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("StoresModel is obtained from Models")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList results READ resultsVariant NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using StorePtr = std::shared_ptr<const pantrelo::Store>;

    // The cached search nearest to the position is used up to this far away.
    static constexpr double kCacheReuseKm = 0.6;
    static inline const QString kFetchFailed =
        QStringLiteral("Nie udało się pobrać sklepów w pobliżu.");
    static inline const QString kRetry = QStringLiteral("Ponów");

    // `radius` is the settings' store distance (metres) at this moment. `messages` may be
    // null (no message about a failed search is shown then).
    StoresModel(PositionModel* position, FavoriteStoresModel* favorites, qint64 radius,
                varn::VarnImpl& store, std::shared_ptr<pantrelo::PlacesClient> client,
                MessageHostKey* messages, QObject* parent = nullptr);
    // Releases the model; a search still out finishes into the cache all the same.
    ~StoresModel() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::vector<StorePtr>& results() const { return m_results; }
    [[nodiscard]] QVariantList resultsVariant() const;
    [[nodiscard]] int count() const { return static_cast<int>(m_results.size()); }
    // Whether the last construction answered from the cache (for tests and diagnostics).
    [[nodiscard]] bool answeredFromCache() const { return m_fromCache; }

    // The first store of `results` with that id; throws std::out_of_range when there is none.
    [[nodiscard]] StorePtr getStoreById(const std::string& id) const;
    // For QML: the store, or an empty map when there is none.
    Q_INVOKABLE QVariantMap getStoreById(const QString& id) const;
    Q_INVOKABLE bool hasStore(const QString& id) const;

    // Asks the service again after a failed search (the "Ponów" action).
    Q_INVOKABLE void retry();

signals:
    void changed();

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
    bool m_loading = true;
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
