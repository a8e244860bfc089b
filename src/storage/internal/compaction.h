// The copy at the heart of a compaction: the frames a box still needs, read from its file and
// written one after the other into a new one, on a thread of its own while the box goes on
// appending to the old file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/env.h"
#include "storage/internal/keystore.h"

namespace varn {

// Copies the frames of `kept` (sorted by offset; a frame named twice is copied once) of
// `from` one after the other into a new file at `to`, flushed to the device. Throws on any
// failure, leaving `to` behind for the caller to ignore (the next open deletes it).
void copyFrames(Env& env, File& from, const std::string& to, const KeptFrames& kept);

// Copies the bytes [begin, end) of `from` to `to` at `at`.
void copyRange(File& from, std::uint64_t begin, std::uint64_t end, File& to, std::uint64_t at);

// Where the frames a compaction copied went: each distinct offset of the kept frames, and
// its place in the new file.
class OffsetMap {
public:
    void build(const KeptFrames& kept, std::uint64_t oldEnd);
    // The new place of the copied frame that lay at `offset` in the old file (for an offset
    // no copied frame had, -1 or a wrong place).
    [[nodiscard]] std::int64_t find(std::int64_t offset) const;
    [[nodiscard]] std::uint64_t copiedBytes() const { return m_copied; }
    // Moves every place `keystore` holds in the file to the new file: those before `end` (the
    // copied length of the old file) by the map, those after it by where the frames carried
    // over went, which follow the copied ones from copiedBytes() on.
    void moveAll(Keystore& keystore, std::uint64_t end) const;

private:
    std::vector<std::int64_t> m_old;  // ascending
    std::vector<std::int64_t> m_new;
    // m_old[m_buckets[b] ... m_buckets[b + 1]) are the offsets whose top bits are b.
    std::vector<std::uint32_t> m_buckets;
    // Per bucket, twice the distance its first frame moved, plus 1 where every frame in it
    // moved as far: the swap looks up every live frame, and most need only this one read.
    std::vector<std::int64_t> m_shifts;
    int m_shift = 0;
    std::uint64_t m_copied = 0;
};

// One compaction's copy of the frames a box keeps, made from a snapshot: their offsets (in no
// order; the copy sorts them) and the old file's first `end` bytes, neither of which changes
// while the copy runs (the box only appends past `end`, and cuts back only there). Further
// rounds carry over frames appended since, up to a length the box gives, also fixed by then. The
// copy reads and writes only its own file handles and its own data, and hands its results over
// under its mutex, so the thread that runs it shares nothing with the box.
class CompactionCopy {
public:
    CompactionCopy(std::unique_ptr<File> from, std::unique_ptr<File> to, KeptFrames kept,
                   std::uint64_t end);
    ~CompactionCopy();
    CompactionCopy(const CompactionCopy&) = delete;
    CompactionCopy& operator=(const CompactionCopy&) = delete;

    // Runs the copy unless it has begun elsewhere; true if this call ran it.
    bool runIfNotBegun() noexcept;
    // Marks the end of the work that runs it in the background (after it has posted its
    // completion): wait() returns from here on.
    void finished() noexcept;
    // Returns once the copy has ended and its background work finished; runs it here if it
    // has not begun (the background work then finds nothing to do). After it, the results
    // below may be read.
    void wait() noexcept;
    // Readies one more round, which appends the old file's bytes from covered() to `target` to
    // the new file. Only once the last round has been waited for.
    void continueTo(std::uint64_t target);
    // Makes the copy stop soon with an error.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

    [[nodiscard]] const std::exception_ptr& error() const { return m_error; }
    [[nodiscard]] const OffsetMap& offsets() const { return m_offsets; }
    [[nodiscard]] File& output() const { return *m_to; }
    // The length of the old file the copy was made from.
    [[nodiscard]] std::uint64_t end() const { return m_end; }
    // How much of the old file the new one holds, and its length; read after wait().
    [[nodiscard]] std::uint64_t covered() const { return m_covered; }
    [[nodiscard]] std::uint64_t length() const { return m_length; }
    [[nodiscard]] int rounds() const { return m_rounds; }
    // Closes both files, the errors ignored.
    void closeFiles() noexcept;

private:
    enum class State { NotBegun, Running, Ended, Finished };
    void copy() noexcept;

    std::unique_ptr<File> m_from;
    std::unique_ptr<File> m_to;
    KeptFrames m_kept;
    std::uint64_t m_end;
    std::uint64_t m_covered = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_target = 0;
    int m_rounds = 0;
    OffsetMap m_offsets;
    std::exception_ptr m_error;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::NotBegun;
    bool m_inBackground = false;  // the background work ran it
};

}  // namespace varn
