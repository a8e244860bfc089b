// Codecs for application record types, and the registry that finds them.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "storage/value.h"

namespace varn {

class BinaryReader;
class BinaryWriter;

// The codec of one record type: its payload after the tag byte.
class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;
    [[nodiscard]] virtual int typeId() const = 0;
    // The exact record type this codec is for, and whether a record belongs to it (a
    // codec registered for a base type takes the records of derived types too).
    [[nodiscard]] virtual const std::type_info& valueType() const = 0;
    [[nodiscard]] virtual bool accepts(const Object& record) const = 0;
    [[nodiscard]] virtual Value read(BinaryReader& reader) const = 0;
    virtual void write(BinaryWriter& writer, const Object& record) const = 0;
};

// Convenience base for a codec of record type T.
template <class T>
class TypeAdapterFor : public TypeAdapter {
public:
    [[nodiscard]] const std::type_info& valueType() const override { return typeid(T); }
    [[nodiscard]] bool accepts(const Object& record) const override {
        return dynamic_cast<const T*>(&record) != nullptr;
    }
    [[nodiscard]] Value read(BinaryReader& reader) const override {
        return Value(std::shared_ptr<const Object>(readRecord(reader)));
    }
    void write(BinaryWriter& writer, const Object& record) const override {
        writeRecord(writer, dynamic_cast<const T&>(record));
    }

protected:
    [[nodiscard]] virtual std::shared_ptr<const T> readRecord(BinaryReader& reader) const = 0;
    virtual void writeRecord(BinaryWriter& writer, const T& record) const = 0;
};

// A codec and the tag it is stored under: typeId + 32 for the application's codecs, the
// reserved number itself for the store's built-in ones.
struct ResolvedAdapter {
    std::shared_ptr<const TypeAdapter> adapter;
    int tag;
};

class TypeRegistry {
public:
    virtual ~TypeRegistry() = default;
    [[nodiscard]] virtual const ResolvedAdapter* findAdapterForValue(
        const Object& record) const = 0;
    [[nodiscard]] virtual const ResolvedAdapter* findAdapterForTag(int tag) const = 0;
};

}  // namespace varn
