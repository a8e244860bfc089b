// Stores between the places service's JSON, the box records and QML.
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QVariantMap>
#include <memory>
#include <stdexcept>

#include "store_record.h"

namespace pantrelo {

// A record of the service's answer that lacks a required key or has a value of the wrong kind.
class StoreJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Store.fromJson: one record of the answer's "results"; throws StoreJsonError.
[[nodiscard]] std::shared_ptr<const Store> storeFromJson(const QJsonObject& record);

// The record behind a store shown in QML, so that an action taken on screen reaches the very
// object the models hold.
struct StoreHandle {
    std::shared_ptr<const Store> store;
};

// The fields QML reads (id, name, address, phoneNumber, website, lat, lng; a missing text is
// null) and the record itself under "record".
[[nodiscard]] QVariantMap storeToVariant(const std::shared_ptr<const Store>& store);
// The record of a value made by storeToVariant; failing that, a new record from the fields
// (as a screen test's hand-made store); nullptr without an id.
[[nodiscard]] std::shared_ptr<const Store> storeFromVariant(const QVariant& value);

}  // namespace pantrelo

Q_DECLARE_METATYPE(pantrelo::StoreHandle)
