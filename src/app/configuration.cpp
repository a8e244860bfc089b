#include "app/configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace pantrelo {

namespace {

QString normalizedTileServer(QString root) {
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root;
}

bool hasControlCharacters(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

}  // namespace

bool Configuration::isValidApiKey(const QString& key) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,256}$"));
    // "$" would also match before a final line break, so control characters are refused first.
    return !hasControlCharacters(key) && form.match(key).hasMatch();
}

bool Configuration::isValidHost(const QString& host) {
    // A DNS name or an IPv4 address, then an optional port.
    static const QRegularExpression form(QStringLiteral(
        "^(?<name>[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*)(:(?<port>[0-9]{1,5}))?$"));
    if (hasControlCharacters(host)) return false;
    const auto match = form.match(host);
    if (!match.hasMatch() || match.captured(QStringLiteral("name")).size() > 253) return false;
    const QString port = match.captured(QStringLiteral("port"));
    return port.isEmpty() || (port.toInt() >= 1 && port.toInt() <= 65535);
}

bool Configuration::isValidServiceUrl(const QString& url) {
    if (url.isEmpty() || hasControlCharacters(url)) return false;
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

QString Configuration::defaultPath() {
    // A build tree (and a copied folder) has the file beside the executable. An installed
    // binary has none there: the administrator's copy comes first, then the shipped one.
    const QDir binDir(QCoreApplication::applicationDirPath());
    const QString beside = binDir.filePath(QLatin1String(kFileName));
#if defined(PANTRELO_SYSCONF_DIR) && defined(PANTRELO_DATA_FROM_BIN)
    if (QFile::exists(beside)) return beside;
    const QString administrator =
        QDir(QStringLiteral(PANTRELO_SYSCONF_DIR)).filePath(QLatin1String(kFileName));
    if (QFile::exists(administrator)) return administrator;
    const QString shipped = QDir::cleanPath(
        binDir.filePath(QStringLiteral(PANTRELO_DATA_FROM_BIN "/") + QLatin1String(kFileName)));
    if (QFile::exists(shipped)) return shipped;
#endif
    return beside;
}

Configuration Configuration::load(const QString& path, const QProcessEnvironment& environment) {
    Configuration config;
    // An INI file with one [pantrelo] group. Its values are read as they stand; none of them
    // is ever echoed, so a malformed key cannot leak through a warning.
    if (QFile::exists(path)) {
        const QSettings file(path, QSettings::IniFormat);
        if (file.status() == QSettings::NoError) {
            const auto read = [&file](const char* name, QString& into) {
                const QVariant value =
                    file.value(QStringLiteral("pantrelo/") + QLatin1String(name));
                if (value.isValid()) into = value.toString().trimmed();
            };
            read("placesHost", config.m_placesHost);
            read("placesApiKey", config.m_placesApiKey);
            read("tileServer", config.m_tileServer);
            read("overpassUrl", config.m_overpassUrl);
        }
    }
    const auto override = [&environment](const char* variable, QString& into) {
        const QString name = QLatin1String(variable);
        // Only surrounding spaces go: a line break inside stays, and fails the check.
        if (environment.contains(name)) into = environment.value(name).trimmed();
    };
    override(kPlacesHostVariable, config.m_placesHost);
    override(kPlacesApiKeyVariable, config.m_placesApiKey);
    override(kTileServerVariable, config.m_tileServer);
    override(kOverpassUrlVariable, config.m_overpassUrl);
    config.m_tileServer = normalizedTileServer(config.m_tileServer);

    // Checked last, whatever set them; the message names the setting, never its value.
    const Configuration defaults;
    const auto check = [&config](bool valid, QString& value, const QString& fallback,
                                 const QString& problem) {
        if (valid) return;
        value = fallback;
        config.m_problems << problem;
    };
    if (!config.m_placesApiKey.isEmpty())
        check(isValidApiKey(config.m_placesApiKey), config.m_placesApiKey, {},
              QStringLiteral("Klucz usługi wyszukiwania sklepów (placesApiKey lub "
                             "PANTRELO_PLACES_API_KEY) zawiera niedozwolone znaki, więc go "
                             "pominięto i sklepy pochodzą z OpenStreetMap. Wpisz klucz bez "
                             "spacji i podziałów wiersza."));
    check(isValidHost(config.m_placesHost), config.m_placesHost, defaults.m_placesHost,
          QStringLiteral("Adres usługi wyszukiwania sklepów (placesHost lub PANTRELO_PLACES_HOST) "
                         "nie jest nazwą serwera (z ewentualnym portem), więc użyto domyślnego. "
                         "Popraw go w pliku pantrelo.conf."));
    check(isValidServiceUrl(config.m_tileServer), config.m_tileServer, defaults.m_tileServer,
          QStringLiteral("Adres serwera mapy (tileServer lub PANTRELO_TILE_SERVER) nie jest "
                         "adresem http ani https, więc użyto domyślnego. Popraw go w pliku "
                         "pantrelo.conf."));
    check(isValidServiceUrl(config.m_overpassUrl), config.m_overpassUrl, defaults.m_overpassUrl,
          QStringLiteral("Adres serwera OpenStreetMap (overpassUrl lub PANTRELO_OVERPASS_URL) nie "
                         "jest adresem http ani https, więc użyto domyślnego. Popraw go w pliku "
                         "pantrelo.conf."));
    return config;
}

}  // namespace pantrelo
