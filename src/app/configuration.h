// Settings supplied with the application and never shown: the places service's host and
// key, the Overpass API's address and the map tile server. They come from "pantrelo.conf"
// (see defaultPath()), and environment variables override them for development and tests.
//
// Every value is checked as it is read: one that is not of its form (a key with a line break
// or a character no key has, a host that is not a host name with an optional port, an address
// that is not http or https) is refused, the default stays, and problems() says so in
// Polish, naming the setting but never its value.
//
// The places key is a secret: this class never prints it, and offers no way to print it.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pantrelo {

class Configuration {
public:
    static constexpr const char* kFileName = "pantrelo.conf";
    static constexpr const char* kPlacesHostVariable = "PANTRELO_PLACES_HOST";
    static constexpr const char* kPlacesApiKeyVariable = "PANTRELO_PLACES_API_KEY";
    static constexpr const char* kTileServerVariable = "PANTRELO_TILE_SERVER";
    static constexpr const char* kOverpassUrlVariable = "PANTRELO_OVERPASS_URL";

    // Reads `path` (a missing or unreadable file leaves the built-in defaults), then applies
    // the overrides found in `environment`.
    [[nodiscard]] static Configuration load(
        const QString& path,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // The file beside the running executable; for an installed binary with none there, the
    // administrator's copy in <sysconfdir>/pantrelo, then the one shipped in
    // <datadir>/pantrelo (when neither exists, still the path beside the executable).
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] const QString& placesHost() const { return m_placesHost; }
    [[nodiscard]] const QString& placesApiKey() const { return m_placesApiKey; }
    // With a key the stores come from the places service, without one from OpenStreetMap.
    [[nodiscard]] bool hasPlacesApiKey() const { return !m_placesApiKey.isEmpty(); }
    // The root under which tiles are found as {z}/{x}/{y}.png, without a trailing slash.
    [[nodiscard]] const QString& tileServer() const { return m_tileServer; }
    // Where Overpass queries are sent.
    [[nodiscard]] const QString& overpassUrl() const { return m_overpassUrl; }
    // The values refused, each as a sentence of what happened and what to do.
    [[nodiscard]] const QStringList& problems() const { return m_problems; }

    // The forms of the values: a key of letters, digits, "-" and "_"; a host name or address
    // with an optional port; an http or https address with a host.
    [[nodiscard]] static bool isValidApiKey(const QString& key);
    [[nodiscard]] static bool isValidHost(const QString& host);
    [[nodiscard]] static bool isValidServiceUrl(const QString& url);

private:
    QString m_placesHost = QStringLiteral("trueway-places.p.rapidapi.com");
    QString m_placesApiKey;
    QString m_tileServer = QStringLiteral("https://tile.openstreetmap.org");
    QString m_overpassUrl = QStringLiteral("https://overpass-api.de/api/interpreter");
    QStringList m_problems;
};

}  // namespace pantrelo
