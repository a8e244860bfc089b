#include "records/store_record.h"

#include "records/record_fields.h"

namespace pantrelo {

using varn::Value;

bool Store::equals(const varn::Object& other) const {
    auto* o = dynamic_cast<const Store*>(&other);
    return o && records::fieldsEqual(*this, *o);
}

std::vector<std::pair<std::string, Value>> Store::fields() const {
    return records::fieldValues(*this);
}

std::shared_ptr<const varn::TypeAdapter> makeStoreAdapter() {
    return std::make_shared<records::TableAdapter<Store, 0>>();
}

}  // namespace pantrelo
