// The replay of a box file into a keystore: a hash table finds each frame's key among those
// seen, the live keys are radix-sorted into key order while the values of the live frames are
// read (on a second thread in a large box), and the frames move into the index's leaves in
// that order.
#include "storage/internal/replay.h"

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "storage/errors.h"
#include "storage/format.h"
#include "storage/internal/frame_helper.h"
#include "storage/internal/keystore.h"
#include "storage/internal/page_array.h"
#include "storage/internal/radix_sort.h"
#include "storage/little_endian.h"

namespace varn {

namespace {

inline void prefetchMemory(const void* p) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

constexpr std::size_t kLoadAhead = 16;

// A live key in the sort: the eight bytes of its key that sort first, its staged slot and
// whether it is a text (the slots stay below 2^31: a staged frame takes 56 bytes).
struct WideRecord {
    std::uint64_t prefixBytes;
    std::uint32_t slotAndText;  // the top bit is set for a text key
    std::uint32_t unused;
    static WideRecord make(std::uint64_t prefix, std::uint32_t slot, bool text) {
        return {prefix, slot | (text ? 0x80000000u : 0u), 0};
    }
    [[nodiscard]] std::uint64_t prefix() const { return prefixBytes; }
    [[nodiscard]] std::uint32_t slot() const { return slotAndText & 0x7FFFFFFFu; }
    [[nodiscard]] std::uint32_t isText() const { return slotAndText >> 31; }
};
// The same in twelve bytes: a quarter less memory, a little slower to sort (measured at
// 100 000 entries: 1.5 ms of 24).
struct NarrowRecord {
    std::uint32_t prefixHigh;
    std::uint32_t prefixLow;
    std::uint32_t slotAndText;
    static NarrowRecord make(std::uint64_t prefix, std::uint32_t slot, bool text) {
        return {static_cast<std::uint32_t>(prefix >> 32), static_cast<std::uint32_t>(prefix),
                slot | (text ? 0x80000000u : 0u)};
    }
    [[nodiscard]] std::uint64_t prefix() const {
        return std::uint64_t{prefixHigh} << 32 | prefixLow;
    }
    [[nodiscard]] std::uint32_t slot() const { return slotAndText & 0x7FFFFFFFu; }
    [[nodiscard]] std::uint32_t isText() const { return slotAndText >> 31; }
};
static_assert(sizeof(WideRecord) == 16 && sizeof(NarrowRecord) == 12);

// The box's file as the threads reading its values share it: one call at a time, as a File
// promises no more than that.
class SharedFile final : public File {
public:
    explicit SharedFile(File& file) : m_file(file) {}
    std::uint64_t size() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_file.size();
    }
    std::size_t readAt(std::uint64_t offset, void* data, std::size_t size) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_file.readAt(offset, data, size);
    }
    void writeAt(std::uint64_t offset, const void* data, std::size_t size) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_file.writeAt(offset, data, size);
    }
    void truncate(std::uint64_t size) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_file.truncate(size);
    }
    void sync() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_file.sync();
    }
    void close() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_file.close();
    }

private:
    File& m_file;
    std::mutex m_mutex;
};
// Values of at least this many bytes in all are read on a thread of their own.
constexpr std::size_t kValuesOnThreadBytes = std::size_t(16) << 20;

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
    // A stretch of the file whose values are read in one go: frames [firstFrame, endFrame),
    // bytes [from, to), `bytes` of values in one arena.
    struct ValuePart {
        std::size_t firstFrame = 0;
        std::size_t endFrame = 0;
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::size_t bytes = 0;
        bool releaseSlots = false;  // the only part: gives frameSlots back when done
        std::exception_ptr error;
    };
    // Makes the values of the part's lazy frames that are still live.
    void loadValues(File& file, const ValuePart& part);
    // The staged slots of the live keys in key order, into `order`; `shared` bytes lead
    // every text key.
    template <class Record>
    void sortLive(std::size_t shared, PageArray<std::uint32_t>& order);
    std::size_t live = 0;
    std::int64_t dead = 0;
    std::uint64_t fileBytes = 0;
    std::uint64_t bytesSeen = 0;
    // The first frame that starts in the second half of the file, and where (0: none yet).
    std::size_t midFrame = 0;
    std::uint64_t midOffset = 0;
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
    if (s.midFrame == 0 && static_cast<std::uint64_t>(frame.offset) >= s.fileBytes / 2 &&
        frame.offset > 0) {
        s.midFrame = s.frameSlots.size();
        s.midOffset = static_cast<std::uint64_t>(frame.offset);
    }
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

