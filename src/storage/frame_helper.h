// Reads a box file frame by frame and finds where its sound part ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "env.h"
#include "frame.h"

namespace varn {

class TypeRegistry;

struct ScanResult {
    std::uint64_t frames = 0;       // sound frames read
    std::uint64_t goodEnd = 0;      // end of the last sound frame
    bool damaged = false;           // a short frame or a CRC mismatch at goodEnd
    std::string reason;             // why the frame at goodEnd is damaged
};

// Reads `fileSize` bytes of `file` from the start and passes each sound frame to `apply`.
// A short or CRC-damaged frame ends the scan (ScanResult::damaged); a sound frame whose key
// or value cannot be parsed throws (VarnError, RangeError or FormatError).
ScanResult scanFrames(File& file, std::uint64_t fileSize, const TypeRegistry* registry,
                      const std::function<void(Frame&&)>& apply);

}  // namespace varn
