// The copy at the heart of a compaction: the frames a box still needs, read from its file and
// written one after the other into a new one.
#pragma once

#include <string>
#include <vector>

#include "storage/env.h"
#include "storage/internal/keystore.h"

namespace varn {

// Copies the frames of `kept` (sorted by offset; a frame named twice is copied once) of
// `from` one after the other into a new file at `to`, flushed to the device. Throws on any
// failure, leaving `to` behind for the caller to ignore (the next open deletes it).
void copyFrames(Env& env, File& from, const std::string& to, const KeptFrames& kept);

}  // namespace varn
