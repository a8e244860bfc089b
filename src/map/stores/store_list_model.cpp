#include "map/stores/store_list_model.h"

#include <algorithm>
#include <cmath>

#include "map/stores/geo.h"
#include "map/stores/osm_json.h"
#include "map/stores/store_format.h"
#include "map/view/web_mercator.h"

namespace pantrelo {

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

StoreListModel::StoreListModel(QObject* parent) : QAbstractListModel(parent) {
    m_minute.setSingleShot(true);
    connect(&m_minute, &QTimer::timeout, this, &StoreListModel::refreshHours);
}

void StoreListModel::setHoursLookup(HoursLookup lookup) {
    m_hoursLookup = std::move(lookup);
    reloadHours();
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
            {FavoriteRole, "favorite"},
            {HoursTextRole, "hoursText"},
            {OpenStateRole, "openState"}};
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
            return m_favorites.isFavorite && m_favorites.isFavorite(s.id);
        case HoursTextRole: {
            const Hours* h = hoursOf(s.id);
            return h ? h->status : QString();
        }
        case OpenStateRole: {
            const Hours* h = hoursOf(s.id);
            if (!h || h->state == OpeningHours::State::Unknown) return QString();
            return h->state == OpeningHours::State::Open ? QStringLiteral("open")
                                                         : QStringLiteral("closed");
        }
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
    const int beforeTotal = totalCount();
    beginResetModel();
    m_stores = std::move(stores);
    m_hours.clear();
    m_readableHours = 0;
    m_now = QDateTime::currentDateTime();
    for (const auto& s : m_stores) loadHours(s);
    arrange();
    endResetModel();
    if (count() != before || totalCount() != beforeTotal) emit countChanged();
    emit hoursChanged();
    scheduleMinute();
}

void StoreListModel::append(const StorePtr& store) {
    if (!store) return;
    m_stores.push_back(store);
    loadHours(store);
    if (sorted() || m_openOnly) {
        beginResetModel();
        arrange();
        endResetModel();
    } else {
        beginInsertRows({}, count(), count());
        m_rows.push_back(store);
        endInsertRows();
    }
    emit countChanged();
    emit hoursChanged();
    scheduleMinute();
}

void StoreListModel::remove(const std::string& id) {
    std::erase_if(m_stores, [&id](const StorePtr& s) { return s->id == id; });
    for (int row = count() - 1; row >= 0; --row) {
        if (m_rows[static_cast<std::size_t>(row)]->id != id) continue;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
    emit countChanged();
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
    rearrange();
    emit orderByDistanceChanged();
}

void StoreListModel::setOpenOnly(bool on) {
    if (on == m_openOnly) return;
    m_openOnly = on;
    m_now = QDateTime::currentDateTime();
    for (auto& [id, hours] : m_hours) evaluate(hours);
    rearrange();
    emit openOnlyChanged();
}

void StoreListModel::rearrange() {
    const int before = count();
    beginResetModel();
    arrange();
    endResetModel();
    if (count() != before) emit countChanged();
}

void StoreListModel::toggleFavorite(int row) {
    if (const StorePtr store = storeAt(row); store && m_favorites.toggle) m_favorites.toggle(store);
}

QVariantList StoreListModel::detailsAt(int row) const {
    const StorePtr s = storeAt(row);
    if (!s) return {};
    const auto optional = [](const std::optional<std::string>& v) {
        return v ? QVariant(QString::fromStdString(*v)) : QVariant();
    };
    const Hours* hours = hoursOf(s->id);
    const QString page = pantrelo::osm::elementPage(QString::fromStdString(s->id));
    return StoreFormat().getDetails(
        {{QStringLiteral("name"), QString::fromStdString(s->name)},
         {QStringLiteral("openingHours"), hours ? hours->hours.weekText() : QStringList()},
         {QStringLiteral("website"), optional(s->website)},
         {QStringLiteral("phoneNumber"), optional(s->phoneNumber)},
         {QStringLiteral("address"), optional(s->address)},
         {QStringLiteral("osmPage"), page.isEmpty() ? QVariant() : QVariant(page)}});
}

QString StoreListModel::distanceText(double km) {
    const double metres = std::round(km * 100) * 10;  // to 10 m
    if (metres < 1000) return QStringLiteral("%1 m").arg(static_cast<int>(metres));
    if (km < 99.95)
        return QStringLiteral("%1 km").arg(QString::number(std::round(km * 10) / 10, 'f', 1)
                                               .replace(QLatin1Char('.'), QLatin1Char(',')));
    return QStringLiteral("%1 km").arg(static_cast<qint64>(std::llround(km)));
}

void StoreListModel::favoriteChanged(const QString& id) {
    const std::string changed = id.toStdString();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->id != changed) continue;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at, {FavoriteRole});
    }
}

void StoreListModel::loadHours(const StorePtr& store) {
    if (!m_hoursLookup || m_hours.contains(store->id)) return;
    const QString text = m_hoursLookup(store->id);
    if (text.isEmpty()) return;
    Hours hours{OpeningHours(text), {}, OpeningHours::State::Unknown};
    if (hours.hours.isReadable()) ++m_readableHours;
    evaluate(hours);
    m_hours.emplace(store->id, std::move(hours));
}

void StoreListModel::reloadHours() {
    m_hours.clear();
    m_readableHours = 0;
    m_now = QDateTime::currentDateTime();
    for (const auto& s : m_stores) loadHours(s);
    if (m_openOnly) {
        rearrange();
    } else if (count() > 0) {
        emit dataChanged(index(0), index(count() - 1), {HoursTextRole, OpenStateRole});
    }
    emit hoursChanged();
    scheduleMinute();
}

void StoreListModel::refreshHours() {
    m_now = QDateTime::currentDateTime();
    bool openChanged = false;
    for (auto& [id, hours] : m_hours) {
        const auto before = hours.state;
        evaluate(hours);
        openChanged = openChanged || hours.state != before;
    }
    if (m_openOnly && openChanged)
        rearrange();
    else if (count() > 0 && !m_hours.empty())
        emit dataChanged(index(0), index(count() - 1), {HoursTextRole, OpenStateRole});
    scheduleMinute();
}

void StoreListModel::evaluate(Hours& hours) const {
    if (!hours.hours.isReadable()) return;
    hours.state = hours.hours.stateAt(m_now);
    hours.status = hours.hours.statusText(m_now);
}

void StoreListModel::scheduleMinute() {
    if (m_readableHours == 0) {
        m_minute.stop();
        return;
    }
    // Just after the next minute begins, when a status may change.
    const QTime now = QTime::currentTime();
    const int ms = (60 - now.second()) * 1000 - now.msec() + 200;
    m_minute.start(std::clamp(ms, 200, 60200));
}

const StoreListModel::Hours* StoreListModel::hoursOf(const std::string& id) const {
    const auto found = m_hours.find(id);
    return found == m_hours.end() ? nullptr : &found->second;
}

bool StoreListModel::isOpen(const Store& store) const {
    const Hours* h = hoursOf(store.id);
    return h && h->state == OpeningHours::State::Open;
}

void StoreListModel::arrange() {
    m_rows.clear();
    m_rows.reserve(m_stores.size());
    for (const auto& s : m_stores)
        if (!m_openOnly || isOpen(*s)) m_rows.push_back(s);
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

}  // namespace pantrelo
