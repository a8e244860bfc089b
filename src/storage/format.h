// The box file's byte layout, in one place. A box file is a log of frames, no header:
//
//   frame := length:u32 | keyType:u8 | key | value? | crc:u32
//   key   := u32                      (keyType 0, integer key)
//          | n:u8 | n bytes of UTF-8   (keyType 1, text key)
//   value := tag:u8 | payload         (absent in a deletion frame)
//
// length counts the whole frame, itself and the CRC included; the CRC covers every byte
// before it. Integers are little-endian; floats are IEEE 754 binary64, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varn::format {

inline constexpr std::size_t kLengthSize = 4;      // frame length field
inline constexpr std::size_t kCrcSize = 4;         // trailing CRC-32
inline constexpr std::size_t kMinFrameLength = 8;  // length + CRC; a shorter frame is damaged

inline constexpr std::uint8_t kIntKey = 0;   // followed by the key as u32
inline constexpr std::uint8_t kTextKey = 1;  // followed by a u8 byte count and the UTF-8 bytes

inline constexpr std::int64_t kMaxIntKey = 0xFFFFFFFFll;  // integer keys are 0..2^32-1
inline constexpr std::size_t kMaxTextKeyBytes = 255;      // fits the u8 count
// Lists and maps nest at most this deep, so that reading a value (recursive) cannot exhaust
// the stack: a file of a few hundred kilobytes could otherwise ask for 100 000 levels.
inline constexpr int kMaxValueDepth = 256;

// Value tags. Counts and lengths in payloads are u32.
inline constexpr std::uint8_t kTagNull = 0;         // no payload
inline constexpr std::uint8_t kTagInt = 1;          // f64; read back truncated toward zero
inline constexpr std::uint8_t kTagDouble = 2;       // f64
inline constexpr std::uint8_t kTagBool = 3;         // u8, non-zero is true
inline constexpr std::uint8_t kTagText = 4;         // u32 byte length, UTF-8 bytes
inline constexpr std::uint8_t kTagBytes = 5;        // u32 length, raw bytes
inline constexpr std::uint8_t kTagIntList = 6;      // u32 count, count f64
inline constexpr std::uint8_t kTagDoubleList = 7;   // u32 count, count f64
inline constexpr std::uint8_t kTagBoolList = 8;     // u32 count, count u8
inline constexpr std::uint8_t kTagTextList = 9;     // u32 count, each: u32 length, UTF-8 bytes
inline constexpr std::uint8_t kTagList = 10;        // u32 count, count tagged values
inline constexpr std::uint8_t kTagMap = 11;         // u32 count, count (tagged key, tagged value)
inline constexpr std::uint8_t kTagLinkList = 12;    // reserved; never written
inline constexpr std::uint8_t kFirstStoreTag = 13;  // 13..31 belong to the store's own codecs
inline constexpr std::uint8_t kTagDateTime = 16;
inline constexpr std::uint8_t kTagBigInt = 17;
inline constexpr std::uint8_t kTagDateTimeWithZone = 18;
inline constexpr int kCustomTagOffset = 32;  // application record: tag = typeId + 32
inline constexpr int kMaxTypeId = 223;       // so that the tag fits one byte

// Files of a box named N in the home directory: lower-case N plus one of these.
inline constexpr const char* kBoxFileExtension = ".varn";
inline constexpr const char* kCompactionFileExtension = ".varnc";
inline constexpr const char* kLockFileExtension = ".lock";

inline constexpr std::size_t kWriterInitialCapacity = 4096;
inline constexpr std::size_t kCompactionBufferSize = 64000;  // read chunk and write threshold
inline constexpr std::size_t kReplayChunkSize = 1 << 20;     // replay reads the file in chunks

static_assert(kCustomTagOffset + kMaxTypeId == 255, "custom tags fill the byte");

}  // namespace varn::format
