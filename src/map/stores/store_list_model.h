// Stores as rows for the screens: the search results (owned by StoresModel) and the
// favourites (owned by FavoriteStoresModel) are each one of these. A row gives what the map,
// the list and the favourites tab show, read straight from the record; a change of a
// favourite touches only the rows of that store.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QGeoCoordinate>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "records/store_record.h"

class FavoriteStoresModel;

class StoreListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Stores come from StoresModel.stores or FavoriteStoresModel.stores")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Rows nearest first (only while there is a centre); otherwise in the order given.
    Q_PROPERTY(bool orderByDistance READ orderByDistance WRITE setOrderByDistance NOTIFY
                   orderByDistanceChanged)
    Q_PROPERTY(bool hasCentre READ hasCentre NOTIFY centreChanged)

public:
    using StorePtr = std::shared_ptr<const pantrelo::Store>;

    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        AddressRole,       // text, empty when none
        DistanceRole,      // kilometres from the centre; -1 without a centre
        DistanceTextRole,  // "350 m", "1,2 km"; empty without a centre
        LatitudeRole,
        LongitudeRole,
        MapXRole,  // the point as a fraction of the map's world (Web Mercator), 0 to 1
        MapYRole,
        FavoriteRole,
    };
    Q_ENUM(Role)

    // `favorites` gives the favourite marks and takes the toggles; it may be null.
    explicit StoreListModel(FavoriteStoresModel* favorites, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] StorePtr storeAt(int row) const;
    // The row of the store with that id; -1 when there is none.
    Q_INVOKABLE int rowOf(const QString& id) const;

    // The stores in their given order (a reset).
    void setStores(std::vector<StorePtr> stores);
    [[nodiscard]] const std::vector<StorePtr>& stores() const { return m_stores; }
    // Adds at the end of the given order, removes, or replaces the record of a store.
    void append(const StorePtr& store);
    void remove(const std::string& id);
    void replace(const StorePtr& store);

    // Where distances are measured from; none clears them.
    void setCentre(std::optional<QGeoCoordinate> centre);
    [[nodiscard]] bool hasCentre() const { return m_centre.has_value(); }
    [[nodiscard]] bool orderByDistance() const { return m_orderByDistance; }
    void setOrderByDistance(bool on);

    // Marks or unmarks the store of that row as a favourite.
    Q_INVOKABLE void toggleFavorite(int row);
    // The details page's rows of the store of that row (see StoreFormat::getDetails).
    Q_INVOKABLE QVariantList detailsAt(int row) const;

    // "350 m" below a kilometre (to 10 m), "1,2 km" below 100 km, "252 km" beyond.
    [[nodiscard]] static QString distanceText(double km);

signals:
    void countChanged();
    void orderByDistanceChanged();
    void centreChanged();

private:
    void onFavoriteChanged(const QString& id);
    // m_rows from m_stores: the given order, or nearest first.
    void arrange();
    [[nodiscard]] double distanceOf(const pantrelo::Store& store) const;
    [[nodiscard]] bool sorted() const { return m_orderByDistance && m_centre; }

    QPointer<FavoriteStoresModel> m_favorites;
    std::vector<StorePtr> m_stores;  // the given order
    std::vector<StorePtr> m_rows;    // as shown
    std::optional<QGeoCoordinate> m_centre;
    bool m_orderByDistance = false;
};
