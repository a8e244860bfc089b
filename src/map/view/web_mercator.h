// Web-Mercator maths of the slippy map: 256-pixel tiles, zoom 0 to 18.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QQmlEngine>
#include <QString>

namespace pantrelo {

namespace mercator {

constexpr int kTileSize = 256;
constexpr int kMinZoom = 0;
constexpr int kMaxZoom = 18;
// Beyond this latitude the projection runs off to infinity; tiles stop there.
constexpr double kMaxLatitude = 85.0511287798066;
// Zoom levels past the tile layer's, for projections only.
constexpr int kMaxProjectedZoom = 30;

// The point in world pixels at `zoom` (the world is 256 · 2^zoom pixels wide); zoom may be
// fractional.
[[nodiscard]] QPointF project(double lat, double lng, double zoom);
// The inverse of project: x is longitude, y latitude.
[[nodiscard]] QPointF unproject(QPointF pixel, double zoom);
// The tile that holds the point at a whole zoom.
[[nodiscard]] QPoint tileOf(double lat, double lng, int zoom);

}  // namespace mercator

// The root of the map's tiles, {z}/{x}/{y}.png under it, as the configuration names it; the
// runtime provides it in the registry. Empty means no tiles are asked for.
class TileServer : public QObject {
    Q_OBJECT

public:
    explicit TileServer(QString root, QObject* parent = nullptr)
        : QObject(parent), m_root(std::move(root)) {}
    [[nodiscard]] const QString& root() const { return m_root; }
    void setRoot(const QString& root) { m_root = root; }

private:
    QString m_root;
};

// The maths for QML.
class MapMath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int tileSize READ tileSize CONSTANT)
    Q_PROPERTY(int minZoom READ minZoom CONSTANT)
    Q_PROPERTY(int maxZoom READ maxZoom CONSTANT)
    // The root of the tiles that the engine's registry provides.
    Q_PROPERTY(QString tileServer READ tileServer CONSTANT)

public:
    using QObject::QObject;
    static MapMath* create(QQmlEngine* engine, QJSEngine*);
    [[nodiscard]] QString tileServer() const;
    [[nodiscard]] int tileSize() const { return pantrelo::mercator::kTileSize; }
    [[nodiscard]] int minZoom() const { return pantrelo::mercator::kMinZoom; }
    [[nodiscard]] int maxZoom() const { return pantrelo::mercator::kMaxZoom; }
    Q_INVOKABLE QPointF project(double lat, double lng, double zoom) const {
        return pantrelo::mercator::project(lat, lng, zoom);
    }
    // The point as a fraction of the world's width and height (0 to 1 from the top left).
    Q_INVOKABLE QPointF normalized(double lat, double lng) const {
        return pantrelo::mercator::project(lat, lng, 0) / pantrelo::mercator::kTileSize;
    }
    // {x: longitude, y: latitude}
    Q_INVOKABLE QPointF unproject(double x, double y, double zoom) const {
        return pantrelo::mercator::unproject({x, y}, zoom);
    }

private:
    QString m_tileServer;
};

}  // namespace pantrelo
