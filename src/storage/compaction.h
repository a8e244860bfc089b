// The copy at the heart of a compaction: the frames a box still needs, read from its file and
// written one after the other into a new one.
#pragma once

#include <string>
#include <vector>

#include "storage/env.h"
#include "storage/keystore.h"

namespace varn {

// Copies `spans` (by offset, distinct) of `from` into a new file at `to`, flushed to the
// device, and returns where each span landed. Throws on any failure, leaving `to` behind
// for the caller to ignore (the next open deletes it).
OffsetMoves copyFrames(Env& env, File& from, const std::string& to,
                       const std::vector<FileSpan>& spans);

}  // namespace varn
