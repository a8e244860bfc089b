#include "storage/internal/keystore.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <utility>

#include "storage/errors.h"
#include "storage/format.h"
#include "storage/internal/page_array.h"
#include "storage/internal/radix_sort.h"
#include "storage/little_endian.h"

namespace varn {

Frame* KeyTransaction::preImage(const Key& key) {
    for (auto& [k, f] : preImages)
        if (k == key) return &f;
    return nullptr;
}

bool KeyTransaction::touches(const Key& key) const {
    for (const auto& k : keys)
        if (k == key) return true;
    for (const auto& [k, f] : preImages)
        if (k == key) return true;
    return false;
}

void KeyTransaction::erasePreImage(const Key& key) {
    std::erase_if(preImages, [&](const auto& entry) { return entry.first == key; });
}

std::optional<Frame> Keystore::insert(Frame frame, bool notifyListeners) {
    std::optional<Frame> old;
    if (frame.deleted) {
        old = m_entries.remove(frame.key);
        if (old) ++m_deletedEntries;
        if (notifyListeners && old) notify(frame.key, Value(), true);
        return old;
    }
    // A key the file cannot hold is refused by the writer; it must not push the counter past
    // the keys that add can still hand out.
    if (frame.key.isInt() && frame.key.asInt() > m_autoIncrement &&
        frame.key.asInt() <= format::kMaxIntKey)
        m_autoIncrement = frame.key.asInt();
    if (notifyListeners && m_listener) {
        Key key = frame.key;
        Value value = frame.value;
        old = m_entries.insert(std::move(frame));
        notify(key, value, false);
    } else {
        old = m_entries.insert(std::move(frame));
    }
    if (old) ++m_deletedEntries;
    return old;
}

bool Keystore::beginTransaction(std::span<const Frame> frames) {
    KeyTransaction tx;
    if (!m_spareTransactions.empty()) {
        tx = std::move(m_spareTransactions.back());
        m_spareTransactions.pop_back();
    }
    for (const Frame& frame : frames) {
        // Undoing restores what a key held before the change, never the change's own
        // earlier frame for it: a key the change wrote first was absent before.
        const bool touched = tx.touches(frame.key);
        if (!frame.deleted) tx.keys.push_back(frame.key);
        std::optional<Frame> old = insert(frame, true);
        if (!frame.deleted) tx.places.push_back(m_entries.lastInsertPlace());
        if (old && !touched) tx.preImages.emplace_back(frame.key, std::move(*old));
    }
    if (tx.keys.empty() && tx.preImages.empty()) {
        recycle(std::move(tx));
        return false;
    }
    m_pending.push_back(std::move(tx));
    return true;
}

void Keystore::recycle(KeyTransaction&& tx) {
    constexpr std::size_t kSpare = 1024;
    if (m_spareTransactions.size() >= kSpare || tx.keys.capacity() > 4 ||
        tx.preImages.capacity() > 4 || tx.places.capacity() > 4)
        return;
    tx.keys.clear();
    tx.preImages.clear();
    tx.places.clear();
    m_spareTransactions.push_back(std::move(tx));
}

void Keystore::commitTransaction() {
    if (m_pending.empty()) return;
    recycle(std::move(m_pending.front()));
    m_pending.pop_front();
}

KeyTransaction* Keystore::firstLaterTouching(const Key& key) {
    for (auto& tx : m_pending)
        if (tx.touches(key)) return &tx;
    return nullptr;
}

void Keystore::cancelTransaction() {
    if (m_pending.empty()) return;
    KeyTransaction tx = std::move(m_pending.front());
    m_pending.pop_front();  // what is left are the later transactions

    for (auto& [key, pre] : tx.preImages) {
        if (KeyTransaction* later = firstLaterTouching(key)) {
            // The later change owns the entry now; it restores this value if it fails too.
            if (Frame* existing = later->preImage(key))
                *existing = pre;
            else
                later->preImages.emplace_back(key, pre);
        } else {
            Value value = pre.value;
            m_entries.insert(std::move(pre));
            notify(key, value, false);
        }
    }
    for (const Key& key : tx.keys) {
        const bool hadPreImage = tx.preImage(key) != nullptr;
        if (KeyTransaction* later = firstLaterTouching(key)) {
            // The later change replaced our value; if the key was new with us, undoing the
            // later change must remove the key rather than bring our value back.
            if (!hadPreImage && later->preImage(key)) later->erasePreImage(key);
        } else if (!hadPreImage) {
            if (m_entries.remove(key)) notify(key, Value(), true);
        }
    }
}

bool Keystore::beginWrite(std::span<Frame> frames) {
    for (Frame& f : frames) f.offset = m_nextProvisional--;
    return beginTransaction(frames);
}

void Keystore::confirmOldest(std::span<const Frame> frames, std::int64_t fileOffset) {
    // The places where beginTransaction put the change's keys, one per frame that is not a
    // deletion (none when the change is not the oldest pending one).
    const std::vector<FrameIndex::Place>* places =
        m_pending.empty() ? nullptr : &m_pending.front().places;
    std::size_t written = 0;
    std::int64_t offset = fileOffset;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (!f.deleted) {
            const std::size_t at = written++;
            Frame* live = places && at < places->size() ? m_entries.getNear(f.key, (*places)[at])
                                                        : m_entries.getNearLastInsert(f.key);
            if (live && live->offset == f.offset) {
                live->offset = offset;
                live->length = f.length;
            } else {
                // A frame that a later frame of the same change replaced is nobody's
                // pre-image, so its place need not be kept.
                const bool replacedInChange =
                    std::any_of(frames.begin() + static_cast<std::ptrdiff_t>(i) + 1, frames.end(),
                                [&](const Frame& g) { return g.key == f.key; });
                if (!replacedInChange) m_resolved[f.offset] = FileSpan{offset, f.length};
            }
        }
        offset += f.length;
    }
    if (m_pending.empty()) return;
    for (const auto& [key, pre] : m_pending.front().preImages)
        if (pre.offset < -1) m_resolved.erase(pre.offset);
    commitTransaction();
}

