// What the engine tells about a box file without opening the box: the frame scan, the check
// behind `varn verify`, and the report of damage mended while a box opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "storage/env.h"
#include "storage/frame.h"

namespace varn {

class TypeRegistry;

struct ScanResult {
    std::uint64_t frames = 0;   // sound frames read
    std::uint64_t goodEnd = 0;  // end of the last sound frame
    bool damaged = false;       // a short frame or a CRC mismatch at goodEnd
    std::string reason;         // why the frame at goodEnd is damaged
};

// Reads `fileSize` bytes of `file` from the start and passes each sound frame to `apply`.
// A short or CRC-damaged frame ends the scan (ScanResult::damaged); a sound frame whose key
// or value cannot be parsed throws (VarnError, RangeError or FormatError).
// With `deferTexts`, a text or byte-buffer value is checked but left in the file: the frame
// comes with `lazy` set (replay reads only the values of live frames, into one arena).
ScanResult scanFrames(File& file, std::uint64_t fileSize, const TypeRegistry* registry,
                      const std::function<void(Frame&&)>& apply, bool deferTexts = false);

enum class DamageKind {
    None,
    TornTail,  // no sound frame starts after the damage
    Middle,    // a sound frame follows the damage, or a sound frame's value cannot be read
};

// A box file replayed as an open would, without changing it.
struct FileCheck {
    std::uint64_t frames = 0;  // sound frames, up to the first bad one
    std::size_t liveEntries = 0;
    std::int64_t deadFrames = 0;
    enum class Fault {
        None,
        Damaged,     // a short frame or a CRC mismatch
        Unparsable,  // a sound frame whose key or value cannot be read
    } fault = Fault::None;
    std::uint64_t badOffset = 0;
    std::string reason;
    // With a fault, what opening the box would do about it.
    DamageKind kind = DamageKind::None;
    std::uint64_t framesKept = 0;
    std::uint64_t framesLost = 0;  // at least this many
    std::uint64_t bytesDropped = 0;
};

// Checks the first `fileSize` bytes of `file`. Throws IoError when the file cannot be read.
[[nodiscard]] FileCheck checkBoxFile(File& file, std::uint64_t fileSize,
                                     const TypeRegistry* registry);

// What the store tells its owner once damage in the middle of a box was mended.
struct RecoveryReport {
    std::string box;  // the box's name, as the store keeps it (lower case)
    std::uint64_t framesRecovered = 0;
    std::uint64_t framesLost = 0;  // at least this many
    std::uint64_t bytesDropped = 0;
    std::string damagedCopy;  // the file as it was, byte for byte
    [[nodiscard]] std::uint64_t framesTotal() const { return framesRecovered + framesLost; }
};

// The suffix of the damaged file's copy kept beside the box (numbered when that exists).
inline constexpr const char* kDamagedCopySuffix = ".damaged";

}  // namespace varn
