// The bytes of frames and tagged values, and the CRC-32 that guards them.
#include <cmath>
#include <random>

#include "storage/crc32.h"
#include "support/store_fixtures.h"

using namespace varn;
using namespace varn_test;

namespace {

// A BoxStore is the registry that the writer and reader consult for records.
class FormatTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so the executor must stand
    // before the registry that takes it.
    ManualExecutor ex;
    BoxStore registry{ex};
    FormatTest() {
        registry.setConsole([](const std::string&) {});
        // The "record" case needs this adapter for writing and for reading, as both go through
        // this registry.
        registry.registerAdapter(std::make_shared<PointAdapter>());
    }
    // Decodes one value and checks that no bytes are left over. That check is not fatal, so the
    // caller still gets the value to compare.
    Value roundTrip(const Bytes& bytes) {
        BinaryReader reader(bytes.data(), bytes.size(), &registry);
        Value v = reader.readValue();
        EXPECT_EQ(reader.remaining(), 0u) << "the reader stops at the end of the value";
        return v;
    }
};

// Numbers are binary64 with the low byte first: 1.0 is 0x3FF0000000000000, so f0 3f come last.
const std::string kOne = "00 00 00 00 00 00 f0 3f";    // 1.0
const std::string kTwo = "00 00 00 00 00 00 00 40";    // 2.0
const std::string kThree = "00 00 00 00 00 00 08 40";  // 3.0

TEST_F(FormatTest, ExampleFramesAreProducedByteForByte) {
    Frame put = Frame::put("index", Value(2));
    BinaryWriter writer(&registry);
    writer.writeFrame(put);
    // In order: 4 bytes of length (0x18), key type 01, key length 05, the five letters of "index",
    // value tag 01, 8 bytes for 2.0 and 4 of checksum. 4 + 1 + 1 + 5 + 1 + 8 + 4 = 24, so the
    // length counts itself and the checksum.
    EXPECT_EQ(hex(Bytes(writer.data(), writer.data() + writer.size())),
              "18 00 00 00 01 05 69 6e 64 65 78 01 " + kTwo + " 35 92 57 b7");
    EXPECT_EQ(put.length, 24u);

    Frame del = Frame::deletion(3);
    // Without this the buffer would still begin with the 24 bytes of the put frame.
    writer.clear();
    writer.writeFrame(del);
    // An integer key has type 00 and 4 bytes, low byte first, and a deletion carries no value: 4 +
    // 1 + 4 + 4 = 13, or 0x0d.
    EXPECT_EQ(hex(Bytes(writer.data(), writer.data() + writer.size())),
              "0d 00 00 00 00 03 00 00 00 17 5c f3 05");
    EXPECT_EQ(del.length, 13u);
}

TEST_F(FormatTest, ExampleFramesReachTheBoxFile) {
    TempDir dir;
    registry.init(dir.path().string());
    auto box = waitFor(ex, registry.openBox("lastOpenedList"));
    waitFor(ex, box->put("index", Value(2)));
    waitFor(ex, box->put(3, Value(1)));
    // The size before the deletion marks where its frame must start. Comparing from there to the
    // end shows that exactly one 13-byte frame was appended.
    const auto afterPut = readFile(dir.file("lastopenedlist.varn")).size();
    waitFor(ex, box->deleteKey(3));
    const Bytes file = readFile(dir.file("lastopenedlist.varn"));
    EXPECT_EQ(hex(Bytes(file.begin(), file.begin() + 24)),
              "18 00 00 00 01 05 69 6e 64 65 78 01 " + kTwo + " 35 92 57 b7");
    EXPECT_EQ(hex(Bytes(file.begin() + static_cast<long>(afterPut), file.end())),
              "0d 00 00 00 00 03 00 00 00 17 5c f3 05");
    waitFor(ex, registry.close());
}

struct EncodingCase {
    const char* name;
    // A function instead of a ready value: the table is made while tests are being registered,
    // before a fixture exists, and the value is built inside the running test.
    std::function<Value()> value;
    std::string bytes;        // the tagged value
    std::size_t payloadSize;  // bytes after the tag
    Kind readKind;            // the kind the reader builds
};
// GoogleTest calls this to print the parameter; without it the struct would appear as raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

