// The application-version query. It answers later, on the event loop, as the platform's
// package information does.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QObject>
#include <QString>

namespace pantrelo {

// What every request to an outside service names itself as: "Pantrelo/<version>", as the
// operators of the map tiles and of Overpass ask.
[[nodiscard]] QByteArray userAgent();

class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AppInfo(QObject* parent = nullptr) : QObject(parent) {}

    // Emits versionAnswered() with the version of the build; an empty version counts as a
    // failed query and emits nothing.
    Q_INVOKABLE void requestVersion();

signals:
    void versionAnswered(const QString& version);
};

}  // namespace pantrelo
