// Settings supplied with the application and never shown: the places service's host and
// key, and the map tile server. They come from "pantrelo.conf" (see defaultPath()), and
// environment variables override them for development and tests.
//
// The places key is a secret: this class never prints it, and offers no way to print it.
#pragma once

#include <QProcessEnvironment>
#include <QString>

class Configuration {
public:
    static constexpr const char* kFileName = "pantrelo.conf";
    static constexpr const char* kPlacesHostVariable = "PANTRELO_PLACES_HOST";
    static constexpr const char* kPlacesApiKeyVariable = "PANTRELO_PLACES_API_KEY";
    static constexpr const char* kTileServerVariable = "PANTRELO_TILE_SERVER";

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
    [[nodiscard]] bool hasPlacesApiKey() const { return !m_placesApiKey.isEmpty(); }
    // The root under which tiles are found as {z}/{x}/{y}.png, without a trailing slash.
    [[nodiscard]] const QString& tileServer() const { return m_tileServer; }

private:
    QString m_placesHost = QStringLiteral("trueway-places.p.rapidapi.com");
    QString m_placesApiKey;
    QString m_tileServer = QStringLiteral("https://tile.openstreetmap.org");
};
