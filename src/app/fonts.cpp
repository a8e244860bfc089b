#include "app/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QHash>

namespace pantrelo {

QStringList loadApplicationFonts(const QString& directory) {
    QStringList families;
    const QDir dir(directory);
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"),
                                             QStringLiteral("*.woff"), QStringLiteral("*.woff2")},
                                            QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families.append(family);
    }
    // The web-font subsets name each weight as its own family ("Teko Medium"); the plain
    // family name is made to reach them, the first loaded weight first.
    QHash<QString, QStringList> byBase;
    for (const QString& family : families) {
        const QString base = family.section(QLatin1Char(' '), 0, 0);
        if (base != family && !QFontDatabase::hasFamily(base)) byBase[base].append(family);
    }
    for (auto it = byBase.cbegin(); it != byBase.cend(); ++it)
        QFont::insertSubstitutions(it.key(), it.value());
    return families;
}

QString defaultFontsDirectory() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"));
}

}  // namespace pantrelo
