// Fixtures of the box store's own tests: raw file access, an independent CRC and frame
// scanner (so that file checks do not trust the engine's own code), two record types and a
// store on a temporary directory and, when asked, the fault-injecting file system.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/binary_reader.h"
#include "storage/binary_writer.h"
#include "storage/varn.h"
#include "support/box_test_support.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace varn {
// Readable failure output for the store's own types.
inline void PrintTo(const Value& value, std::ostream* os) {
    *os << describe(value);
}
inline void PrintTo(const Key& key, std::ostream* os) {
    if (key.isInt())
        *os << key.asInt();
    else
        *os << '"' << key.asText() << '"';
}
}  // namespace varn

namespace varn_test {

using Bytes = std::vector<std::uint8_t>;

// Without a box's reserved tail (support/reserved_tail.h).
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
// "0d 00 00 00" style, for byte-exact comparisons.
std::string hex(const Bytes& bytes);
Bytes fromHex(std::string_view text);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes le32(std::uint32_t v);
Bytes f64(double v);

// Bit-by-bit CRC-32 (ISO-HDLC), written from the definition, to check the engine's tables.
std::uint32_t referenceCrc(const std::uint8_t* data, std::size_t size);
// The same, continuing from the CRC of what came before (0 at the start).
std::uint32_t referenceCrc(std::uint32_t start, const std::uint8_t* data, std::size_t size);

// A frame around hand-made key and value bytes, with its length and a correct CRC.
Bytes makeFrame(const Bytes& body);
// A frame as the engine's writer encodes it.
Bytes encodeFrame(const varn::Frame& frame, const varn::TypeRegistry* registry = nullptr);
// One tagged value as the engine's writer encodes it.
Bytes encodeValue(const varn::Value& value, const varn::TypeRegistry* registry = nullptr);

// A frame found by the independent scanner: its place, its key and whether it deletes.
struct ScannedFrame {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    varn::Key key;
    bool deleted = false;
};
// Splits a box file into frames, checking every length and CRC; fails the test on damage.
std::vector<ScannedFrame> scanFile(const Bytes& bytes);
std::vector<ScannedFrame> scanFile(const std::string& path);
// What a replay of `frames` leaves: the live keys, the dead-frame count and the highest
// integer key of a value frame (-1 if none).
struct ReplaySummary {
    std::vector<varn::Key> liveKeys;  // in file order of their last frame
    std::int64_t deadFrames = 0;
    std::int64_t highestIntKey = -1;
};
ReplaySummary summarize(const std::vector<ScannedFrame>& frames);

// Key order written from its definition: integers by value before texts, texts by UTF-16
// code unit.
std::u16string toUtf16(std::string_view utf8);
struct ReferenceKeyLess {
    bool operator()(const varn::Key& a, const varn::Key& b) const;
};

// A record type with a codec (registered as typeId 0 by the fixture).
struct Point : varn::Object {
    static constexpr std::string_view staticTypeName = "Point";
    std::int64_t x = 0;
    std::string label;
    Point() = default;
    Point(std::int64_t x_, std::string label_) : x(x_), label(std::move(label_)) {}
    [[nodiscard]] std::string typeName() const override { return "Point"; }
    [[nodiscard]] bool equals(const varn::Object& other) const override;
};
class PointAdapter final : public varn::TypeAdapterFor<Point> {
public:
    [[nodiscard]] int typeId() const override { return 0; }

protected:
    [[nodiscard]] std::shared_ptr<const Point> readRecord(varn::BinaryReader& r) const override;
    void writeRecord(varn::BinaryWriter& w, const Point& p) const override;
};
varn::Value point(std::int64_t x, std::string label);

// A record type that no codec takes: every write of it fails.
struct Orphan : varn::Object {
    static constexpr std::string_view staticTypeName = "Orphan";
    [[nodiscard]] std::string typeName() const override { return "Orphan"; }
    [[nodiscard]] bool equals(const varn::Object& other) const override {
        return dynamic_cast<const Orphan*>(&other) != nullptr;
    }
};
varn::Value orphan();

// A codec with a chosen typeId and value type, for registration checks.
class NamedAdapter final : public varn::TypeAdapter {
public:
    NamedAdapter(int id, const std::type_info& type) : m_id(id), m_type(type) {}
    [[nodiscard]] int typeId() const override { return m_id; }
    [[nodiscard]] const std::type_info& valueType() const override { return m_type; }
    [[nodiscard]] bool accepts(const varn::Object&) const override { return false; }
    [[nodiscard]] varn::Value read(varn::BinaryReader&) const override { return {}; }
    void write(varn::BinaryWriter&, const varn::Object&) const override {}

private:
    int m_id;
    const std::type_info& m_type;
};

// The fault-injecting file system shared with the fault and crash tests.
using varn::faults::FaultEnv;
using varn::faults::FsOp;

// The exception a call ended with, thrown at once or through its future after draining.
template <class F>
std::exception_ptr failureOf(varn::ManualExecutor& ex, F&& call) {
    try {
        auto future = call();
        ex.drain();
        if (!future.isReady()) ADD_FAILURE() << "the result is still pending";
        return future.error();
    } catch (...) {
        return std::current_exception();
    }
}
template <class F>
std::exception_ptr thrownBy(F&& call) {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
// what() of the exception, or "" if there is none.
std::string messageOf(const std::exception_ptr& error);
template <class E>
bool isA(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A store on a fresh temporary home, with Point registered and the console captured.
class StoreTest : public ::testing::Test {
protected:
    StoreTest();
    ~StoreTest() override;

    std::unique_ptr<varn::BoxStore> makeStore(std::shared_ptr<varn::Env> env = nullptr);
    // Replaces the store (which must have no open box) by one on a file system that does not
    // flush.
    void useStoreWithoutFlushing();
    std::shared_ptr<varn::BoxBase> open(const std::string& name);
    // Closes every box and opens `name` again from its file.
    std::shared_ptr<varn::BoxBase> reopen(const std::string& name);
    [[nodiscard]] std::string boxFile(const std::string& name) const {
        return dir.file(name + ".varn");
    }
    [[nodiscard]] int consoleCount(const std::string& line) const;

    TempDir dir;
    varn::ManualExecutor ex;
    std::vector<std::string> console;
    std::unique_ptr<varn::BoxStore> store;
};

}  // namespace varn_test
