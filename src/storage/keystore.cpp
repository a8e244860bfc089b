#include "storage/keystore.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <utility>

#include "storage/errors.h"
#include "storage/format.h"
#include "storage/frame_helper.h"
#include "storage/little_endian.h"
#include "storage/page_array.h"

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

namespace {

// Room for `n` elements; a table of more than a few pages takes a whole page block, so that it
// comes in huge pages where the system allows.
template <class T>
void reservePages(PageArray<T>& array, std::size_t n) {
    if (n * sizeof(T) > kFewPages) n = std::max(n, kPageBlockMinimum / sizeof(T));
    array.reserve(n);
}

// Sorts by an unsigned key of up to 64 bits, 11 bits at a time from the lowest, keeping the
// order of equal keys. One pass counts every digit; a digit all items share costs nothing
// more. Comparison sorts of a large box's frames were a good part of a compaction and of
// a replay.
template <class T, class KeyOf>
void radixSort(PageArray<T>& items, KeyOf keyOf) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<std::size_t> counts(kDigits * kBuckets);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = keyOf(items[i]);
        for (int d = 0; d < kDigits; ++d)
            ++counts[d * kBuckets + ((key >> (d * kBits)) & (kBuckets - 1))];
    }
    PageArray<T> other;
    for (int d = 0; d < kDigits; ++d) {
        std::size_t* starts = counts.data() + d * kBuckets;
        if (std::find(starts, starts + kBuckets, n) != starts + kBuckets) continue;
        if (other.empty()) {
            reservePages(other, n);
            other.assignZeroed(n);
        }
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) sum += std::exchange(starts[b], sum);
        for (std::size_t i = 0; i < n; ++i) {
            const T& item = items[i];
            other[starts[(keyOf(item) >> (d * kBits)) & (kBuckets - 1)]++] = item;
        }
        std::swap(items, other);
    }
}

}  // namespace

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

// ---------------------------------------------------------------------------------------
// Replay

namespace {

// The UTF-16 order of UTF-8 texts is the byte order with the lead bytes of four-byte
// sequences (surrogate pairs in UTF-16) moved between U+D7FF (0xED) and U+E000 (0xEE).
constexpr unsigned char utf16OrderByte(unsigned char b) noexcept {
    if (b < 0xEE) return b;
    if (b >= 0xF0) return static_cast<unsigned char>(b - 2);  // F0..F4 -> EE..F2
    return static_cast<unsigned char>(b + 5);                 // EE, EF -> F3, F4
}

inline void prefetchMemory(const void* p) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

constexpr std::size_t kLoadAhead = 16;

}  // namespace

struct Keystore::Replay::State {
    // Every key seen, with its latest frame (a deletion frame when it was removed last).
    FrameIndex::Staging staged;
    // Open addressing over the slots: 0 is empty, else hash tag << 32 | (slot + 1).
    PageArray<std::uint64_t> table;
    // The slot of every frame added, in file order (kNoSlot: a deletion of an absent key).
    PageArray<std::uint32_t> frameSlots;
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;
    // Frames added and not applied yet, oldest at `first` (see add).
    static constexpr std::size_t kAhead = 16;
    struct Waiting {
        Frame frame;
        std::uint32_t tag = 0;
    };
    std::array<Waiting, kAhead> ring;
    std::size_t first = 0;
    std::size_t waiting = 0;
    void apply(Frame&& frame, std::uint32_t tag);
    void flush();
    std::size_t live = 0;
    std::int64_t dead = 0;
    std::uint64_t fileBytes = 0;
    std::uint64_t bytesSeen = 0;
    std::int64_t counter = -1;

    Frame& slot(std::size_t i) { return staged[i]; }

    void grow(std::size_t atLeast = 0) {
        std::size_t size = table.empty() ? 1024 : table.size() * 2;
        while (size < atLeast) size *= 2;
        PageArray<std::uint64_t> bigger;
        bigger.assignZeroed(size);
        const std::size_t mask = bigger.size() - 1;
        for (std::uint64_t e : table) {
            if (!e) continue;
            std::size_t pos = static_cast<std::size_t>(e >> 32) & mask;
            while (bigger[pos]) pos = (pos + 1) & mask;
            bigger[pos] = e;
        }
        table = std::move(bigger);
    }
};

Keystore::Replay::Replay(std::uint64_t fileBytes) : m_state(std::make_unique<State>()) {
    m_state->fileBytes = fileBytes;
}
Keystore::Replay::~Replay() = default;

