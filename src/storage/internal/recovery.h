// Damage found in a box file when it is replayed, and what mending it takes.
//
// A crash during an append leaves a torn tail: bytes after the last sound frame from which no
// sound frame starts. Cutting them loses only a write that was never confirmed. Damage with a
// sound frame after it (a changed byte, a bad sector) is another matter: the frames after it
// are the user's data, so they are kept, the damaged bytes alone are dropped, and the file as
// it was is kept beside the box for whoever wants to look at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/env.h"
#include "storage/file_check.h"
#include "storage/internal/keystore.h"

namespace varn {

class TypeRegistry;

// The sound frames of a box file, and what lies between them.
struct Survey {
    DamageKind kind = DamageKind::None;
    // Frames whose length and CRC check out and whose key and value can be read, in file
    // order; with `holder` null, as copyFrames takes them.
    KeptFrames frames;
    std::uint64_t framesRecovered = 0;
    // Frames dropped: each unreadable one, and for each damaged stretch the frames its length
    // fields chain through (at least one). Zero bytes at the end count for none.
    std::uint64_t framesLost = 0;
    std::uint64_t firstDamage = 0;  // offset of the first frame that is damaged or unreadable
    std::string reason;             // why that frame is damaged
    std::uint64_t bytesDropped = 0;
    std::uint64_t unreadableFrames = 0;  // sound frames whose key or value could not be read
};

// Walks the whole file. After a damaged frame every later byte offset is tried for a frame
// whose length and CRC check out, never reading past the file's end.
[[nodiscard]] Survey surveyBoxFile(File& file, std::uint64_t size, const TypeRegistry* registry);

// Whether a frame with a sound length and CRC starts anywhere after the damaged frame at
// `damaged`: the test that tells damage in the middle from a torn tail.
[[nodiscard]] bool soundFrameAfter(File& file, std::uint64_t size, std::uint64_t damaged);

// `<boxPath>.damaged`, or `.damaged.1`, `.damaged.2`, … when those exist.
[[nodiscard]] std::string damagedCopyPath(Env& env, const std::string& boxPath);

// Copies the first `size` bytes of `from` into a new file at `to`, flushed to the device.
void copyFile(Env& env, File& from, std::uint64_t size, const std::string& to);

}  // namespace varn
