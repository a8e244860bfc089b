// What the details page shows of a store: its rows, the phone number as the formatter
// writes it, and the website's link text.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace pantrelo {

// The number formatted for the region it names (parsed without a default region); the text
// as given when that fails or no formatter is built in.
[[nodiscard]] QString formatPhoneNumber(const QString& number);
// scheme "://" host, without path or query.
[[nodiscard]] QString websiteLinkText(const QString& address);
// Only http and https addresses are opened: the address comes from an outside service.
[[nodiscard]] bool isOpenableWebsite(const QString& address);

class StoreFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // Store.getDetails: rows {title, icon, value, kind} for a store as QML holds it, leaving
    // out the fields that are none. kind: "name", "hours" (openingHours: the week's lines),
    // "website", "phone", "address" or "osm" (osmPage: the store's page on openstreetmap.org).
    Q_INVOKABLE QVariantList getDetails(const QVariantMap& store) const;
    Q_INVOKABLE QString formatPhoneNumber(const QString& number) const {
        return pantrelo::formatPhoneNumber(number);
    }
    Q_INVOKABLE QString websiteLinkText(const QString& address) const {
        return pantrelo::websiteLinkText(address);
    }
    Q_INVOKABLE bool isOpenableWebsite(const QString& address) const {
        return pantrelo::isOpenableWebsite(address);
    }
    // Hands the address to the platform's URL opener; false when it is not opened.
    Q_INVOKABLE bool openWebsite(const QString& address) const;
};

}  // namespace pantrelo
