#include "storage/internal/compaction.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <system_error>
#include <thread>

#include "storage/errors.h"
#include "storage/format.h"
#include "storage/future.h"

namespace varn {

namespace {
constexpr const char* kCancelled = "Could not compact box: the box is closing.";

// Writes the kept frames of `from` one after the other into `out` from offset 0; returns the
// bytes written. Stops with an error once `cancelled` is set.
std::uint64_t copyKept(File& from, File& out, const KeptFrames& kept,
                       const std::atomic<bool>* cancelled) {
    using format::kCompactionBufferSize;
    // Reads in large chunks, as the frames to keep mostly lie close together, and writes
    // whenever the output buffer is full.
    std::vector<std::uint8_t> in(kCompactionBufferSize);
    std::uint64_t inStart = 0;
    std::size_t inLength = 0;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(2 * kCompactionBufferSize);
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < kept.size();) {
        // A run of frames that lie one after the other is copied as one piece.
        auto pos = static_cast<std::uint64_t>(kept[i].offset);
        std::uint64_t runEnd = pos + kept[i].length;
        for (++i; i < kept.size(); ++i) {
            if (kept[i].offset == kept[i - 1].offset) continue;  // named twice
            if (static_cast<std::uint64_t>(kept[i].offset) != runEnd) break;
            runEnd += kept[i].length;
        }
        auto left = static_cast<std::size_t>(runEnd - pos);
        while (left > 0) {
            if (pos < inStart || pos >= inStart + inLength) {
                if (cancelled && cancelled->load(std::memory_order_relaxed))
                    throw VarnError(kCancelled);
                inStart = pos;
                inLength = from.readAt(pos, in.data(), in.size());
                if (inLength == 0) throw VarnError("Could not compact box: Unexpected EOF.");
            }
            const std::size_t n =
                std::min<std::size_t>(left, static_cast<std::size_t>(inStart + inLength - pos));
            buffer.insert(buffer.end(), in.data() + (pos - inStart),
                          in.data() + (pos - inStart) + n);
            pos += n;
            left -= n;
            if (buffer.size() >= kCompactionBufferSize) {
                out.writeAt(written, buffer.data(), buffer.size());
                written += buffer.size();
                buffer.clear();
            }
        }
    }
    if (!buffer.empty()) out.writeAt(written, buffer.data(), buffer.size());
    return written + buffer.size();
}
}  // namespace

void copyFrames(Env& env, File& from, const std::string& to, const KeptFrames& kept) {
    std::unique_ptr<File> out = env.openFile(to, OpenMode::Truncate);
    try {
        copyKept(from, *out, kept, nullptr);
        // The new log must be on the device before it replaces the old one.
        out->sync();
        out->close();
    } catch (...) {
        try {
            out->close();
        } catch (...) {
        }
        throw;
    }
}

void copyRange(File& from, std::uint64_t begin, std::uint64_t end, File& to, std::uint64_t at) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(
        std::min<std::uint64_t>(end - begin, format::kCompactionBufferSize)));
    while (begin < end) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, buffer.size()));
        const std::size_t n = from.readAt(begin, buffer.data(), want);
        if (n == 0) throw VarnError("Could not compact box: Unexpected EOF.");
        to.writeAt(at, buffer.data(), n);
        begin += n;
        at += n;
    }
}

// ---------------------------------------------------------------------------------------
// OffsetMap

void OffsetMap::build(const KeptFrames& kept, std::uint64_t oldEnd) {
    m_old.clear();
    m_new.clear();
    m_old.reserve(kept.size());
    m_new.reserve(kept.size());
    std::int64_t next = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0 && kept[i].offset == kept[i - 1].offset) continue;
        m_old.push_back(kept[i].offset);
        m_new.push_back(next);
        next += kept[i].length;
    }
    m_copied = static_cast<std::uint64_t>(next);
    // About one offset per bucket.
    const std::uint64_t perFrame = m_old.empty() ? oldEnd + 1 : oldEnd / m_old.size() + 1;
    m_shift = std::bit_width(perFrame);
    const std::size_t buckets = static_cast<std::size_t>(oldEnd >> m_shift) + 2;
    m_buckets.assign(buckets + 1, 0);
    m_shifts.assign(buckets, 0);
    std::size_t i = 0;
    for (std::size_t b = 0; b <= buckets; ++b) {
        const auto bucketStart = static_cast<std::int64_t>(std::uint64_t(b) << m_shift);
        while (i < m_old.size() && m_old[i] < bucketStart) ++i;
        m_buckets[b] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t first = m_buckets[b];
        const std::size_t last = m_buckets[b + 1];
        if (first == last) continue;
        const std::int64_t moved = m_old[first] - m_new[first];
        bool uniform = true;
        for (std::size_t j = first + 1; j < last && uniform; ++j)
            uniform = m_old[j] - m_new[j] == moved;
        m_shifts[b] = moved * 2 + (uniform ? 1 : 0);
    }
}

