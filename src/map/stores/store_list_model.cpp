#include "map/stores/store_list_model.h"

#include <algorithm>
#include <cmath>

#include "map/stores/favorite_stores_model.h"
#include "map/stores/geo.h"
#include "map/stores/store_format.h"
#include "map/view/web_mercator.h"

using pantrelo::Store;

namespace {

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

double latitudeOf(const Store& s) {
    return s.location.size() > 0 ? s.location[0] : 0.0;
}
double longitudeOf(const Store& s) {
    return s.location.size() > 1 ? s.location[1] : 0.0;
}

}  // namespace

StoreListModel::StoreListModel(FavoriteStoresModel* favorites, QObject* parent)
    : QAbstractListModel(parent), m_favorites(favorites) {
    if (favorites)
        connect(favorites, &FavoriteStoresModel::favoriteChanged, this,
                &StoreListModel::onFavoriteChanged);
}

int StoreListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> StoreListModel::roleNames() const {
    // "id" is reserved in QML, so the store's id is "storeId".
    return {{IdRole, "storeId"},
            {NameRole, "name"},
            {AddressRole, "address"},
            {DistanceRole, "distance"},
            {DistanceTextRole, "distanceText"},
            {LatitudeRole, "latitude"},
            {LongitudeRole, "longitude"},
            {MapXRole, "mapX"},
            {MapYRole, "mapY"},
            {FavoriteRole, "favorite"}};
}

QVariant StoreListModel::data(const QModelIndex& index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const Store& s = *m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole:
            return QString::fromStdString(s.id);
        case NameRole:
            return QString::fromStdString(s.name);
        case AddressRole:
            return text(s.address);
        case DistanceRole:
            return m_centre ? distanceOf(s) : -1.0;
        case DistanceTextRole:
            return m_centre ? distanceText(distanceOf(s)) : QString();
        case LatitudeRole:
            return latitudeOf(s);
        case LongitudeRole:
            return longitudeOf(s);
        case MapXRole:
        case MapYRole: {
            const QPointF p = pantrelo::mercator::project(latitudeOf(s), longitudeOf(s), 0) /
                              pantrelo::mercator::kTileSize;
            return role == MapXRole ? p.x() : p.y();
        }
        case FavoriteRole:
            return m_favorites && m_favorites->isFavorite(s.id);
        default:
            return {};
    }
}

StoreListModel::StorePtr StoreListModel::storeAt(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    return m_rows[static_cast<std::size_t>(row)];
}

int StoreListModel::rowOf(const QString& id) const {
    const std::string wanted = id.toStdString();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->id == wanted) return static_cast<int>(i);
    return -1;
}

void StoreListModel::setStores(std::vector<StorePtr> stores) {
    const int before = count();
    beginResetModel();
    m_stores = std::move(stores);
    arrange();
    endResetModel();
    if (count() != before) emit countChanged();
}

void StoreListModel::append(const StorePtr& store) {
    if (!store) return;
    m_stores.push_back(store);
    if (sorted()) {
        beginResetModel();
        arrange();
        endResetModel();
    } else {
        beginInsertRows({}, count(), count());
        m_rows.push_back(store);
        endInsertRows();
    }
    emit countChanged();
}

void StoreListModel::remove(const std::string& id) {
    std::erase_if(m_stores, [&id](const StorePtr& s) { return s->id == id; });
    for (int row = count() - 1; row >= 0; --row) {
        if (m_rows[static_cast<std::size_t>(row)]->id != id) continue;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        emit countChanged();
    }
}

void StoreListModel::replace(const StorePtr& store) {
    if (!store) return;
    for (auto& s : m_stores)
        if (s->id == store->id) s = store;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->id != store->id) continue;
        m_rows[i] = store;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
}

void StoreListModel::setCentre(std::optional<QGeoCoordinate> centre) {
    if (centre && !centre->isValid()) centre.reset();
    beginResetModel();
    m_centre = centre;
    arrange();
    endResetModel();
    emit centreChanged();
}

void StoreListModel::setOrderByDistance(bool on) {
    if (on == m_orderByDistance) return;
    m_orderByDistance = on;
    beginResetModel();
    arrange();
    endResetModel();
    emit orderByDistanceChanged();
}

void StoreListModel::toggleFavorite(int row) {
    if (const StorePtr store = storeAt(row); store && m_favorites)
        m_favorites->toggleFavorite(store);
}

QVariantList StoreListModel::detailsAt(int row) const {
    const StorePtr s = storeAt(row);
    if (!s) return {};
    const auto optional = [](const std::optional<std::string>& v) {
        return v ? QVariant(QString::fromStdString(*v)) : QVariant();
    };
    return StoreFormat().getDetails({{QStringLiteral("name"), QString::fromStdString(s->name)},
                                     {QStringLiteral("website"), optional(s->website)},
                                     {QStringLiteral("phoneNumber"), optional(s->phoneNumber)},
                                     {QStringLiteral("address"), optional(s->address)}});
}

QString StoreListModel::distanceText(double km) {
    const double metres = std::round(km * 100) * 10;  // to 10 m
    if (metres < 1000) return QStringLiteral("%1 m").arg(static_cast<int>(metres));
    if (km < 99.95)
        return QStringLiteral("%1 km").arg(QString::number(std::round(km * 10) / 10, 'f', 1)
                                               .replace(QLatin1Char('.'), QLatin1Char(',')));
    return QStringLiteral("%1 km").arg(static_cast<qint64>(std::llround(km)));
}

void StoreListModel::onFavoriteChanged(const QString& id) {
    const std::string changed = id.toStdString();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->id != changed) continue;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at, {FavoriteRole});
    }
}

void StoreListModel::arrange() {
    m_rows = m_stores;
    if (!sorted()) return;
    std::vector<std::pair<double, StorePtr>> keyed;
    keyed.reserve(m_rows.size());
    for (const auto& s : m_rows) keyed.emplace_back(distanceOf(*s), s);
    // Stable: stores equally far keep the service's order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) m_rows[i] = keyed[i].second;
}

double StoreListModel::distanceOf(const Store& s) const {
    if (!m_centre) return -1;
    return pantrelo::distance(m_centre->latitude(), m_centre->longitude(), latitudeOf(s),
                              longitudeOf(s));
}
