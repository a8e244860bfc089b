#include "support/store_fixtures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <limits>
#include <sstream>

#include "support/reserved_tail.h"

namespace varn {

std::string describe(const Value& value) {
    std::ostringstream out;
    switch (value.kind()) {
        case Kind::Null:
            return "null";
        case Kind::Int:
            return std::to_string(value.asInt());
        case Kind::Double:
            out << std::setprecision(std::numeric_limits<double>::max_digits10) << value.asDouble()
                << 'd';
            return out.str();
        case Kind::Bool:
            return value.asBool() ? "true" : "false";
        case Kind::Text:
            return '"' + std::string(value.asText()) + '"';
        case Kind::Bytes: {
            const auto bytes = value.asBytes();
            std::uint32_t sum = 0;
            for (unsigned char c : bytes) sum = sum * 31 + c;
            return "bytes[" + std::to_string(bytes.size()) + "] #" + std::to_string(sum);
        }
        case Kind::Map: {
            out << '{';
            for (const auto& [k, v] : value.asMap())
                out << describe(k) << ": " << describe(v) << ", ";
            out << '}';
            return out.str();
        }
        case Kind::Record: {
            if (auto p = value.record<varn_test::Point>())
                return "Point(" + std::to_string(p->x) + ", " + p->label + ")";
            return value.typeName();
        }
        default: {
            out << kindName(value.kind()) << '[';
            for (std::size_t i = 0; i < value.listSize(); ++i)
                out << describe(value.listAt(i)) << ", ";
            out << ']';
            return out.str();
        }
    }
}

}  // namespace varn

