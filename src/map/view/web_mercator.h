// Web-Mercator maths of the slippy map: 256-pixel tiles, zoom 0 to 18.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QQmlEngine>
#include <QString>

namespace pantrelo::mercator {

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

}  // namespace pantrelo::mercator

// The maths for QML.
class MapMath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int tileSize READ tileSize CONSTANT)
    Q_PROPERTY(int minZoom READ minZoom CONSTANT)
    Q_PROPERTY(int maxZoom READ maxZoom CONSTANT)
    // The configured root of the tiles, {z}/{x}/{y}.png under it.
    Q_PROPERTY(QString tileServer READ tileServer CONSTANT)

public:
    static constexpr const char* kTileServerProperty = "_pantreloTileServer";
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