void Keystore::Replay::add(Frame&& frame) {
    State& s = *m_state;
    // Frames wait kAhead steps before they are applied, in file order: meanwhile the table
    // entry each one will probe is loaded, then the frame that entry points at, so that the
    // lookups of many frames wait on memory side by side instead of one after the other.
    const auto tag = static_cast<std::uint32_t>(frame.key.hash() >> 32);
    if (!s.table.empty()) prefetchMemory(&s.table[tag & (s.table.size() - 1)]);
    if (s.waiting == State::kAhead) {
        State::Waiting& oldest = s.ring[s.first];
        s.apply(std::move(oldest.frame), oldest.tag);
        oldest.frame = Frame{};
        s.first = (s.first + 1) % State::kAhead;
        --s.waiting;
    }
    s.ring[(s.first + s.waiting) % State::kAhead] = {std::move(frame), tag};
    ++s.waiting;
    if (s.waiting > State::kAhead / 2 && !s.table.empty()) {
        const State::Waiting& w =
            s.ring[(s.first + s.waiting - 1 - State::kAhead / 2) % State::kAhead];
        const std::uint64_t e = s.table[w.tag & (s.table.size() - 1)];
        if (e && static_cast<std::uint32_t>(e >> 32) == w.tag) {
            const auto at = static_cast<std::size_t>(e & 0xFFFFFFFFu) - 1;
            if (at < s.staged.size()) prefetchMemory(&s.slot(at));
        }
    }
}

void Keystore::Replay::State::flush() {
    while (waiting > 0) {
        apply(std::move(ring[first].frame), ring[first].tag);
        ring[first].frame = Frame{};
        first = (first + 1) % kAhead;
        --waiting;
    }
}

void Keystore::Replay::State::apply(Frame&& frame, std::uint32_t tag) {
    State& s = *this;
    if (!frame.deleted && frame.key.isInt() && frame.key.asInt() > s.counter &&
        frame.key.asInt() <= format::kMaxIntKey)
        s.counter = frame.key.asInt();
    // Once the first frames show their size, the table is sized for the whole file at once:
    // growing it step by step copies it and leaves freed blocks behind.
    s.bytesSeen += frame.length;
    if (s.frameSlots.size() == 512 && s.fileBytes > s.bytesSeen) {
        const double frames =
            static_cast<double>(s.fileBytes) * 512.0 / static_cast<double>(s.bytesSeen);
        const auto expected = static_cast<std::size_t>(frames * 1.02) + 16;
        s.grow(static_cast<std::size_t>(frames / 0.7));
        reservePages(s.frameSlots, expected);
        s.staged.reserve(expected);
    }
    // At most 70 % full: tags make most probes end without touching a frame.
    if (10 * (s.staged.size() + 1) > 7 * s.table.size()) s.grow();
    const std::size_t mask = s.table.size() - 1;
    std::size_t pos = tag & mask;
    while (const std::uint64_t e = s.table[pos]) {
        if (static_cast<std::uint32_t>(e >> 32) == tag) {
            const auto at = static_cast<std::uint32_t>(e & 0xFFFFFFFFu) - 1;
            Frame& existing = s.slot(at);
            if (existing.key == frame.key) {
                s.frameSlots.push_back(at);
                // Replacing or removing a live entry leaves one dead frame in the file.
                if (!existing.deleted) {
                    ++s.dead;
                    --s.live;
                }
                if (!frame.deleted) ++s.live;
                existing = std::move(frame);
                if (existing.deleted) existing.value = Value();
                return;
            }
        }
        pos = (pos + 1) & mask;
    }
    if (frame.deleted) {  // removing an absent key changes nothing
        s.frameSlots.push_back(State::kNoSlot);
        return;
    }
    s.frameSlots.push_back(static_cast<std::uint32_t>(s.staged.size()));
    s.table[pos] = std::uint64_t{tag} << 32 | (s.staged.size() + 1);
    s.staged.push(std::move(frame));
    ++s.live;
}

