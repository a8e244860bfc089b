// The QML files of the application as the source tree holds them, for the tests that read
// what the screens name.
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

// "src/list/GroceryLists.qml" -> its text, for every QML file of the application.
inline QMap<QString, QString> qmlSources() {
    QMap<QString, QString> out;
    const QString root = QStringLiteral(PANTRELO_SOURCE_DIR "/src");
    QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out.insert(path.mid(root.size() - 3), QString::fromUtf8(file.readAll()));
    }
    return out;
}
