// Stores as rows for the screens: the search results (owned by StoresModel) and the
// favourites (owned by FavoriteStoresModel) are each one of these. A row gives what the map,
// the list and the favourites tab show, read straight from the record, with the store's
// opening hours evaluated now; a change of a favourite touches only the rows of that store.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QGeoCoordinate>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "map/stores/opening_hours.h"
#include "records/store_record.h"

namespace pantrelo {

class StoreListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Stores come from StoresModel.stores or FavoriteStoresModel.stores")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Rows nearest first (only while there is a centre); otherwise in the order given.
    Q_PROPERTY(bool orderByDistance READ orderByDistance WRITE setOrderByDistance NOTIFY
                   orderByDistanceChanged)
    Q_PROPERTY(bool hasCentre READ hasCentre NOTIFY centreChanged)
    // Only the stores open now ("Tylko otwarte"); those whose hours are unknown or unreadable
    // are left out too, since nobody can say they are open.
    Q_PROPERTY(bool openOnly READ openOnly WRITE setOpenOnly NOTIFY openOnlyChanged)
    // Some store of the given ones has hours that can be read (the filter means something).
    Q_PROPERTY(bool hasHours READ hasHours NOTIFY hoursChanged)
    // The stores given, before the filter.
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)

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
        HoursTextRole,  // "Otwarte · do 22:00", …; empty when unknown or unreadable
        OpenStateRole,  // "open", "closed", or "" when unknown
    };
    Q_ENUM(Role)

    // What the rows need of the favourites, from whoever keeps them.
    struct Favorites {
        std::function<bool(const std::string&)> isFavorite;
        std::function<void(const StorePtr&)> toggle;
    };
    // A store's opening_hours by its id; empty when none is known.
    using HoursLookup = std::function<QString(const std::string&)>;

    explicit StoreListModel(QObject* parent = nullptr);

    // Where the favourite marks come from and the toggles go; none: no marks.
    void setFavorites(Favorites favorites) { m_favorites = std::move(favorites); }
    void setHoursLookup(HoursLookup lookup);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int totalCount() const { return static_cast<int>(m_stores.size()); }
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
    [[nodiscard]] bool openOnly() const { return m_openOnly; }
    void setOpenOnly(bool on);
    [[nodiscard]] bool hasHours() const { return m_readableHours > 0; }

    // Marks or unmarks the store of that row as a favourite.
    Q_INVOKABLE void toggleFavorite(int row);
    // The details page's rows of the store of that row (see StoreFormat::getDetails).
    Q_INVOKABLE QVariantList detailsAt(int row) const;

    // The mark of that store changed: its rows show it again.
    void favoriteChanged(const QString& id);
    // Reads every store's hours again (they have arrived or changed) and evaluates them now.
    void reloadHours();
    // Evaluates the hours at this moment (the local time, QDateTime::currentDateTime);
    // a timer does it at each minute while some store has hours, the screens on showing.
    Q_INVOKABLE void refreshHours();

    // "350 m" below a kilometre (to 10 m), "1,2 km" below 100 km, "252 km" beyond.
    [[nodiscard]] static QString distanceText(double km);

signals:
    void countChanged();
    void orderByDistanceChanged();
    void centreChanged();
    void openOnlyChanged();
    void hoursChanged();

private:
    struct Hours {
        pantrelo::OpeningHours hours;
        QString status;
        pantrelo::OpeningHours::State state = pantrelo::OpeningHours::State::Unknown;
    };
    // m_rows from m_stores: the given order, or nearest first; only the open ones on request.
    void arrange();
    void rearrange();
    void loadHours(const StorePtr& store);
    void evaluate(Hours& hours) const;
    void scheduleMinute();
    [[nodiscard]] const Hours* hoursOf(const std::string& id) const;
    [[nodiscard]] bool isOpen(const pantrelo::Store& store) const;
    [[nodiscard]] double distanceOf(const pantrelo::Store& store) const;
    [[nodiscard]] bool sorted() const { return m_orderByDistance && m_centre; }

    Favorites m_favorites;
    HoursLookup m_hoursLookup;
    std::vector<StorePtr> m_stores;  // the given order
    std::vector<StorePtr> m_rows;    // as shown
    std::unordered_map<std::string, Hours> m_hours;
    int m_readableHours = 0;
    QDateTime m_now;
    QTimer m_minute;
    std::optional<QGeoCoordinate> m_centre;
    bool m_orderByDistance = false;
    bool m_openOnly = false;
};

}  // namespace pantrelo
