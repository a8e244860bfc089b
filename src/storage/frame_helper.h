// Reads a box file frame by frame and finds where its sound part ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/env.h"
#include "storage/frame.h"
#include "storage/page_array.h"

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
// comes with `lazy` set and deferredText() tells where its bytes are (replay reads only those
// of live frames, into one arena).
ScanResult scanFrames(File& file, std::uint64_t fileSize, const TypeRegistry* registry,
                      const std::function<void(Frame&&)>& apply, bool deferTexts = false);

// Where the value of a lazy frame lies in its frame's bytes.
struct DeferredText {
    Kind kind;          // Text or Bytes
    std::size_t start;  // first byte, from the frame's start
    std::size_t size;   // bytes
};
[[nodiscard]] DeferredText deferredText(const Frame& frame) noexcept;

// A forward-only window over a file, so that reading it takes memory bounded by the largest
// frame rather than the file.
class FileWindow {
public:
    FileWindow(File& file, std::uint64_t fileSize);
    // Bytes [offset, offset + n) in memory; the caller has checked they lie in the file.
    const std::uint8_t* ensure(std::uint64_t offset, std::size_t n);

private:
    void grow(std::size_t bytes, std::size_t keep);

    File& m_file;
    std::uint64_t m_fileSize;
    PageArray<std::uint8_t> m_buffer;
    std::size_t m_capacity = 0;
    std::uint64_t m_start = 0;
    std::size_t m_length = 0;
};

}  // namespace varn