void Keystore::Replay::State::loadValues(File& file, const ValuePart& part) {
    State& s = *this;
    ValueArena arena(part.bytes);
    // The file again, front to back: the value of each frame that is still the live one.
    const std::uint64_t end = part.to;
    FileWindow window(file, end);
    std::uint64_t offset = part.from;
    for (std::size_t i = part.firstFrame; i < part.endFrame; ++i) {
        if (offset + format::kLengthSize > end)
            throw IoError("Read failed: the box file changed while it was read", 0);
        const std::uint32_t length = le::load32(window.ensure(offset, format::kLengthSize));
        if (length < format::kMinFrameLength || length > end - offset)
            throw IoError("Read failed: the box file changed while it was read", 0);
        // The frame this pass will come to a few steps on, wherever it lies in memory.
        if (i + kLoadAhead < part.endFrame && s.frameSlots[i + kLoadAhead] != State::kNoSlot)
            prefetchMemory(&s.slot(s.frameSlots[i + kLoadAhead]));
        const std::uint32_t slot = s.frameSlots[i];
        if (slot != State::kNoSlot) {
            Frame& f = s.slot(slot);
            // The offset first: it is never written here, and it tells whether the frame is
            // this part's to make (the other part may be making it meanwhile).
            if (f.offset == static_cast<std::int64_t>(offset) && f.lazy) {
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
    // Given back before the sort's tables are at their largest.
    if (part.releaseSlots) s.frameSlots.reset();
}

template <class Record>
void Keystore::Replay::State::sortLive(std::size_t shared, PageArray<std::uint32_t>& order) {
    State& s = *this;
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
        records.push_back(Record::make(prefix, static_cast<std::uint32_t>(i), f.key.isText()));
        texts += f.key.isText() ? 1 : 0;
    }
    // Integer keys before texts, each by prefix; whole keys decide where prefixes tie.
    radixSort(records, [](const Record& r) { return r.prefix(); });
    if (texts != 0 && texts != records.size())
        radixSort(records, [](const Record& r) { return std::uint64_t{r.isText()}; });
    for (std::size_t i = 0; i < records.size();) {
        std::size_t j = i + 1;
        while (j < records.size() && records[j].prefix() == records[i].prefix() &&
               records[j].isText() == records[i].isText())
            ++j;
        if (j - i > 1)
            std::sort(records.begin() + i, records.begin() + j,
                      [&s](const Record& a, const Record& b) {
                          return Key::compareKeys(s.slot(a.slot()).key, s.slot(b.slot()).key) < 0;
                      });
        i = j;
    }
    reservePages(order, s.staged.size());
    for (const Record& r : records) order.push_back(r.slot());
}

void Keystore::Replay::finish(Keystore& keystore, File& file, std::uint64_t end) {
    State& s = *m_state;
    s.flush();
    s.table.reset();
    // The values are read on threads of their own while this one sorts the keys: the sort
    // reads only keys and the reading writes only values and their flags, each a member of
    // its own in the same frames. With a third of the frames dead or more, the reading takes
    // longer than the sort, and the two halves of the file are read at once. Small boxes
    // read their values here, in one part: a thread costs more than they do. Each part's
    // arena is sized exactly, from the sizes the scan found.
    std::size_t valueBytes = 0;
    std::size_t firstHalfBytes = 0;
    for (std::size_t i = 0; i < s.staged.size(); ++i) {
        const Frame& f = s.slot(i);
        if (!f.lazy) continue;
        const std::size_t bytes = ValueArena::footprint(deferredText(f).size);
        valueBytes += bytes;
        if (static_cast<std::uint64_t>(f.offset) < s.midOffset) firstHalfBytes += bytes;
    }
    std::array<State::ValuePart, 2> parts;
    std::size_t partCount = 1;
    parts[0].endFrame = s.frameSlots.size();
    parts[0].to = end;
    parts[0].bytes = valueBytes;
    if (valueBytes >= kValuesOnThreadBytes && s.frameSlots.size() >= s.live + s.live / 2 &&
        s.midFrame != 0 && s.midOffset < end) {
        parts[0].endFrame = parts[1].firstFrame = s.midFrame;
        parts[0].to = parts[1].from = s.midOffset;
        parts[0].bytes = firstHalfBytes;
        parts[1].endFrame = s.frameSlots.size();
        parts[1].to = end;
        parts[1].bytes = valueBytes - firstHalfBytes;
        partCount = 2;
    }
    parts[0].releaseSlots = partCount == 1;
    SharedFile sharedFile(file);
    std::array<std::thread, 2> loaders;
    struct Join {
        std::array<std::thread, 2>& threads;
        ~Join() {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } join{loaders};
    if (valueBytes >= kValuesOnThreadBytes) {
        try {
            for (std::size_t k = 0; k < partCount; ++k) {
                State::ValuePart& part = parts[k];
                if (part.bytes == 0) continue;
                loaders[k] = std::thread([&s, &sharedFile, &part] {
                    try {
                        s.loadValues(sharedFile, part);
                    } catch (...) {
                        part.error = std::current_exception();
                    }
                });
            }
        } catch (const std::system_error&) {  // no thread to be had: read them here
        }
    }
    bool onThreads = false;
    for (std::size_t k = 0; k < partCount; ++k) {
        if (loaders[k].joinable())
            onThreads = true;
        else if (parts[k].bytes != 0)
            s.loadValues(file, parts[k]);
    }
    if (!onThreads) s.frameSlots.reset();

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

    // Beside the reading of the values, the narrower records leave room for its buffers
    // (the frames' slots and its window): the peak stays below that of reading first.
    PageArray<std::uint32_t> order;
    if (onThreads)
        s.sortLive<NarrowRecord>(shared, order);
    else
        s.sortLive<WideRecord>(shared, order);
    for (std::thread& t : loaders)
        if (t.joinable()) t.join();
    // The first failure in the file's order, as reading it front to back would meet it.
    for (const State::ValuePart& part : parts)
        if (part.error) std::rethrow_exception(part.error);
    s.frameSlots.reset();
    keystore.m_entries.adopt(s.staged, order);
    keystore.m_deletedEntries = s.dead;
    keystore.m_autoIncrement = std::max(keystore.m_autoIncrement, s.counter);
    m_state = std::make_unique<State>();
}

}  // namespace varn
