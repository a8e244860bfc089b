// Distances between points on the earth and the text forms of coordinates used by the places
// service's query and by the "stores" cache keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pantrelo {

// Great-circle distance in kilometres between two points given in degrees (haversine).
[[nodiscard]] double distance(double lat1, double lng1, double lat2, double lng2);

// The shortest decimal text that reads back to the same double; a whole number keeps ".0".
[[nodiscard]] std::string coordinateText(double value);

// "lat,lng,radius": where a search was made and with which radius (metres).
[[nodiscard]] std::string storesCacheKey(double lat, double lng, std::int64_t radius);

struct CacheKeyParts {
    double lat = 0;
    double lng = 0;
    std::int64_t radius = 0;
};
// The parts of a cache key; none when the text is not one.
[[nodiscard]] std::optional<CacheKeyParts> parseStoresCacheKey(std::string_view key);

}  // namespace pantrelo