void Keystore::cancelOldest() {
    if (m_pending.empty()) return;
    // A pre-image written meanwhile gets its file offset back before it is restored.
    for (auto& [key, pre] : m_pending.front().preImages) {
        if (pre.offset >= -1) continue;
        if (auto it = m_resolved.find(pre.offset); it != m_resolved.end()) {
            pre.offset = it->second.offset;
            pre.length = it->second.length;
            m_resolved.erase(it);
        }
    }
    cancelTransaction();
}

void sortByOffset(KeptFrames& frames) {
    constexpr std::size_t kSmall = 256;
    if (frames.size() <= kSmall) {
        std::sort(frames.begin(), frames.end(),
                  [](const KeptFrame& a, const KeptFrame& b) { return a.offset < b.offset; });
        return;
    }
    radixSort(frames, [](const KeptFrame& f) { return static_cast<std::uint64_t>(f.offset); });
}

KeptFrames Keystore::framesInFile() {
    KeptFrames kept = framesInFileUnsorted();
    sortByOffset(kept);
    return kept;
}

KeptFrames Keystore::framesInFileUnsorted() {
    KeptFrames kept;
    std::size_t pendingFrames = 0;
    for (const auto& tx : m_pending) pendingFrames += tx.preImages.size();
    reservePages(kept, m_entries.size() + pendingFrames);
    m_entries.forEachFrame([&kept](Frame& f) {
        if (f.offset >= 0) kept.push_back({f.offset, f.length, &f.offset});
    });
    // A pending change is not in the file yet; undoing it must find the old value there.
    for (auto& tx : m_pending) {
        for (auto& [key, pre] : tx.preImages) {
            if (pre.offset >= 0)
                kept.push_back({pre.offset, pre.length, &pre.offset});
            else if (auto it = m_resolved.find(pre.offset); it != m_resolved.end())
                kept.push_back({it->second.offset, it->second.length, nullptr});
        }
    }
    return kept;
}

void Keystore::moveOffsets(const KeptFrames& kept) {
    // The frames were copied in this order, each once: a frame moves to the sum of the
    // lengths of the distinct frames before it.
    std::vector<std::int64_t> moved;  // by position in `kept`, for the places below
    if (!m_resolved.empty()) moved.resize(kept.size());
    std::int64_t next = 0;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const KeptFrame& f = kept[i];
        if (i == 0 || f.offset != kept[i - 1].offset) {
            at = next;
            next += f.length;
        }
        if (f.holder) *f.holder = at;
        if (!moved.empty()) moved[i] = at;
    }
    // The places of pre-images written meanwhile, found by their old offset.
    for (auto& [id, span] : m_resolved) {
        if (span.offset < 0) continue;
        std::size_t lo = 0;
        std::size_t hi = kept.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (kept[mid].offset < span.offset)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < kept.size() && kept[lo].offset == span.offset) span.offset = moved[lo];
    }
}

}  // namespace varn
