// The offline list of towns (GeoNames, reduced at build time) and a search over it for the
// place the user chooses to search around. Matching ignores case and Polish letters' marks
// ("lodz" finds "Łódź") and takes a prefix of the name or of one of its words; names that
// start with the query come first, then shorter names.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace pantrelo {

struct Town {
    QString name;
    QString region;  // the voivodeship
    double latitude = 0;
    double longitude = 0;
    QString folded;  // the name as matched
};

// Lower case without diacritics: "Łódź" -> "lodz".
[[nodiscard]] QString foldForSearch(const QString& text);

class Towns {
public:
    // The application's list, read once from its resource; empty (with a warning) when the
    // resource is missing.
    [[nodiscard]] static const Towns& builtIn();
    // Lines "name<TAB>region<TAB>latitude<TAB>longitude"; "#" starts a comment line.
    [[nodiscard]] static Towns parse(const QByteArray& data);

    [[nodiscard]] const std::vector<Town>& all() const { return m_towns; }
    // At most `limit` towns matching `query`, best first.
    [[nodiscard]] std::vector<const Town*> search(const QString& query, int limit) const;
    // The town nearest to the point within `maxKm`; nullptr when there is none.
    [[nodiscard]] const Town* nearest(double latitude, double longitude, double maxKm) const;

private:
    std::vector<Town> m_towns;
};

class TownSearchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int kLimit = 30;
    enum Role { NameRole = Qt::UserRole + 1, RegionRole, LatitudeRole, LongitudeRole };
    Q_ENUM(Role)

    explicit TownSearchModel(QObject* parent = nullptr);
    // Searches `towns` instead of the built-in list (tests).
    explicit TownSearchModel(const pantrelo::Towns& towns, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString& query);
    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }

    // The name of the town nearest to a point of the map, within 25 km; otherwise the point's
    // coordinates written out.
    Q_INVOKABLE QString nameOfPoint(double latitude, double longitude) const;

signals:
    void queryChanged();
    void countChanged();

private:
    const pantrelo::Towns& m_towns;
    QString m_query;
    std::vector<const pantrelo::Town*> m_rows;
};

}  // namespace pantrelo
