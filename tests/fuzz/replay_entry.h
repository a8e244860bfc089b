// Opens arbitrary bytes as a box file and checks what the store makes of them. Shared by the
// libFuzzer target and by the test that replays the checked-in corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varn::fuzz {

// Writes `data` as a box file in a scratch directory and opens it. Opening must either
// succeed, with the damaged tail cut off and the box readable, writable, compactable and
// reopenable with the same content, or fail with one of the store's errors and leave the
// file alone. Returns what went wrong, or an empty text.
[[nodiscard]] std::string replayBoxFile(const std::uint8_t* data, std::size_t size);

}  // namespace varn::fuzz