// The 19 payload bytes of this record are 02, then 00 with the tagged -5 (1 + 9), then 01 with the
// tagged text "ab" (1 + 7).
Value pointValue() {
    return point(-5, "ab");
}

std::vector<EncodingCase> encodingCases() {
    return {
        {"null", [] { return Value(); }, "00", 0, Kind::Null},
        {"int", [] { return Value(2); }, "01 " + kTwo, 8, Kind::Int},
        {"negative_int", [] { return Value(-1); }, "01 00 00 00 00 00 00 f0 bf", 8, Kind::Int},
        {"double", [] { return Value(1.5); }, "02 00 00 00 00 00 00 f8 3f", 8, Kind::Double},
        {"bool_true", [] { return Value(true); }, "03 01", 1, Kind::Bool},
        {"bool_false", [] { return Value(false); }, "03 00", 1, Kind::Bool},
        {"text_utf8", [] { return Value("h\xc3\xa9"); }, "04 03 00 00 00 68 c3 a9", 7, Kind::Text},
        {"empty_text", [] { return Value(""); }, "04 00 00 00 00", 4, Kind::Text},
        {"bytes_3",
         [] {
             return Value::bytes(Bytes{1, 2, 0xff});
         },
         "05 03 00 00 00 01 02 ff", 7, Kind::Bytes},
        {"int_list_3",
         [] {
             // A typed list has no tags on its elements: 4 bytes of count + 3 * 8 = 28.
             return Value::intList({1, 2, 3});
         },
         "06 03 00 00 00 " + kOne + " " + kTwo + " " + kThree, 28, Kind::IntList},
        {"double_list", [] { return Value::doubleList({0.5}); },
         "07 01 00 00 00 00 00 00 00 00 00 e0 3f", 12, Kind::DoubleList},
        {"bool_list",
         [] {
             return Value::boolList({true, false, true});
         },
         "08 03 00 00 00 01 00 01", 7, Kind::BoolList},
        {"text_list",
         [] {
             // Each text has its own length field, so the empty one still takes 4 bytes: 4 + (4 +
             // 1) + 4 = 13.
             return Value::textList({"a", ""});
         },
         "09 02 00 00 00 01 00 00 00 61 00 00 00 00", 13, Kind::TextList},
        {"empty_text_list", [] { return Value::textList({}); }, "09 00 00 00 00", 4,
         Kind::TextList},
        {"empty_untyped_list", [] { return Value(ValueList{}); }, "0a 00 00 00 00", 4, Kind::List},
        {"list_with_null",
         [] {
             // An untyped list tags its elements, and null is a tag alone: 4 + (1 + 8) + 1 = 14.
             return Value(ValueList{Value(1), Value()});
         },
         "0a 02 00 00 00 01 " + kOne + " 00", 14, Kind::List},
        {"map_int_keys",
         [] {
             // Entries are written in the order given, key 2 before key 1: 4 + 9 + 6 + 9 + 2 = 30.
             return Value(ValueMap{{Value(2), Value("a")}, {Value(1), Value(true)}});
         },
         "0b 02 00 00 00 01 " + kTwo + " 04 01 00 00 00 61 01 " + kOne + " 03 01", 30, Kind::Map},
        {"nested",
         [] {
             return Value(ValueList{Value(ValueMap{{Value("k"), Value::intList({3})}}), Value()});
         },
         "0a 02 00 00 00 0b 01 00 00 00 04 01 00 00 00 6b 06 01 00 00 00 " + kThree + " 00", 29,
         Kind::List},
        {"record", pointValue, "20 02 00 01 00 00 00 00 00 00 14 c0 01 04 02 00 00 00 61 62", 19,
         Kind::Record},
    };
}

