#include "app/configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

QString normalizedTileServer(QString root) {
    while (root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root;
}

}  // namespace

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
        }
    }
    const auto override = [&environment](const char* variable, QString& into) {
        const QString name = QLatin1String(variable);
        if (environment.contains(name)) into = environment.value(name).trimmed();
    };
    override(kPlacesHostVariable, config.m_placesHost);
    override(kPlacesApiKeyVariable, config.m_placesApiKey);
    override(kTileServerVariable, config.m_tileServer);
    config.m_tileServer = normalizedTileServer(config.m_tileServer);
    return config;
}
