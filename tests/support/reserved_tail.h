// A box open for writing keeps zeroed space reserved past the end of its log, and a crash
// can leave it behind; it is not part of the log. The tests' file readers leave it out.
#pragma once

#include <cstdint>
#include <vector>

namespace varn_test {

// Cuts the bytes from the first frame boundary on which nothing but zeros follow; bytes that
// are not a log, or a log damaged before such a boundary, come back whole.
std::vector<std::uint8_t> withoutReservedTail(std::vector<std::uint8_t> bytes);

}  // namespace varn_test
