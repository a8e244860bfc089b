// libFuzzer target: any bytes as a box file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "replay_entry.h"
#include "storage/crc32.h"

namespace {

std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void store32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Gives every frame whose length fits a correct CRC, so that mutations reach the key and
// value reader instead of stopping at the checksum.
void fixCrcs(std::uint8_t* data, std::size_t size) {
    std::size_t offset = 0;
    while (size - offset >= 8) {
        const std::uint32_t length = load32(data + offset);
        if (length < 8 || length > size - offset) return;
        store32(data + offset + length - 4, varn::crc32(data + offset, length - 4));
        offset += length;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    switch (seed % 4) {
        case 0:
            break;  // as mutated: damaged frames are worth trying too
        case 1:
            // The whole input as one frame.
            if (size >= 8) store32(data, static_cast<std::uint32_t>(size));
            fixCrcs(data, size);
            break;
        default:
            fixCrcs(data, size);
            break;
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = varn::fuzz::replayBoxFile(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "replay problem: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
