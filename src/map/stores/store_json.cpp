#include "map/stores/store_json.h"

#include <QJsonArray>
#include <QJsonValue>

namespace pantrelo {

namespace {

varn::Value jsonToValue(const QJsonValue& json) {
    switch (json.type()) {
        case QJsonValue::Bool:
            return varn::Value(json.toBool());
        case QJsonValue::Double:
            return varn::Value(json.toDouble());
        case QJsonValue::String:
            return varn::Value(json.toString().toStdString());
        case QJsonValue::Array: {
            varn::ValueList list;
            for (const QJsonValue& element : json.toArray()) list.push_back(jsonToValue(element));
            return varn::Value(std::move(list));
        }
        case QJsonValue::Object: {
            varn::ValueMap map;
            const QJsonObject object = json.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                map.emplace_back(varn::Value(it.key().toStdString()), jsonToValue(it.value()));
            return varn::Value(std::move(map));
        }
        default:
            return varn::Value();
    }
}

std::string requiredText(const QJsonObject& record, const char* key) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (!value.isString()) throw StoreJsonError(std::string("store without a text \"") + key + '"');
    return value.toString().toStdString();
}

std::optional<std::string> optionalText(const QJsonObject& record, const char* key) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString())
        throw StoreJsonError(std::string("store with a non-text \"") + key + '"');
    return value.toString().toStdString();
}

}  // namespace

std::shared_ptr<const Store> storeFromJson(const QJsonObject& record) {
    auto store = std::make_shared<Store>();
    store->id = requiredText(record, "id");
    store->name = requiredText(record, "name");
    store->address = optionalText(record, "address");
    store->phoneNumber = optionalText(record, "phone_number");
    store->website = optionalText(record, "website");
    const QJsonValue location = record.value(QLatin1String("location"));
    const QJsonValue lat = location.toObject().value(QLatin1String("lat"));
    const QJsonValue lng = location.toObject().value(QLatin1String("lng"));
    if (!location.isObject() || !lat.isDouble() || !lng.isDouble())
        throw StoreJsonError("store without a location of numbers \"lat\" and \"lng\"");
    store->location = {lat.toDouble(), lng.toDouble()};
    const QJsonValue types = record.value(QLatin1String("types"));
    if (!types.isArray()) throw StoreJsonError("store without an array \"types\"");
    store->types = jsonToValue(types);
    return store;
}

}  // namespace pantrelo
