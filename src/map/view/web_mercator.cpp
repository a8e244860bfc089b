#include "map/view/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/model_registry.h"

namespace pantrelo {

namespace mercator {

namespace {

// Coordinates are checked where they come in; a value that slipped past, or a pan many times
// round the world, must still not make the map size its work from it.
constexpr double kMaxLongitudeTurns = 64;

double boundedLongitude(double lng) {
    if (!std::isfinite(lng)) return 0;
    if (std::abs(lng) > 360 * kMaxLongitudeTurns) return std::remainder(lng, 360.0);
    return lng;
}

double boundedZoom(double zoom) {
    return std::isfinite(zoom) ? std::clamp(zoom, 0.0, double(kMaxProjectedZoom)) : 0.0;
}

}  // namespace

QPointF project(double lat, double lng, double zoom) {
    const double world = kTileSize * std::exp2(boundedZoom(zoom));
    lng = boundedLongitude(lng);
    const double clamped = std::isnan(lat) ? 0.0 : std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    const double sinLat = std::sin(clamped * std::numbers::pi / 180);
    const double x = (lng + 180) / 360 * world;
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * world;
    return {x, y};
}

QPointF unproject(QPointF pixel, double zoom) {
    const double world = kTileSize * std::exp2(boundedZoom(zoom));
    const double lng = pixel.x() / world * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * pixel.y() / world);
    const double lat = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {lng, lat};
}

QPoint tileOf(double lat, double lng, int zoom) {
    zoom = std::clamp(zoom, 0, 30);
    const QPointF p = project(lat, lng, zoom);
    const double last = double((1 << zoom) - 1);
    // Clamped as doubles: a point beyond the int range must not be converted first.
    return {static_cast<int>(std::clamp(std::floor(p.x() / kTileSize), 0.0, last)),
            static_cast<int>(std::clamp(std::floor(p.y() / kTileSize), 0.0, last))};
}

}  // namespace mercator

namespace {

QString tileServerOf(const QQmlEngine* engine) {
    const ModelRegistry* registry = ModelRegistry::of(engine);
    const TileServer* server = registry ? registry->existing<TileServer>() : nullptr;
    return server ? server->root() : QString();
}

}  // namespace

MapMath* MapMath::create(QQmlEngine* engine, QJSEngine*) {
    auto* math = new MapMath;
    math->m_tileServer = tileServerOf(engine);
    return math;
}

QString MapMath::tileServer() const {
    if (m_tileServer.isEmpty()) return tileServerOf(qmlEngine(this));
    return m_tileServer;
}

}  // namespace pantrelo
