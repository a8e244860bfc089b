#include "map/towns/town_search_model.h"

#include <QFile>
#include <QLocale>
#include <algorithm>

#include "core/logging.h"
#include "map/stores/geo.h"

namespace pantrelo {

QString foldForSearch(const QString& text) {
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        // The one Polish letter that does not decompose.
        out.append(c == QChar(0x0142) ? QChar(u'l') : c);
    }
    return out;
}

Towns Towns::parse(const QByteArray& data) {
    Towns towns;
    for (const QByteArray& line : data.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 4) continue;
        bool latOk = false, lngOk = false;
        Town town{QString::fromUtf8(parts[0]),
                  QString::fromUtf8(parts[1]),
                  parts[2].toDouble(&latOk),
                  parts[3].toDouble(&lngOk),
                  {}};
        if (!latOk || !lngOk || town.name.isEmpty()) continue;
        town.folded = foldForSearch(town.name);
        towns.m_towns.push_back(std::move(town));
    }
    return towns;
}

const Towns& Towns::builtIn() {
    static const Towns towns = [] {
        QFile file(QStringLiteral(":/Pantrelo/towns.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcPlaces, "the built-in list of towns is missing");
            return Towns();
        }
        return parse(file.readAll());
    }();
    return towns;
}

std::vector<const Town*> Towns::search(const QString& query, int limit) const {
    const QString wanted = foldForSearch(query.trimmed());
    if (wanted.isEmpty() || limit <= 0) return {};
    // 0: the name starts with the query; 1: one of its later words does.
    std::vector<std::pair<int, const Town*>> found;
    for (const Town& town : m_towns) {
        if (town.folded.startsWith(wanted)) {
            found.emplace_back(0, &town);
            continue;
        }
        for (qsizetype i = 1; i < town.folded.size(); ++i) {
            const QChar before = town.folded[i - 1];
            if ((before == u' ' || before == u'-') &&
                QStringView(town.folded).mid(i).startsWith(wanted)) {
                found.emplace_back(1, &town);
                break;
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second->name.size() != b.second->name.size())
            return a.second->name.size() < b.second->name.size();
        return a.second->folded < b.second->folded;
    });
    std::vector<const Town*> out;
    for (const auto& [rank, town] : found) {
        if (static_cast<int>(out.size()) == limit) break;
        out.push_back(town);
    }
    return out;
}

const Town* Towns::nearest(double latitude, double longitude, double maxKm) const {
    const Town* best = nullptr;
    double bestKm = maxKm;
    for (const Town& town : m_towns) {
        const double km = distance(latitude, longitude, town.latitude, town.longitude);
        if (km <= bestKm) {
            best = &town;
            bestKm = km;
        }
    }
    return best;
}

TownSearchModel::TownSearchModel(QObject* parent)
    : TownSearchModel(pantrelo::Towns::builtIn(), parent) {}

TownSearchModel::TownSearchModel(const pantrelo::Towns& towns, QObject* parent)
    : QAbstractListModel(parent), m_towns(towns) {}

int TownSearchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> TownSearchModel::roleNames() const {
    return {{NameRole, "name"},
            {RegionRole, "region"},
            {LatitudeRole, "latitude"},
            {LongitudeRole, "longitude"}};
}

QVariant TownSearchModel::data(const QModelIndex& index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const pantrelo::Town& town = *m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case NameRole:
            return town.name;
        case RegionRole:
            return town.region;
        case LatitudeRole:
            return town.latitude;
        case LongitudeRole:
            return town.longitude;
        default:
            return {};
    }
}

void TownSearchModel::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    const int before = count();
    beginResetModel();
    m_rows = m_towns.search(query, kLimit);
    endResetModel();
    emit queryChanged();
    if (count() != before) emit countChanged();
}

QString TownSearchModel::nameOfPoint(double latitude, double longitude) const {
    if (const pantrelo::Town* town = m_towns.nearest(latitude, longitude, 25)) return town->name;
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    return QStringLiteral("%1, %2").arg(polish.toString(latitude, 'f', 4),
                                        polish.toString(longitude, 'f', 4));
}

}  // namespace pantrelo