void Keystore::Replay::loadTexts(File& file, std::uint64_t end) {
    State& s = *m_state;
    s.flush();
    s.table.reset();
    // The arena is sized exactly, from the sizes the scan found.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < s.staged.size(); ++i) {
        const Frame& f = s.slot(i);
        if (f.lazy) bytes += ValueArena::footprint(deferredText(f).size);
    }
    if (bytes == 0) return;
    ValueArena arena(bytes);
    // The file again, front to back: the value of each frame that is still the live one.
    FileWindow window(file, end);
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < s.frameSlots.size(); ++i) {
        if (offset + format::kLengthSize > end)
            throw IoError("Read failed: the box file changed while it was read", 0);
        const std::uint32_t length = le::load32(window.ensure(offset, format::kLengthSize));
        if (length < format::kMinFrameLength || length > end - offset)
            throw IoError("Read failed: the box file changed while it was read", 0);
        // The frame this pass will come to a few steps on, wherever it lies in memory.
        if (i + kLoadAhead < s.frameSlots.size() && s.frameSlots[i + kLoadAhead] != State::kNoSlot)
            prefetchMemory(&s.slot(s.frameSlots[i + kLoadAhead]));
        const std::uint32_t slot = s.frameSlots[i];
        if (slot != State::kNoSlot) {
            Frame& f = s.slot(slot);
            if (f.lazy && f.offset == static_cast<std::int64_t>(offset)) {
                const DeferredText text = deferredText(f);
                if (text.start + text.size > length)
                    throw IoError("Read failed: the box file changed while it was read", 0);
                const std::uint8_t* p = window.ensure(offset, length);
                f.value = arena.make(text.kind, p + text.start, text.size);
                f.lazy = false;
            }
        }
        offset += length;
    }
}

void Keystore::Replay::finish(Keystore& keystore) {
    State& s = *m_state;
    s.flush();
    s.table.reset();
    s.frameSlots.reset();

    // Sort the live keys by an eight-byte prefix taken after what all texts share (at once
    // in memory, no key to follow), and compare whole keys only where prefixes tie.
    std::size_t shared = std::string_view::npos;
    std::string_view firstText;
    for (std::size_t i = 0; i < s.staged.size(); ++i) {
        const Frame& f = s.slot(i);
        if (f.deleted || !f.key.isText()) continue;
        const std::string_view t = f.key.asText();
        if (shared == std::string_view::npos) {
            firstText = t;
            shared = t.size();
            continue;
        }
        std::size_t n = std::min(shared, t.size());
        std::size_t k = 0;
        while (k < n && t[k] == firstText[k]) ++k;
        shared = k;
    }
    if (shared == std::string_view::npos) shared = 0;

    struct Record {
        std::uint64_t prefix;
        std::uint32_t slot;
        std::uint32_t isText;
    };
    // In page blocks, as every large table of the replay: 4 KiB pages first touched one by
    // one are slow to come by here.
    PageArray<Record> records;
    reservePages(records, s.live);
    std::size_t texts = 0;
    for (std::size_t i = 0; i < s.staged.size(); ++i) {
        const Frame& f = s.slot(i);
        if (f.deleted) continue;
        std::uint64_t prefix = 0;
        if (f.key.isInt()) {
            prefix = static_cast<std::uint64_t>(f.key.asInt()) ^ (std::uint64_t{1} << 63);
        } else {
            const std::string_view t = f.key.asText();
            for (std::size_t k = 0; k < 8; ++k) {
                const std::size_t at = shared + k;
                const unsigned char b =
                    at < t.size() ? utf16OrderByte(static_cast<unsigned char>(t[at])) : 0;
                prefix = prefix << 8 | b;
            }
        }
        records.push_back({prefix, static_cast<std::uint32_t>(i), f.key.isText() ? 1u : 0u});
        texts += f.key.isText() ? 1 : 0;
    }
    // Integer keys before texts, each by prefix; whole keys decide where prefixes tie.
    radixSort(records, [](const Record& r) { return r.prefix; });
    if (texts != 0 && texts != records.size())
        radixSort(records, [](const Record& r) { return std::uint64_t{r.isText}; });
    for (std::size_t i = 0; i < records.size();) {
        std::size_t j = i + 1;
        while (j < records.size() && records[j].prefix == records[i].prefix &&
               records[j].isText == records[i].isText)
            ++j;
        if (j - i > 1)
            std::sort(records.begin() + i, records.begin() + j,
                      [&s](const Record& a, const Record& b) {
                          return Key::compareKeys(s.slot(a.slot).key, s.slot(b.slot).key) < 0;
                      });
        i = j;
    }

    PageArray<std::uint32_t> order;
    reservePages(order, s.staged.size());
    for (const Record& r : records) order.push_back(r.slot);
    records.reset();
    keystore.m_entries.adopt(s.staged, order);
    keystore.m_deletedEntries = s.dead;
    keystore.m_autoIncrement = std::max(keystore.m_autoIncrement, s.counter);
    m_state = std::make_unique<State>();
}

}  // namespace varn
