#include "map/view/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/stores/geo.h"

namespace pantrelo::mercator {

QPointF project(double lat, double lng, double zoom) {
    const double world = kTileSize * std::exp2(zoom);
    const double clamped = std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    const double sinLat = std::sin(clamped * std::numbers::pi / 180);
    const double x = (lng + 180) / 360 * world;
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * world;
    return {x, y};
}

QPointF unproject(QPointF pixel, double zoom) {
    const double world = kTileSize * std::exp2(zoom);
    const double lng = pixel.x() / world * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * pixel.y() / world);
    const double lat = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {lng, lat};
}

QPoint tileOf(double lat, double lng, int zoom) {
    const QPointF p = project(lat, lng, zoom);
    const int last = (1 << zoom) - 1;
    return {std::clamp(static_cast<int>(std::floor(p.x() / kTileSize)), 0, last),
            std::clamp(static_cast<int>(std::floor(p.y() / kTileSize)), 0, last)};
}

}  // namespace pantrelo::mercator

MapMath* MapMath::create(QQmlEngine* engine, QJSEngine*) {
    auto* math = new MapMath;
    if (engine) math->m_tileServer = engine->property(kTileServerProperty).toString();
    return math;
}

QString MapMath::tileServer() const {
    if (m_tileServer.isEmpty()) {
        if (const QQmlEngine* engine = qmlEngine(this))
            return engine->property(kTileServerProperty).toString();
    }
    return m_tileServer;
}

double MapMath::distanceKm(double lat1, double lng1, double lat2, double lng2) const {
    return pantrelo::distance(lat1, lng1, lat2, lng2);
}
