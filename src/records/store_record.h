// A shop found by the places service, as cached in "stores" and kept in "favorite_stores".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/type_adapter.h"
#include "storage/value.h"

namespace pantrelo {

struct Store final : varn::Object {
    static constexpr std::string_view staticTypeName = "Store";
    std::string id;
    std::string name;
    std::optional<std::string> address;
    std::optional<std::string> phoneNumber;
    std::optional<std::string> website;
    std::vector<double> location;  // latitude, longitude
    // The place types as the service gave them: a list of texts as values.
    varn::Value types = varn::Value(varn::ValueList{});

    [[nodiscard]] std::string typeName() const override { return "Store"; }
    [[nodiscard]] bool equals(const varn::Object& other) const override;
    [[nodiscard]] std::vector<std::pair<std::string, varn::Value>> fields() const override;
};

std::shared_ptr<const varn::TypeAdapter> makeStoreAdapter();

}  // namespace pantrelo