class ValueEncoding : public FormatTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(ValueEncoding, WritesExactBytesAndReadsBackTheSameValue) {
    const auto& c = GetParam();
    const Value value = c.value();
    const Bytes bytes = encodeValue(value, &registry);
    // Sending the expected text through fromHex and hex gives both sides the same spelling.
    EXPECT_EQ(hex(bytes), hex(fromHex(c.bytes)));
    EXPECT_EQ(bytes.size() - 1, c.payloadSize);

    const Value back = roundTrip(bytes);
    // Checked apart from equality, so the test does not rest on whether == tells kinds apart.
    EXPECT_EQ(back.kind(), c.readKind);
    EXPECT_EQ(back, value);
}

TEST_P(ValueEncoding, EveryShorterPrefixIsNotEnoughBytes) {
    const Bytes bytes = fromHex(GetParam().bytes);
    // The loop stops before the full size, so at least one byte is missing. At n = 0 even the tag
    // is absent; for "bool_true", n = 1 leaves tag 03 without its byte.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        BinaryReader reader(bytes.data(), n, &registry);
        auto error = thrownBy([&] { (void)reader.readValue(); });
        EXPECT_TRUE(isA<RangeError>(error)) << "prefix of " << n << ": " << messageOf(error);
        EXPECT_EQ(messageOf(error), "Not enough bytes available.") << "prefix of " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, ValueEncoding, ::testing::ValuesIn(encodingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormatTest, MapComesBackWithIntegerKeysInStoredOrder) {
    const Value map(
        ValueMap{{Value(10), Value("x")}, {Value(2), Value()}, {Value("s"), Value(1.0)}});
    const Value back = roundTrip(encodeValue(map, &registry));
    const auto& entries = back.asMap();
    ASSERT_EQ(entries.size(), 3u);
    // The order 10, 2, "s" is not sorted, so sorting on either side would show here.
    EXPECT_EQ(entries[0].first, Value(10));
    EXPECT_EQ(entries[1].first, Value(2));
    EXPECT_EQ(entries[2].first, Value("s"));
    // The payload is a double; the tag 01 makes the key an integer again.
    EXPECT_TRUE(entries[0].first.isInt());
}

TEST_F(FormatTest, IntegersTravelAsBinary64) {
    // Up to 2^53 binary64 holds every integer exactly. 2^53 + 1 lies halfway between two
    // representable numbers and rounds to the even one, 2^53.
    const std::int64_t twoTo53 = std::int64_t{1} << 53;
    struct Case {
        std::int64_t written, read;
    } cases[] = {{twoTo53 + 1, twoTo53},   {twoTo53, twoTo53},      {-1, -1}, {0, 0},
                 {-twoTo53 - 1, -twoTo53}, {4294967295, 4294967295}};
    for (const auto& c : cases) {
        EXPECT_EQ(roundTrip(encodeValue(Value(c.written))).asInt(), c.read) << c.written;
        EXPECT_EQ(roundTrip(encodeValue(Value::intList({c.written}))).asIntList(),
                  std::vector<std::int64_t>{c.read})
            << c.written;
    }
}

TEST_F(FormatTest, ReaderTruncatesTowardZeroAndTakesAnyNonZeroByteAsTrue) {
    struct Case {
        // Written by hand, since encoding an integer or a bool would not give fractions or a true
        // byte such as 7. Truncation turns -2.7 into -2, where rounding down would give -3.
        Bytes bytes;
        Value expected;
    } cases[] = {
        {concat({{1}, f64(-2.7)}), Value(-2)},
        {concat({{1}, f64(2.9)}), Value(2)},
        {concat({{6}, le32(2), f64(-0.5), f64(7.99)}), Value::intList({0, 7})},
        {{3, 7}, Value(true)},
        {{8, 2, 0, 0, 0, 0, 0x80}, Value::boolList({false, true})},
    };
    for (const auto& c : cases) EXPECT_EQ(roundTrip(c.bytes), c.expected) << hex(c.bytes);
}

TEST_F(FormatTest, ValueWithoutCodecIsNotWritten) {
    BinaryWriter writer(&registry);
    // The orphan appears alone, inside a list and as a map key, so the error must also come from
    // nested values.
    for (const Value& v :
         {orphan(), Value(ValueList{Value(1), orphan()}), Value(ValueMap{{orphan(), Value(1)}})}) {
        auto error = thrownBy([&] { writer.writeValue(v); });
        EXPECT_EQ(messageOf(error),
                  "VarnError: Cannot write, unknown type: Orphan. Did you forget to register an "
                  "adapter?");
    }
}

TEST_F(FormatTest, WriterBufferGrowsToPowerOfTwoAtLeastTwiceTheContent) {
    BinaryWriter writer(&registry);
    EXPECT_EQ(writer.capacity(), 4096u);
    const Bytes chunk(4000, 0xAB);
    writer.writeRaw(chunk.data(), chunk.size());
    EXPECT_EQ(writer.capacity(), 4096u);
    // 4200 bytes do not fit in 4096. 8192 would hold them but is less than twice the content,
    // 8400, so the next power of two is taken.
    writer.writeRaw(chunk.data(), 200);  // 2 * 4200 -> 16384
    EXPECT_EQ(writer.capacity(), 16384u);
    EXPECT_EQ(writer.size(), 4200u);
    EXPECT_EQ(Bytes(writer.data(), writer.data() + 4200), concat({chunk, Bytes(200, 0xAB)}));
}

// ---- CRC-32

TEST(Crc32, CheckValues) {
    const std::string check = "123456789";
    EXPECT_EQ(crc32(check.data(), check.size()), 0xCBF43926u);
    // With length 0 the pointer must not be read.
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(crc32(fox.data(), fox.size()), 0x414FA339u);
}

TEST(Crc32, AgreesWithBitwiseReferenceOnRandomBuffers) {
    std::mt19937 rng(20240611);
    // The largest start is 6 and no length exceeds 1200, so the 16 spare bytes keep the reads
    // inside the buffer.
    Bytes buffer(1200 + 16);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
    // Every length up to past a few table blocks, from unaligned starts too.
    for (std::size_t length = 0; length <= 1200; length += (length < 300 ? 1 : 37)) {
        for (std::size_t start = 0; start < 8; start += 3) {
            const std::uint8_t* p = buffer.data() + start;
            ASSERT_EQ(crc32(p, length), referenceCrc(p, length))
                << "length " << length << " start " << start;
        }
    }
}

// Every faster path (the 16-byte slices, the 4-byte tail, carry-less folding from 64 bytes)
// against the bit-at-a-time definition, continuing from any register.
TEST(Crc32, AgreesWithReferenceForEveryLengthOffsetAndStartValue) {
    std::mt19937 rng(20270104);
    // The furthest read ends at 7 + 300 = 307, within the 308 bytes.
    Bytes buffer(300 + 8);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
    // 0 and all-ones are where the register's inversion shows; the others are arbitrary.
    const std::uint32_t starts[] = {0u, 0xFFFFFFFFu, 0x80000001u, 0x12345678u,
                                    static_cast<std::uint32_t>(rng())};
    for (std::size_t length = 0; length <= 300; ++length) {
        for (std::size_t offset : {0u, 1u, 3u, 5u, 7u}) {
            const std::uint8_t* p = buffer.data() + offset;
            for (std::uint32_t start : starts) {
                ASSERT_EQ(crc32(start, p, length), referenceCrc(start, p, length))
                    << "length " << length << " offset " << offset << " start " << std::hex
                    << start;
            }
        }
    }
}

TEST(Crc32, ContinuesAcrossPieces) {
    std::mt19937 rng(7);
    Bytes data(333);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    // 0 and 333 leave one piece empty; 15, 16 and 17 lie around the 16-byte slice.
    for (std::size_t split : {0u, 1u, 15u, 16u, 17u, 200u, 333u}) {
        const std::uint32_t first = crc32(data.data(), split);
        // A finished checksum is the start value for the next piece. At split 0 it is 0, so
        // starting from 0 must equal starting afresh.
        EXPECT_EQ(crc32(first, data.data() + split, data.size() - split),
                  referenceCrc(data.data(), data.size()))
            << split;
    }
}

}  // namespace