namespace varn_test {

using namespace varn;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return withoutReservedTail(
        Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string hex(const Bytes& bytes) {
    std::string out;
    char b[4];
    for (std::uint8_t c : bytes) {
        if (!out.empty()) out += ' ';
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

Bytes fromHex(std::string_view text) {
    Bytes out;
    int nibbles = 0;
    std::uint8_t current = 0;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        current = static_cast<std::uint8_t>(current << 4 | v);
        if (++nibbles == 2) {
            out.push_back(current);
            nibbles = 0;
            current = 0;
        }
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Bytes out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return out;
}

std::uint32_t referenceCrc(const std::uint8_t* data, std::size_t size) {
    return referenceCrc(0, data, size);
}

std::uint32_t referenceCrc(std::uint32_t start, const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = ~start;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

Bytes makeFrame(const Bytes& body) {
    Bytes frame = concat({le32(static_cast<std::uint32_t>(body.size() + 8)), body});
    Bytes crc = le32(referenceCrc(frame.data(), frame.size()));
    frame.insert(frame.end(), crc.begin(), crc.end());
    return frame;
}

Bytes encodeFrame(const Frame& frame, const TypeRegistry* registry) {
    BinaryWriter writer(registry);
    Frame copy = frame;
    writer.writeFrame(copy);
    return Bytes(writer.data(), writer.data() + writer.size());
}

Bytes encodeValue(const Value& value, const TypeRegistry* registry) {
    BinaryWriter writer(registry);
    writer.writeValue(value);
    return Bytes(writer.data(), writer.data() + writer.size());
}

static std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::vector<ScannedFrame> scanFile(const Bytes& bytes) {
    std::vector<ScannedFrame> frames;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < 8) {
            ADD_FAILURE() << "short tail at " << offset;
            break;
        }
        const std::uint32_t length = load32(&bytes[offset]);
        if (length < 8 || length > bytes.size() - offset) {
            ADD_FAILURE() << "bad length " << length << " at " << offset;
            break;
        }
        const std::uint8_t* p = &bytes[offset];
        if (referenceCrc(p, length - 4) != load32(p + length - 4)) {
            ADD_FAILURE() << "CRC mismatch at " << offset;
            break;
        }
        ScannedFrame f;
        f.offset = offset;
        f.length = length;
        std::size_t keyEnd;
        if (p[4] == 0) {
            f.key = Key(static_cast<std::int64_t>(load32(p + 5)));
            keyEnd = 9;
        } else {
            f.key = Key(std::string_view(reinterpret_cast<const char*>(p + 6), p[5]));
            keyEnd = 6 + p[5];
        }
        f.deleted = keyEnd == length - 4;
        frames.push_back(f);
        offset += length;
    }
    return frames;
}

std::vector<ScannedFrame> scanFile(const std::string& path) {
    return scanFile(readFile(path));
}

ReplaySummary summarize(const std::vector<ScannedFrame>& frames) {
    ReplaySummary s;
    std::vector<Key> live;
    for (const auto& f : frames) {
        auto it = std::find(live.begin(), live.end(), f.key);
        const bool present = it != live.end();
        if (present) {
            ++s.deadFrames;
            live.erase(it);
        }
        if (!f.deleted) {
            live.push_back(f.key);
            if (f.key.isInt()) s.highestIntKey = std::max(s.highestIntKey, f.key.asInt());
        }
    }
    s.liveKeys = live;
    return s;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        int extra;
        if (c < 0x80)
            cp = c, extra = 0;
        else if (c < 0xE0)
            cp = c & 0x1F, extra = 1;
        else if (c < 0xF0)
            cp = c & 0x0F, extra = 2;
        else
            cp = c & 0x07, extra = 3;
        for (int k = 1; k <= extra; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += 1 + extra;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool ReferenceKeyLess::operator()(const Key& a, const Key& b) const {
    if (a.isInt() != b.isInt()) return a.isInt();
    if (a.isInt()) return a.asInt() < b.asInt();
    return toUtf16(a.asText()) < toUtf16(b.asText());
}

bool Point::equals(const Object& other) const {
    auto* o = dynamic_cast<const Point*>(&other);
    return o && o->x == x && o->label == label;
}

std::shared_ptr<const Point> PointAdapter::readRecord(BinaryReader& r) const {
    auto p = std::make_shared<Point>();
    const std::uint8_t fields = r.readByte();
    for (std::uint8_t i = 0; i < fields; ++i) {
        const std::uint8_t field = r.readByte();
        Value v = r.readValue();
        if (field == 0)
            p->x = v.asInt();
        else if (field == 1)
            p->label = std::string(v.asText());
    }
    return p;
}

void PointAdapter::writeRecord(BinaryWriter& w, const Point& p) const {
    w.writeByte(2);
    w.writeByte(0);
    w.writeValue(Value(p.x));
    w.writeByte(1);
    w.writeValue(Value(p.label));
}

Value point(std::int64_t x, std::string label) {
    return Value(std::shared_ptr<const Object>(std::make_shared<Point>(x, std::move(label))));
}

Value orphan() {
    return Value(std::shared_ptr<const Object>(std::make_shared<Orphan>()));
}

std::string messageOf(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "(not a std::exception)";
    }
}

StoreTest::StoreTest() {
    store = makeStore();
}

StoreTest::~StoreTest() {
    // Let queued file tasks finish while their store still exists.
    ex.drain();
    if (store) {
        auto closing = store->close();
        ex.drain();
    }
    store.reset();
    ex.drain();
}

std::unique_ptr<BoxStore> StoreTest::makeStore(std::shared_ptr<Env> env) {
    auto s = std::make_unique<BoxStore>(ex, env ? std::move(env) : defaultEnv());
    s->init(dir.path().string());
    s->setConsole([this](const std::string& line) { console.push_back(line); });
    s->registerAdapter(std::make_shared<PointAdapter>());
    return s;
}

void StoreTest::useStoreWithoutFlushing() {
    auto env = std::make_shared<FaultEnv>();
    env->setFlushing(false);
    store = makeStore(env);
}

std::shared_ptr<BoxBase> StoreTest::open(const std::string& name) {
    return waitFor(ex, store->openBox(name));
}

std::shared_ptr<BoxBase> StoreTest::reopen(const std::string& name) {
    ex.drain();
    waitFor(ex, store->close());
    return open(name);
}

int StoreTest::consoleCount(const std::string& line) const {
    return static_cast<int>(std::count(console.begin(), console.end(), line));
}

}  // namespace varn_test
