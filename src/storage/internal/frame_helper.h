// The engine's side of the frame scan (file_check.h): the lazy values of a replay and the
// window it reads the file through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/env.h"
#include "storage/file_check.h"
#include "storage/frame.h"
#include "storage/internal/page_array.h"

namespace varn {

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
