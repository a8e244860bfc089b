// The replay of a box file into a keystore (replay.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "storage/env.h"
#include "storage/frame.h"
#include "storage/internal/keystore.h"

namespace varn {

// Builds the index from a box file's frames, given in file order: the last frame of each
// key decides, and the index is built once, in key order, instead of frame by frame.
class Keystore::Replay {
public:
    // `fileBytes`: the size of the file replayed, to size the work tables once.
    explicit Replay(std::uint64_t fileBytes = 0);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    void add(Frame&& frame);
    // Replaces the keystore's entries by the result; the counters follow the frames. The
    // values of the lazy frames that are still live (scanFrames with deferTexts) are read
    // from `file` up to `end` into one arena, beside the sort; when that fails, it throws
    // and the keystore is left as it was.
    void finish(Keystore& keystore, File& file, std::uint64_t end);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace varn
