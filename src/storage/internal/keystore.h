// The in-memory index of one box: its live entries in key order, the changes applied to
// memory and not yet confirmed in the file, the dead-frame count and the integer key counter.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/env.h"
#include "storage/frame.h"
#include "storage/internal/frame_index.h"
#include "storage/internal/page_array.h"

namespace varn {

// A frame's place in the box file.
struct FileSpan {
    std::int64_t offset;
    std::uint32_t length;
};
// A frame a compaction keeps, and the field in memory that holds its place (nullptr: none
// to move; several fields may name one frame).
struct KeptFrame {
    std::int64_t offset;
    std::uint32_t length;
    std::int64_t* holder;
};
// In page blocks: fresh memory touched 4 KiB at a time cost a compaction more than its sort.
using KeptFrames = PageArray<KeptFrame>;
void sortByOffset(KeptFrames& frames);

struct BoxEvent {
    Key key;
    Value value;
    bool deleted;
};

// One change applied to memory: the keys it wrote a value to, and what each key it replaced
// or removed held before.
struct KeyTransaction {
    std::vector<Key> keys;
    std::vector<std::pair<Key, Frame>> preImages;
    // Where each key of `keys` went in the index, for confirming the write without a search.
    std::vector<FrameIndex::Place> places;

    [[nodiscard]] Frame* preImage(const Key& key);
    [[nodiscard]] bool touches(const Key& key) const;
    void erasePreImage(const Key& key);
};

class Keystore {
public:
    using Listener = std::function<void(const BoxEvent&)>;

    Keystore() = default;
    Keystore(const Keystore&) = delete;
    Keystore& operator=(const Keystore&) = delete;

    // Applies one frame; returns the frame it replaced or removed.
    std::optional<Frame> insert(Frame frame, bool notify = true);

    [[nodiscard]] Frame* get(const Key& key) const { return m_entries.get(key); }
    [[nodiscard]] bool containsKey(const Key& key) const { return get(key) != nullptr; }
    [[nodiscard]] Frame& frameAt(std::size_t position) const { return m_entries.at(position); }
    [[nodiscard]] std::size_t length() const { return m_entries.size(); }
    [[nodiscard]] const FrameIndex& frames() const { return m_entries; }
    [[nodiscard]] FrameIndex& frames() { return m_entries; }

    // Hands out the next integer key.
    std::int64_t autoIncrement() { return ++m_autoIncrement; }
    [[nodiscard]] std::int64_t autoIncrementCounter() const { return m_autoIncrement; }

    // Applies the frames of one change and queues it; false when nothing changed.
    bool beginTransaction(std::span<const Frame> frames);
    // The same for a change on its way to the file: each frame first gets a provisional
    // place (a unique negative offset) that confirmOldest replaces by its real one.
    bool beginWrite(std::span<Frame> frames);
    // The oldest pending change reached the file, its frames one after the other from
    // `fileOffset` (their lengths set): records where each landed, then commits the change.
    void confirmOldest(std::span<const Frame> frames, std::int64_t fileOffset);
    // The oldest pending change did not reach the file: undoes it, restoring what it
    // replaced with the places those frames have in the file.
    void cancelOldest();
    // Every frame the file must keep, sorted by offset: the live ones, and those that undoing
    // a pending change would bring back. The holders stay valid until the keystore changes.
    [[nodiscard]] KeptFrames framesInFile();
    // The same in no particular order, for a caller that sorts them elsewhere.
    [[nodiscard]] KeptFrames framesInFileUnsorted();
    // After a compaction copied `kept` (from framesInFile, unchanged since) one after the
    // other, each frame once: every offset follows its frame to the new file.
    void moveOffsets(const KeptFrames& kept);
    // Calls `visit(offset)` with every field that holds a frame's place in the file (live,
    // or kept for undoing a pending change), the live ones in key order: a compaction that
    // ran while the keystore changed moves them all. `visit` may change the fields it has
    // been given, nothing else; they stay valid until the keystore changes.
    template <class Visit>
    void forEachPlaceInFile(Visit&& visit) {
        // Negative offsets are provisional places of frames not written yet; they stay.
        m_entries.forEachFrame([&visit](Frame& f) {
            if (f.offset >= 0) visit(f.offset);
        });
        for (auto& tx : m_pending)
            for (auto& [key, pre] : tx.preImages)
                if (pre.offset >= 0) visit(pre.offset);
        for (auto& [id, span] : m_resolved)
            if (span.offset >= 0) visit(span.offset);
    }
    void commitTransaction();
    // Undoes the oldest pending change, leaving keys that later changes wrote as they are.
    void cancelTransaction();
    [[nodiscard]] const std::deque<KeyTransaction>& pendingTransactions() const {
        return m_pending;
    }
    [[nodiscard]] std::deque<KeyTransaction>& pendingTransactions() { return m_pending; }

    [[nodiscard]] std::int64_t deletedEntries() const { return m_deletedEntries; }
    void resetDeletedEntries() { m_deletedEntries = 0; }

    // Builds the index from a box file's frames (replay.h).
    class Replay;

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void close() {
        m_closed = true;
        m_listener = nullptr;
    }

private:
    void notify(const Key& key, const Value& value, bool deleted) {
        if (m_listener && !m_closed) m_listener(BoxEvent{key, value, deleted});
    }
    KeyTransaction* firstLaterTouching(const Key& key);
    void recycle(KeyTransaction&& tx);

    Listener m_listener;
    FrameIndex m_entries;
    std::deque<KeyTransaction> m_pending;
    // Committed transactions, emptied, whose vectors the next changes reuse.
    std::vector<KeyTransaction> m_spareTransactions;
    std::int64_t m_deletedEntries = 0;
    std::int64_t m_autoIncrement = -1;
    bool m_closed = false;
    // Frames not yet written carry a unique negative offset. When one is written after a
    // later change replaced it in memory, its place is kept here until that change is
    // confirmed or undone, so that undoing it restores a frame that knows its place.
    std::int64_t m_nextProvisional = -2;
    std::unordered_map<std::int64_t, FileSpan> m_resolved;
};

}  // namespace varn
