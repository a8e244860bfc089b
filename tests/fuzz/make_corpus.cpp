// Writes the seed files of the replay fuzzer's corpus: box files made by the store itself,
// and copies damaged in the ways a crash or a bad disk damages them.
//   fuzz_make_corpus <directory>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "storage/binary_writer.h"
#include "storage/builtin_adapters.h"
#include "storage/crc32.h"
#include "storage/varn.h"

using namespace varn;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

fs::path g_out;
int g_count = 0;

void save(const std::string& name, const Bytes& bytes) {
    std::ofstream out(g_out / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ++g_count;
}

// A box file as the store writes it after `fill`.
Bytes made(const std::function<void(BoxBase&)>& fill) {
    const fs::path dir = g_out / ".work";
    fs::remove_all(dir);
    ManualExecutor ex;
    Bytes bytes;
    {
        BoxStore store(ex);
        store.init(dir.string());
        auto box = waitFor(ex, store.openBox("seed"));
        box->setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
        fill(*box);
        ex.drain();
        waitFor(ex, store.close());
    }
    std::ifstream in(dir / "seed.varn", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return bytes;
}

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A frame around raw key-and-value bytes, with a correct length and CRC.
Bytes frame(const Bytes& body) {
    Bytes b;
    put32(b, static_cast<std::uint32_t>(body.size() + 8));
    b.insert(b.end(), body.begin(), body.end());
    put32(b, crc32(b.data(), b.size()));
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes intKey(std::uint32_t k) {
    Bytes b{0};
    put32(b, k);
    return b;
}

Bytes doubleBytes(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    fs::create_directories(g_out);

    // Sound files, one kind of value each, and a few mixtures.
    const std::vector<std::pair<std::string, Value>> values = {
        {"null", Value()},
        {"int", Value(2)},
        {"negative_int", Value(-1)},
        {"big_int", Value(std::int64_t(1) << 53)},
        {"double", Value(0.1)},
        {"nan", Value(std::numeric_limits<double>::quiet_NaN())},
        {"bool", Value(true)},
        {"text", Value("Mąka pszenna, 1 kg")},
        {"empty_text", Value("")},
        {"bytes", Value::bytes(Bytes{0, 1, 2, 255})},
        {"int_list", Value::intList({1, 2, 3})},
        {"double_list", Value::doubleList({1.5, -0.0})},
        {"bool_list", Value::boolList({true, false, true})},
        {"text_list", Value::textList({"a", "żółw", ""})},
        {"list_with_null", Value(ValueList{Value(1), Value(), Value("x")})},
        {"map_int_keys", Value(ValueMap{{Value(1), Value("one")}, {Value(2), Value(2.5)}})},
        {"nested",
         Value(ValueMap{{Value("items"), Value(ValueList{Value(ValueMap{{Value("n"), Value(3)}}),
                                                         Value::textList({"g", "kg"})})}})},
    };
    for (const auto& entry : values)
        save("value_" + entry.first, made([&](BoxBase& b) { (void)b.put("index", entry.second); }));

    save("records", made([](BoxBase& b) {
             auto dt = std::make_shared<LocalDateTime>();
             dt->millisecondsSinceEpoch = 1700000000000;
             auto dz = std::make_shared<DateTimeWithZone>();
             dz->millisecondsSinceEpoch = -5;
             dz->isUtc = true;
             auto big = std::make_shared<BigIntValue>();
             big->decimal = "123456789012345678901234567890";
             (void)b.put(0, Value(std::shared_ptr<const Object>(dt)));
             (void)b.put(1, Value(std::shared_ptr<const Object>(dz)));
             (void)b.put(2, Value(std::shared_ptr<const Object>(big)));
         }));
    save("empty", {});
    save("keys", made([](BoxBase& b) {
             (void)b.put(0, 0);
             (void)b.put(4294967295u, "max");
             (void)b.put("", "empty key");
             (void)b.put(std::string(255, 'k'), "long key");
             (void)b.put("zażółć", "multi-byte key");
             (void)b.put("\xf0\x9f\x8d\x9e", "astral key");
         }));
    const Bytes history = made([](BoxBase& b) {
        for (int i = 0; i < 10; ++i) (void)b.put(i, "v" + std::to_string(i));
        for (int i = 0; i < 10; ++i) (void)b.put(i % 3, i);
        (void)b.deleteKey(5);
        (void)b.deleteKey(7);
        (void)b.add("added");
    });
    save("overwrites_and_deletes", history);
    save("many_dead_frames", made([](BoxBase& b) {
             for (int i = 0; i < 80; ++i) (void)b.put(i % 4, i);
         }));
    save("deletion_only", frame(intKey(3)));

    // Damage of the kind a crash or a bad disk leaves: the store cuts the file there.
    save("torn_last_byte", Bytes(history.begin(), history.end() - 1));
    save("torn_length", cat(history, Bytes{0x20, 0x00}));
    {
        Bytes b = history;
        // The third frame starts after the first two; flip a byte inside it.
        std::size_t offset = 0;
        for (int i = 0; i < 2; ++i)
            offset += std::uint32_t(b[offset]) | std::uint32_t(b[offset + 1]) << 8;
        b[offset + 6] ^= 0x40;
        save("bad_crc_third_frame", b);
    }
    save("length_seven",
         cat(Bytes(history.begin(), history.begin() + 24), Bytes{7, 0, 0, 0, 1, 2, 3}));
    save("length_past_end", cat(history, Bytes{0xff, 0xff, 0, 0, 1, 2, 3, 4}));
    save("garbage_tail", cat(history, Bytes(40, 0xcc)));

    // Sound frames with contents the reader must refuse: the open fails.
    save("unsupported_key_type", frame({2, 0, 0, 0, 0}));
    save("no_room_for_key", frame({}));
    save("unknown_tag", frame(cat(intKey(1), {13})));
    save("unknown_record", frame(cat(intKey(1), {40, 1, 2})));
    save("count_past_frame", frame(cat(intKey(1), {6, 9, 0, 0, 0})));
    save("text_past_frame", frame({1, 9, 'a', 'b'}));
    save("bad_utf8_key", frame({1, 2, 0xc3, 0x28, 0}));
    save("bad_utf8_value", frame(cat(intKey(1), {4, 1, 0, 0, 0, 0xff})));
    save("nan_as_int", frame(cat(cat(intKey(1), {1}), doubleBytes(std::nan("")))));
    save("bytes_after_value", frame(cat(intKey(1), {3, 1, 9, 9, 9})));
    save("sound_then_bad", cat(history, frame({2, 0, 0, 0, 0})));
    {
        Bytes body = intKey(1);
        for (int i = 0; i < 40; ++i) body.insert(body.end(), {10, 1, 0, 0, 0});
        body.push_back(0);
        save("nested_lists", frame(body));
        for (int i = 0; i < 300; ++i) body.insert(body.end() - 1, {10, 1, 0, 0, 0});
        save("nested_too_deep", frame(body));
    }

    fs::remove_all(g_out / ".work");
    std::printf("%d seed files in %s\n", g_count, g_out.string().c_str());
    return 0;
}
