#include "map/stores/geo.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace pantrelo {

double distance(double lat1, double lng1, double lat2, double lng2) {
    constexpr double k = 0.017453292519943295;  // degrees to radians
    const double sLat = std::sin((lat2 - lat1) * k / 2);
    const double sLng = std::sin((lng2 - lng1) * k / 2);
    const double a = sLat * sLat + std::cos(lat1 * k) * std::cos(lat2 * k) * sLng * sLng;
    return 2 * std::asin(std::sqrt(a)) * 6371;
}

std::string coordinateText(double value) {
    char buffer[64];
    // Fixed notation: coordinates never need an exponent, and it keeps keys uniform.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    if (text.find('.') == std::string::npos && std::isfinite(value)) text += ".0";
    return text;
}

std::string storesCacheKey(double lat, double lng, std::int64_t radius) {
    return coordinateText(lat) + ',' + coordinateText(lng) + ',' + std::to_string(radius);
}

std::optional<CacheKeyParts> parseStoresCacheKey(std::string_view key) {
    const auto first = key.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = key.find(',', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    CacheKeyParts parts;
    const auto parse = [](std::string_view text, auto& into) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), into);
        return ec == std::errc() && end == text.data() + text.size();
    };
    if (!parse(key.substr(0, first), parts.lat) ||
        !parse(key.substr(first + 1, second - first - 1), parts.lng) ||
        !parse(key.substr(second + 1), parts.radius))
        return std::nullopt;
    return parts;
}

}  // namespace pantrelo