std::int64_t OffsetMap::find(std::int64_t offset) const {
    const auto bucket = static_cast<std::size_t>(static_cast<std::uint64_t>(offset) >> m_shift);
    if (offset < 0 || bucket >= m_shifts.size()) return -1;
    const std::int64_t shift = m_shifts[bucket];
    // The caller asks only for offsets it copied, so a uniform bucket needs no search.
    if (shift & 1) return offset - (shift >> 1);
    const auto first = m_old.begin() + m_buckets[bucket];
    const auto last = m_old.begin() + m_buckets[bucket + 1];
    const auto it = std::lower_bound(first, last, offset);
    if (it == last || *it != offset) return -1;
    return m_new[static_cast<std::size_t>(it - m_old.begin())];
}

void OffsetMap::moveAll(Keystore& keystore, std::uint64_t end) const {
    // The places come in key order, their offsets in no order: the table entry of each is
    // fetched when it comes, and it is moved kAhead places later, while the frame that holds
    // it is still in the cache, so that the misses overlap. One walk over the frames, which
    // a list of the fields made first would take twice.
    constexpr std::size_t kAhead = 16;
    const auto oldEnd = static_cast<std::int64_t>(end);
    const auto carried = static_cast<std::int64_t>(m_copied) - oldEnd;
    const auto move = [&](std::int64_t& offset) {
        offset = offset >= oldEnd ? offset + carried : find(offset);
    };
    std::int64_t* waiting[kAhead];
    std::size_t seen = 0;
    keystore.forEachPlaceInFile([&](std::int64_t& offset) {
        const auto bucket = static_cast<std::size_t>(static_cast<std::uint64_t>(offset) >> m_shift);
        if (offset < oldEnd && bucket < m_shifts.size()) __builtin_prefetch(&m_shifts[bucket]);
        std::int64_t*& slot = waiting[seen % kAhead];
        if (seen >= kAhead) move(*slot);
        slot = &offset;
        ++seen;
    });
    for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i)
        move(*waiting[i % kAhead]);
}

// ---------------------------------------------------------------------------------------
// CompactionCopy

CompactionCopy::CompactionCopy(std::unique_ptr<File> from, std::unique_ptr<File> to,
                               KeptFrames kept, std::uint64_t end)
    : m_from(std::move(from)), m_to(std::move(to)), m_kept(std::move(kept)), m_end(end) {}

CompactionCopy::~CompactionCopy() {
    closeFiles();
}

bool CompactionCopy::runIfNotBegun() noexcept {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::NotBegun) return false;
        m_state = State::Running;
        m_inBackground = true;
    }
    copy();
    std::lock_guard lock(m_mutex);
    m_state = State::Ended;
    return true;
}

void CompactionCopy::finished() noexcept {
    {
        std::lock_guard lock(m_mutex);
        if (m_inBackground) m_state = State::Finished;
    }
    m_changed.notify_all();
}

void CompactionCopy::wait() noexcept {
    std::unique_lock lock(m_mutex);
    if (m_state == State::NotBegun) {
        m_state = State::Running;
        lock.unlock();
        copy();
        lock.lock();
        m_state = State::Finished;
        return;
    }
    m_changed.wait(lock, [this] { return m_state == State::Finished; });
}

void CompactionCopy::copy() noexcept {
    try {
        if (m_rounds == 0) {
            sortByOffset(m_kept);
            m_length = copyKept(*m_from, *m_to, m_kept, &m_cancelled);
            m_offsets.build(m_kept, m_end);
            m_covered = m_end;
        } else {
            copyRange(*m_from, m_covered, m_target, *m_to, m_length);
            m_length += m_target - m_covered;
            m_covered = m_target;
        }
        ++m_rounds;
        // What the new file holds reaches the device here, off the owning thread; what is
        // carried over at the swap is flushed again before the rename.
        m_to->sync();
    } catch (...) {
        m_error = std::current_exception();
    }
}

void CompactionCopy::continueTo(std::uint64_t target) {
    std::lock_guard lock(m_mutex);
    m_target = target;
    m_state = State::NotBegun;
    m_inBackground = false;
}

void CompactionCopy::closeFiles() noexcept {
    for (auto* file : {&m_from, &m_to}) {
        if (*file) {
            try {
                (*file)->close();
            } catch (...) {
            }
            file->reset();
        }
    }
}

bool startDetachedThread(std::function<void()>& work) {
    try {
        // A copy, so that `work` is still there to run when no thread can be had.
        std::thread(work).detach();
        work = nullptr;
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace varn
