/*
 * Keeps named boxes of key-value pairs in memory and logs their changes to append-only files. A
 * change is applied to the keystore at once, given a provisional offset and queued; a drain on the
 * store's executor later appends the queued changes in order, then commits each one or restores
 * the old values. Compaction and closing go through the same queue, so they run after every write
 * issued before them. The store tracks which names are open, opening or closing, because one name
 * must not have two boxes on the same files. A box needs openFiles and then initialize before use.
 */
#include "varn.h"

#include <algorithm>
#include <cstdio>

#include "builtin_adapters.h"
#include "format.h"
#include "frame_helper.h"

namespace varn {

using namespace format;

namespace {
// A run of queued writes is appended with one system call, up to this many bytes.
constexpr std::size_t kMaxGroupBytes = 1 << 20;

constexpr const char* kBoxClosed = "Box has already been closed.";
}  // namespace

// Folds ASCII letters only and leaves other bytes alone, whatever the locale. The result is both
// the map key and the file name stem, so "Users" and "users" are the same box.
std::string lowerBoxName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Asks for compaction only above 60 deleted entries and above a 0.15 ratio to the live ones. With
// 61 deleted, 400 entries give 0.1525 and compact, while 500 give 0.122 and do not.
bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries) {
    if (deletedEntries <= 60) return false;
    if (entries == 0) return true;  // any positive count over zero entries
    return static_cast<double>(deletedEntries) / static_cast<double>(entries) > 0.15;
}

// ---------------------------------------------------------------------------------------
// BoxBase

struct BoxBase::Op {
    // A Task between two writes also ends the group that runWrites collects, so a task sees the
    // effects of all earlier writes and none of the later ones reach the file before it.
    enum class Type { Write, Task } type;
    std::vector<Frame> frames;   // Write
    Promise<void> promise;       // Write
    std::function<void()> task;  // Task: compaction or closing
};

BoxBase::BoxBase(VarnImpl& store, std::string name, ValueType type, CompactionStrategy strategy,
                 std::string directory)
    : m_store(store),
      m_name(std::move(name)),
      m_type(std::move(type)),
      m_strategy(std::move(strategy)),
      m_directory(std::move(directory)),
      m_writer(&store) {
    // Only builds paths and opens nothing. With directory "/data" and name "users" the common stem
    // is "/data/users", and each file adds its own extension.
    const std::string base = m_directory + store.env().separator() + m_name;
    m_boxPath = base + kBoxFileExtension;
    m_compactionPath = base + kCompactionFileExtension;
    m_lockPath = base + kLockFileExtension;
}

BoxBase::~BoxBase() {
    closeFiles();
}

void BoxBase::checkOpen() const {
    if (!m_open) throw VarnError(kBoxClosed);
}

std::size_t BoxBase::length() const {
    checkOpen();
    return m_keystore.length();
}

// An empty optional means the key is absent; a stored null comes back as a Value of Kind::Null.
// The returned copy shares its payload with the stored value.
std::optional<Value> BoxBase::get(const Key& key) const {
    checkOpen();
    if (const Frame* f = m_keystore.get(key)) return f->value;
    return std::nullopt;
}

bool BoxBase::containsKey(const Key& key) const {
    checkOpen();
    return m_keystore.containsKey(key);
}

Key BoxBase::keyAt(std::size_t position) const {
    checkOpen();
    return m_keystore.frameAt(position).key;
}

BoxBase::ValueRange BoxBase::values() const {
    checkOpen();
    return ValueRange(m_keystore.frames());
}

std::vector<std::pair<Key, Value>> BoxBase::toMap() const {
    std::vector<std::pair<Key, Value>> out;
    out.reserve(m_keystore.length());
    for (const Frame& f : m_keystore.frames()) out.emplace_back(f.key, f.value);
    return out;
}

// A closed box makes this throw at the call, while a failure to encode or write arrives later
// through the future.
Future<void> BoxBase::put(const Key& key, Value value) {
    checkOpen();
    std::vector<Frame> frames;
    frames.push_back(Frame::put(key, std::move(value)));
    return writeFrames(std::move(frames));
}

Future<std::int64_t> BoxBase::add(Value value) {
    checkOpen();
    const std::int64_t key = m_keystore.autoIncrement();
    Promise<std::int64_t> promise;
    // The callback holds a shared pointer, so the box outlives its caller's handle until the write
    // is settled. A null f.error() means success, and the promise then delivers the key.
    put(key, std::move(value))
        .then([self = shared_from_this(), promise, key](const Future<void>& f) mutable {
            self->settle(promise, key, f.error());
        });
    return promise.future();
}

Future<void> BoxBase::putAt(std::size_t position, Value value) {
    checkOpen();
    // The position is turned into a key right away, so the change stays with that entry even if
    // positions shift before the write runs.
    Key key = m_keystore.frameAt(position).key;
    return put(key, std::move(value));
}

Future<void> BoxBase::deleteKey(const Key& key) {
    checkOpen();
    // Deleting an absent key succeeds without queueing anything, so the file gets no deletion
    // frame for it.
    if (!m_keystore.containsKey(key)) return Future<void>::ready();
    std::vector<Frame> frames;
    frames.push_back(Frame::deletion(key));
    return writeFrames(std::move(frames));
}

Future<void> BoxBase::deleteAt(std::size_t position) {
    checkOpen();
    Key key = m_keystore.frameAt(position).key;
    return deleteKey(key);
}

Future<void> BoxBase::writeFrames(std::vector<Frame> frames) {
    checkOpen();
    // Until a frame is written its offset is a unique negative id, counted downwards. Offsets from
    // 0 up are places in the file, and those below -1 are treated as provisional ids by
    // commitOldest and cancelOldest.
    for (Frame& f : frames) f.offset = m_nextProvisional--;
    // The new values are visible to readers from here on, before the write. Each queued Write
    // pairs with one pending transaction in the same order, which is why runWrites can commit or
    // cancel the oldest one without naming it. A false result queues nothing.
    if (!m_keystore.beginTransaction(frames)) return Future<void>::ready();
    Op op{Op::Type::Write, std::move(frames), Promise<void>(), nullptr};
    Future<void> result = op.promise.future();
    m_queue.push_back(std::move(op));
    schedule();
    return result;
}

void BoxBase::schedule() {
    // One drain at a time is enough: the flag stays set while drain runs, so work queued by a
    // completion is picked up by its loop. The captured shared pointer keeps the box alive until
    // then.
    if (m_drainPosted) return;
    m_drainPosted = true;
    m_store.executor().post([self = shared_from_this()] { self->drain(); });
}

void BoxBase::drain() {
    // Completions may queue more work; it runs in this same pass, still in issue order.
    // Nothing that escapes one task may keep the later ones from running.
    while (!m_queue.empty()) {
        try {
            if (m_queue.front().type == Op::Type::Task) {
                // The task leaves the queue before it runs, so one that throws is not run again on
                // the next turn of the loop.
                auto task = std::move(m_queue.front().task);
                m_queue.pop_front();
                task();
            } else {
                runWrites();
            }
        } catch (...) {
            m_store.reportCallbackFailure(m_name, std::current_exception());
        }
    }
    m_drainPosted = false;
}

// Returns the error instead of throwing it. m_writeOffset moves only on success, so after a
// failure it still marks the end of the last good frame.
std::exception_ptr BoxBase::append(const std::uint8_t* data, std::size_t size) {
    const std::int64_t base = m_writeOffset;
    try {
        if (!m_writeRaf) throw IoError("The box file is not open.", 0);
        // Remains of an earlier failed write must be cut first. If 300 stray bytes follow offset
        // 500, a new 100-byte write would cover 500 to 599 and leave 600 to 799 behind it as junk.
        if (m_tailDirty) {
            m_writeRaf->truncate(static_cast<std::uint64_t>(base));
            m_tailDirty = false;
        }
        m_writeRaf->writeAt(static_cast<std::uint64_t>(base), data, size);
        m_writeOffset += static_cast<std::int64_t>(size);
        return nullptr;
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // Take back whatever part of the bytes reached the file, so that frames whose
        // changes were undone cannot come back at the next open.
        m_tailDirty = true;
        // The flag is cleared only if the cut succeeds; otherwise the next append or closeFiles
        // tries again. A failure of the cut is swallowed so that the caller gets the write's own
        // error.
        try {
            if (m_writeRaf) {
                m_writeRaf->truncate(static_cast<std::uint64_t>(base));
                m_tailDirty = false;
            }
        } catch (...) {
        }
        return error;
    }
}

// Works in three passes: encode a run of queued writes into one buffer, append it, then settle
// each item in queue order. Every item taken from the queue must end in exactly one commitOldest
// or cancelOldest, or later items would be matched with the wrong transaction.
void BoxBase::runWrites() {
    struct Item {
        std::vector<Frame> frames;
        Promise<void> promise;
        std::size_t begin;  // bytes [begin, end) of the group buffer
        std::size_t end;
        std::int64_t fileOffset;  // where the item's first frame landed
        std::exception_ptr error;
    };
    std::vector<Item> items;
    m_writer.clear();
    // The size is tested before an item is added, so the last one may carry the group past 1 MiB.
    // A single change larger than the limit is therefore still written whole.
    while (!m_queue.empty() && m_queue.front().type == Op::Type::Write &&
           m_writer.size() < kMaxGroupBytes) {
        Op op = std::move(m_queue.front());
        m_queue.pop_front();
        Item item{std::move(op.frames), op.promise, m_writer.size(), 0, -1, nullptr};
        try {
            for (Frame& f : item.frames) m_writer.writeFrame(f);
        } catch (...) {
            // This change alone fails; its bytes are taken back, the others go on.
            m_writer.truncate(item.begin);
            item.error = std::current_exception();
        }
        // For an item that failed to encode, end equals begin, so it owns no bytes and the next
        // item starts at the same place.
        item.end = m_writer.size();
        items.push_back(std::move(item));
    }

    if (m_writer.size() > 0) {
        const std::int64_t base = m_writeOffset;
        std::exception_ptr groupError = append(m_writer.data(), m_writer.size());
        // With only one encoded item the group was that item, so its error is final and a retry
        // would just repeat the same append.
        std::size_t encoded = 0;
        for (const Item& item : items)
            if (!item.error) ++encoded;
        if (!groupError) {
            // Items keep their distance from the start of the group: with base 1000, items that
            // begin at 0 and 40 land at 1000 and 1040.
            for (Item& item : items)
                if (!item.error) item.fileOffset = base + static_cast<std::int64_t>(item.begin);
        } else if (encoded == 1) {
            for (Item& item : items)
                if (!item.error) item.error = groupError;
        } else {
            // One bad write must fail only itself: the writes of the group go again one at a
            // time, in order, each landing right after the last one that succeeded.
            for (Item& item : items) {
                if (item.error) continue;
                // Read anew for each item, because a failed append leaves m_writeOffset in place.
                // For items of 40, 60 and 20 bytes from offset 1000 where the second fails, the
                // third lands at 1040.
                const std::int64_t at = m_writeOffset;
                item.error = append(m_writer.data() + item.begin, item.end - item.begin);
                if (!item.error) item.fileOffset = at;
            }
        }
    }
    // The buffer is reused from group to group; only one that has grown past 4 MiB gives its
    // memory back.
    if (m_writer.capacity() > 4 * kMaxGroupBytes) m_writer.releaseMemory();

    for (Item& item : items) {
        if (item.error) {
            // The old values are restored before the promise is failed, so a callback that reads
            // the box no longer sees the failed change.
            cancelOldest();
            settle(item.promise, item.error);
            continue;
        }
        // Walks the frames of the item as they lie in the file: from 1000, frames of 30 and 20
        // bytes sit at 1000 and 1030. Deletions take up space too, so they advance the offset
        // although no place is recorded for them.
        std::int64_t offset = item.fileOffset;
        for (std::size_t i = 0; i < item.frames.size(); ++i) {
            Frame& f = item.frames[i];
            if (!f.deleted) {
                // A frame that a later frame of the same change replaced is nobody's
                // pre-image, so its place need not be kept.
                const bool replacedInChange =
                    std::any_of(item.frames.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                item.frames.end(), [&](const Frame& g) { return g.key == f.key; });
                // The provisional id tells whether this frame is still the live one. A later
                // queued change to the same key has already replaced it in memory, and that newer
                // frame must not receive this one's file position.
                if (Frame* live = m_keystore.frames().get(f.key);
                    live && live->offset == f.offset) {
                    live->offset = offset;
                    live->length = f.length;
                } else if (!replacedInChange) {
                    // The frame now survives only as the pre-image of a later pending change, so
                    // its place is kept for that change. Example: a put with id -7 is followed by
                    // one with id -8 for the same key. When the first lands at 500, the live frame
                    // carries -8, so -7 is recorded at 500. If the second then fails, cancelOldest
                    // puts 500 into the pre-image.
                    m_resolved[f.offset] = Written{offset, f.length};
                }
            }
            offset += f.length;
        }
        commitOldest();
        afterWrite(item.promise);
    }
}

// Reports a failure that nobody observes, then completes the promise. An exception from a
// completion callback stops here, so runWrites still settles the remaining items of its group.
void BoxBase::settle(Promise<void>& promise, std::exception_ptr error) {
    if (error && !promise.observed()) m_store.reportUnobserved(m_name, error);
    try {
        if (error)
            promise.setError(error);
        else
            promise.setValue();
    } catch (...) {
        m_store.reportCallbackFailure(m_name, std::current_exception());
    }
}

void BoxBase::settle(Promise<std::int64_t>& promise, std::int64_t key, std::exception_ptr error) {
    if (error && !promise.observed()) m_store.reportUnobserved(m_name, error);
    try {
        if (error)
            promise.setError(error);
        else
            promise.setValue(key);
    } catch (...) {
        m_store.reportCallbackFailure(m_name, std::current_exception());
    }
}

void BoxBase::commitOldest() {
    auto& pending = m_keystore.pendingTransactions();
    if (pending.empty()) return;
    // A committed change can no longer be undone, so the recorded places of its pre-images are
    // dropped; otherwise m_resolved would keep growing.
    for (const auto& [key, pre] : pending.front().preImages)
        if (pre.offset < -1) m_resolved.erase(pre.offset);
    m_keystore.commitTransaction();
}

void BoxBase::cancelOldest() {
    auto& pending = m_keystore.pendingTransactions();
    if (pending.empty()) return;
    // A pre-image written meanwhile gets its file offset back before it is restored.
    for (auto& [key, pre] : pending.front().preImages) {
        if (pre.offset >= -1) continue;
        if (auto it = m_resolved.find(pre.offset); it != m_resolved.end()) {
            // Without this the restored frame would go live with a negative offset, and
            // runCompaction, which copies live frames from offset 0 up, would leave its value out
            // of the new file.
            pre.offset = it->second.offset;
            pre.length = it->second.length;
            m_resolved.erase(it);
        }
    }
    m_keystore.cancelTransaction();
}

// Runs after the change is committed. When the strategy asks for compaction, the writer's promise
// is held back until compact() has completed.
void BoxBase::afterWrite(Promise<void> promise) {
    // A box closed meanwhile is not compacted; its write has succeeded all the same.
    if (!m_open ||
        !m_strategy(static_cast<std::int64_t>(m_keystore.length()), m_keystore.deletedEntries())) {
        settle(promise, nullptr);
        return;
    }
    compact().then([self = shared_from_this(), promise](const Future<void>& f) mutable {
        self->settle(promise, f.error());
    });
}

Future<void> BoxBase::compact() {
    if (!m_open) return Future<void>::failed(std::make_exception_ptr(VarnError(kBoxClosed)));
    if (m_keystore.deletedEntries() == 0) return Future<void>::ready();
    // While the flag is set no second task is queued. The deleted count starts over instead, so
    // the default strategy stays quiet until more than 60 new ones gather.
    if (m_compactionScheduled) {
        m_keystore.resetDeletedEntries();
        return Future<void>::ready();
    }
    m_compactionScheduled = true;
    Promise<void> promise;
    // The raw this is enough, since whoever calls drain holds a shared pointer to the box. A
    // shared pointer stored in the box's own queue would make the box own itself until the task
    // ran.
    Op op{Op::Type::Task, {}, Promise<void>(), [this, promise]() mutable {
              try {
                  runCompaction();
              } catch (...) {
                  // The flag stays set: this box is not compacted again until reopened.
                  settle(promise, std::current_exception());
                  return;
              }
              m_compactionScheduled = false;
              m_keystore.resetDeletedEntries();
              settle(promise, nullptr);
          }};
    m_queue.push_back(std::move(op));
    schedule();
    return promise.future();
}

// Copies the still needed frames byte for byte, without decoding them, into a second file, renames
// it over the box file and then corrects every stored offset. It must run as a queue task, so that
// no append lands in the old file between the copy and the rename.
void BoxBase::runCompaction() {
    struct Copy {
        std::int64_t offset;
        std::uint32_t length;
    };
    std::vector<Copy> copies;
    copies.reserve(m_keystore.length());
    // Live frames with a negative offset are not in the file yet. Their writes are still queued
    // and will be appended to the compacted file afterwards.
    for (const Frame& f : m_keystore.frames())
        if (f.offset >= 0) copies.push_back({f.offset, f.length});
    // Frames that a pending change would restore if it failed stay in the file too: the
    // change is not in the file yet, and undoing it must find its old value there.
    for (const auto& tx : m_keystore.pendingTransactions()) {
        for (const auto& [key, pre] : tx.preImages) {
            if (pre.offset >= 0) {
                copies.push_back({pre.offset, pre.length});
            } else if (auto it = m_resolved.find(pre.offset); it != m_resolved.end()) {
                copies.push_back({it->second.offset, it->second.length});
            }
        }
    }
    // Sorting gives forward reads and the order that the binary search in remap needs. Each offset
    // must occur once: a duplicate would be copied twice, and the positions computed below assume
    // one place per frame.
    std::sort(copies.begin(), copies.end(),
              [](const Copy& a, const Copy& b) { return a.offset < b.offset; });
    copies.erase(std::unique(copies.begin(), copies.end(),
                             [](const Copy& a, const Copy& b) { return a.offset == b.offset; }),
                 copies.end());

    Env& env = m_store.env();
    if (!m_readRaf || !m_writeRaf) throw IoError("The box file is not open.", 0);
    {
        std::unique_ptr<File> out = env.openFile(m_compactionPath, OpenMode::Truncate);
        try {
            std::vector<std::uint8_t> in(kCompactionBufferSize);
            std::uint64_t inStart = 0;
            std::size_t inLength = 0;
            std::vector<std::uint8_t> buffer;
            // The buffer holds less than one buffer size before each insert, and an insert adds at
            // most one more, so this reservation is never outgrown.
            buffer.reserve(2 * kCompactionBufferSize);
            std::uint64_t written = 0;
            for (const Copy& c : copies) {
                auto pos = static_cast<std::uint64_t>(c.offset);
                std::size_t left = c.length;
                while (left > 0) {
                    // Refills from pos, so runs of dead bytes beyond the window are skipped. If
                    // the window covers bytes 0 to 99, a frame of 30 bytes at 90 copies 10,
                    // refills at 100 and copies the other 20. Short reads just take more turns; a
                    // read of nothing is an error.
                    if (pos < inStart || pos >= inStart + inLength) {
                        inStart = pos;
                        inLength = m_readRaf->readAt(pos, in.data(), in.size());
                        if (inLength == 0)
                            throw VarnError("Could not compact box: Unexpected EOF.");
                    }
                    const std::size_t n = std::min<std::size_t>(
                        left, static_cast<std::size_t>(inStart + inLength - pos));
                    buffer.insert(buffer.end(), in.data() + (pos - inStart),
                                  in.data() + (pos - inStart) + n);
                    pos += n;
                    left -= n;
                    if (buffer.size() >= kCompactionBufferSize) {
                        out->writeAt(written, buffer.data(), buffer.size());
                        written += buffer.size();
                        buffer.clear();
                    }
                }
            }
            if (!buffer.empty()) out->writeAt(written, buffer.data(), buffer.size());
            // The new log must be on the device before it replaces the old one.
            out->sync();
            out->close();
        } catch (...) {
            try {
                out->close();
            } catch (...) {
            }
            // Nothing but the compaction file has changed so far: the old box file, its handles
            // and all offsets are still valid. The leftover is deleted by openFiles at the next
            // open.
            throw;
        }
    }

    // Both handles refer to the old file. Windows can refuse to rename over an open file, and on
    // POSIX systems they would go on reading and writing the replaced one.
    m_readRaf->close();
    m_writeRaf->close();
    m_readRaf.reset();
    m_writeRaf.reset();
    try {
        env.renameFile(m_compactionPath, m_boxPath);
    } catch (...) {
        // The old log is still the box file, so it is reopened and the box goes on with its
        // offsets unchanged.
        m_readRaf = env.openFile(m_boxPath, OpenMode::Read);
        m_writeRaf = env.openFile(m_boxPath, OpenMode::Write);
        throw;
    }
    m_readRaf = env.openFile(m_boxPath, OpenMode::Read);
    m_writeRaf = env.openFile(m_boxPath, OpenMode::Write);
    m_writeOffset = static_cast<std::int64_t>(m_writeRaf->size());

    // Every copied frame moves to the sum of the lengths copied before it.
    std::vector<std::pair<std::int64_t, std::int64_t>> moved;  // old offset -> new offset
    moved.reserve(copies.size());
    std::int64_t next = 0;
    for (const Copy& c : copies) {
        // Example: copies of 50, 30 and 40 bytes from old offsets 0, 120 and 200 move to 0, 50 and
        // 80.
        moved.emplace_back(c.offset, next);
        next += c.length;
    }
    auto remap = [&](std::int64_t& offset) {
        // INT64_MIN sorts before any new offset, so the search stops at the pair whose old offset
        // equals this one, if there is one.
        auto it = std::lower_bound(moved.begin(), moved.end(), std::make_pair(offset, INT64_MIN));
        if (it != moved.end() && it->first == offset) offset = it->second;
    };
    // Live frames, pre-images and recorded places all hold file offsets and must move together.
    // One left behind would point into the old layout, and the next compaction would copy the
    // wrong bytes.
    for (Frame& f : m_keystore.frames())
        if (f.offset >= 0) remap(f.offset);
    for (auto& tx : m_keystore.pendingTransactions())
        for (auto& [key, pre] : tx.preImages)
            if (pre.offset >= 0) remap(pre.offset);
    for (auto& [id, written] : m_resolved) remap(written.offset);

    env.syncDirectory(m_directory);  // makes the rename itself durable
}

Future<void> BoxBase::close() {
    // Closing again is harmless: later calls get the future of the first closing, or a ready one
    // if the box was shut without close().
    if (!m_open) return m_closing.valid() ? m_closing : Future<void>::ready();
    m_open = false;
    m_keystore.close();
    m_store.unregisterBox(m_name);
    // The name is free in the open map from here, but the files and the lock are not. This list
    // keeps the box alive and makes openBox wait for m_closing.
    m_store.m_closingBoxes.push_back(shared_from_this());
    Promise<void> promise;
    m_closing = promise.future();
    Op op{Op::Type::Task, {}, Promise<void>(), [this, promise]() mutable {
              closeFiles();
              // Must come before settle: a waiting openBox callback looks the name up again and
              // would still find this box among the closing ones.
              m_store.forgetClosing(this);
              settle(promise, nullptr);
          }};
    m_queue.push_back(std::move(op));
    schedule();
    return promise.future();
}

void BoxBase::openFiles() {
    Env& env = m_store.env();
    // The lock comes first, so that a second process never touches the files of a box
    // that another one holds open.
    m_lockRaf = env.lockFile(m_lockPath);
    const bool boxExists = env.fileExists(m_boxPath);
    const bool compactionExists = env.fileExists(m_compactionPath);
    // If both files exist, a compaction stopped before its rename, so the box file is kept and the
    // copy, which may be partial, is deleted. If only the compaction file exists, it becomes the
    // box file. If neither does, an empty box file is created.
    if (boxExists) {
        if (compactionExists) env.deleteFile(m_compactionPath);
    } else if (compactionExists) {
        m_store.print("Restoring compacted file.");
        env.renameFile(m_compactionPath, m_boxPath);
    } else {
        env.openFile(m_boxPath, OpenMode::Write)->close();
    }
    m_readRaf = env.openFile(m_boxPath, OpenMode::Read);
    m_writeRaf = env.openFile(m_boxPath, OpenMode::Write);
    m_writeOffset = static_cast<std::int64_t>(m_writeRaf->size());
}

// Rebuilds the keystore by replaying the frames in the order the scan delivers them. After damage
// the file is cut at the end of the good part and m_writeOffset follows, so new frames are not
// appended behind unreadable bytes.
void BoxBase::initialize() {
    const std::uint64_t size = m_readRaf->size();
    Keystore::Replay replay(size);
    ScanResult result = scanFrames(*m_readRaf, size, &m_store,
                                   [&replay](Frame&& frame) { replay.add(std::move(frame)); });
    replay.finish(m_keystore);
    if (result.damaged) {
        m_store.print("Recovering corrupted box.");
        m_writeRaf->truncate(result.goodEnd);
        m_writeOffset = static_cast<std::int64_t>(result.goodEnd);
    }
}

void BoxBase::closeFiles() noexcept {
    // Flushing at close makes a clean exit durable; appends themselves are not flushed.
    if (m_writeRaf) {
        try {
            // Last chance to cut the remains of a failed write; left in place, they would be
            // scanned at the next open.
            if (m_tailDirty) m_writeRaf->truncate(static_cast<std::uint64_t>(m_writeOffset));
            m_tailDirty = false;
        } catch (...) {
        }
        try {
            m_writeRaf->sync();
        } catch (...) {
        }
    }
    for (auto* file : {&m_readRaf, &m_writeRaf}) {
        if (*file) {
            try {
                (*file)->close();
            } catch (...) {
            }
            file->reset();
        }
    }
    // The lock goes last, once both data handles are closed, so this box no longer writes or
    // truncates when another holder gets in. Every pointer is reset, which lets the destructor
    // call this again after a normal close.
    if (m_lockRaf) {
        m_lockRaf->close();
        m_lockRaf.reset();
        try {
            m_store.env().deleteFile(m_lockPath);
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------------------------------
// VarnImpl

VarnImpl::VarnImpl(Executor& executor, std::shared_ptr<Env> env)
    : m_executor(executor), m_env(std::move(env)) {
    // Built-in adapters take their tags as given, without the id check and offset of
    // registerAdapter.
    registerResolved(makeDateTimeWithZoneAdapter(), kTagDateTimeWithZone);
    registerResolved(makeLocalDateTimeAdapter(), kTagDateTime);
    registerResolved(makeBigIntAdapter(), kTagBigInt);
}

VarnImpl::~VarnImpl() {
    // Boxes may outlive the store in their owners' hands; release their files and locks now,
    // while the environment they came from still exists. Changes already made in memory,
    // and closings already begun, still reach the files.
    std::vector<std::shared_ptr<BoxBase>> boxes = m_closingBoxes;
    // The list is a copy because drain may run a closing task, and forgetClosing then erases from
    // m_closingBoxes.
    for (auto& [name, box] : m_openBoxes) boxes.push_back(box);
    for (auto& box : boxes) {
        // Queued work needs the files, so it runs before they are closed. With m_open false
        // afterwards, calls such as put throw in checkOpen before they can reach the destroyed
        // store.
        box->drain();
        box->m_open = false;
        box->m_keystore.close();
        box->closeFiles();
    }
}

void VarnImpl::init(std::string homeDirectory) {
    // Trailing separators are dropped because the box adds its own: with '/' as separator,
    // "/data//" becomes "/data", while a lone "/" stays.
    while (homeDirectory.size() > 1 && homeDirectory.back() == m_env->separator())
        homeDirectory.pop_back();
    m_home = std::move(homeDirectory);
}

void VarnImpl::print(const std::string& line) const {
    if (m_console) {
        m_console(line);
    } else {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void VarnImpl::setUnobservedFailureHandler(FailureHandler handler) {
    m_failureHandler = std::move(handler);
}

namespace {
// An exception_ptr can only be looked into by rethrowing it. The pointer must not be null, as
// rethrowing a null one is undefined.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void printError(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
}  // namespace

// Only the box name and the error text: values are the user's data and stay out of logs.
void VarnImpl::reportUnobserved(const std::string& boxName, const std::exception_ptr& error) const {
    printError("Varn: a change to box '" + boxName +
               "' failed and nobody was waiting for it: " + errorText(error));
    if (!m_failureHandler) return;
    try {
        m_failureHandler(boxName, error);
    } catch (...) {
        printError("Varn: the unobserved failure handler threw: " +
                   errorText(std::current_exception()));
    }
}

void VarnImpl::reportCallbackFailure(const std::string& boxName,
                                     const std::exception_ptr& error) const {
    printError("Varn: a completion callback of box '" + boxName + "' threw: " + errorText(error));
}

void VarnImpl::registerResolved(std::shared_ptr<const TypeAdapter> adapter, int tag) {
    m_adapters.push_back(ResolvedAdapter{std::move(adapter), tag});
}

void VarnImpl::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    if (adapter->valueType() == typeid(Object))
        print(
            "Registering type adapters for dynamic type is must be avoided, otherwise all the "
            "write requests to Varn will be handled by given adapter. Please explicitly provide "
            "adapter type on registerAdapter method to avoid this kind of issues. For example if "
            "you want to register MyTypeAdapter for MyType class you can call like this: "
            "registerAdapter<MyType>(MyTypeAdapter())");
    const int id = adapter->typeId();
    if (id < 0 || id > kMaxTypeId)
        throw VarnError("TypeId " + std::to_string(id) + " not allowed.");
    // Ids are shifted by kCustomTagOffset before the lookup, and the comparison covers all
    // registered tags, the built-in ones included.
    if (findAdapterForTag(id + kCustomTagOffset))
        throw VarnError("There is already a TypeAdapter for typeId " + std::to_string(id) + ".");
    registerResolved(std::move(adapter), id + kCustomTagOffset);
}

// An exact type match wins over any adapter that merely accepts the record, whatever the
// registration order; within each pass the first registered wins. The result points into
// m_adapters and is null if nothing fits.
const ResolvedAdapter* VarnImpl::findAdapterForValue(const Object& record) const {
    const std::type_info& type = typeid(record);
    for (const auto& r : m_adapters)
        if (r.adapter->valueType() == type) return &r;
    for (const auto& r : m_adapters)
        if (r.adapter->accepts(record)) return &r;
    return nullptr;
}

const ResolvedAdapter* VarnImpl::findAdapterForTag(int tag) const {
    for (const auto& r : m_adapters)
        if (r.tag == tag) return &r;
    return nullptr;
}

bool VarnImpl::isBoxOpen(std::string_view name) const {
    return m_openBoxes.count(lowerBoxName(name)) > 0;
}

std::shared_ptr<BoxBase> VarnImpl::box(std::string_view rawName, const ValueType& type) const {
    const std::string name = lowerBoxName(rawName);
    auto it = m_openBoxes.find(name);
    if (it == m_openBoxes.end())
        throw VarnError("Box not found. Did you forget to call Varn.openBox()?");
    if (!(it->second->valueType() == type))
        throw VarnError("The box \"" + name + "\" is already open and of type Box<" +
                        it->second->valueType().name + ">.");
    return it->second;
}

// A name is either open, closing, being opened or unused, and the checks follow that order. A type
// mismatch or a failed opening is delivered through the future.
Future<std::shared_ptr<BoxBase>> VarnImpl::openBox(std::string_view rawName, ValueType type) {
    using Result = Future<std::shared_ptr<BoxBase>>;
    const std::string name = lowerBoxName(rawName);
    if (m_openBoxes.count(name)) {
        try {
            return Result::ready(box(name, type));
        } catch (...) {
            return Result::failed(std::current_exception());
        }
    }
    Promise<std::shared_ptr<BoxBase>> result;
    for (const auto& closing : m_closingBoxes) {
        if (closing->name() != name) continue;
        // Its lock is still held until its files are closed; open once they are.
        closing->m_closing.then([this, name, type, result](const Future<void>&) mutable {
            // Starts over with a full openBox, because another waiter may have begun to open the
            // name in the meantime; this call then joins that opening.
            openBox(name, type).then([result](const Result& f) mutable {
                if (f.hasError())
                    result.setError(f.error());
                else
                    result.setValue(f.get());
            });
        });
        return result.future();
    }
    if (auto it = m_openingBoxes.find(name); it != m_openingBoxes.end()) {
        // Joins the opening under way instead of starting a second one on the same files. box()
        // then checks this caller's own type, which may differ from that of the first caller.
        it->second.then([this, name, type, result](const Future<void>& f) mutable {
            if (f.hasError()) {
                result.setError(f.error());
                return;
            }
            try {
                result.setValue(box(name, type));
            } catch (...) {
                result.setError(std::current_exception());
            }
        });
        return result.future();
    }
    Promise<void> opening;
    // Entered before the task is posted, so that a second call made before the executor runs finds
    // it.
    m_openingBoxes.emplace(name, opening.future());
    m_executor.post([this, name, type, result, opening]() mutable {
        std::shared_ptr<BoxBase> box;
        std::exception_ptr error;
        try {
            // The home directory is read when the task runs, not when openBox is called.
            if (!m_home)
                throw VarnError("You need to initialize Varn or provide a path to store the box.");
            m_env->createDirectories(*m_home);
            box = std::make_shared<BoxBase>(*this, name, type, defaultCompactionStrategy, *m_home);
            box->openFiles();
            box->initialize();
            m_openBoxes[name] = box;
        } catch (...) {
            error = std::current_exception();
            if (box) {
                // Gives back the lock and any files opened before the failure, so that a later
                // attempt can lock the box again.
                box->m_open = false;
                box->closeFiles();
                box.reset();
            }
        }
        // Removed before the promises complete, so a callback that calls openBox finds either the
        // finished box or, after a failure, a free name to try again.
        m_openingBoxes.erase(name);
        if (error) {
            opening.setError(error);
            result.setError(error);
        } else {
            opening.setValue();
            result.setValue(box);
        }
    });
    return result.future();
}

void VarnImpl::forgetClosing(const BoxBase* box) {
    std::erase_if(m_closingBoxes, [box](const auto& b) { return b.get() == box; });
}

void VarnImpl::unregisterBox(const std::string& name) {
    m_openBoxes.erase(name);
    m_openingBoxes.erase(name);
}

Future<void> VarnImpl::close() {
    // Collected first because BoxBase::close() erases the box from m_openBoxes, which would break
    // a loop running over that map.
    std::vector<std::shared_ptr<BoxBase>> open;
    for (auto& [name, box] : m_openBoxes) open.push_back(box);
    for (auto& box : open) (void)box->close();
    // Every box now closing, also those their owners closed before, is waited for.
    std::vector<std::shared_ptr<BoxBase>> boxes = m_closingBoxes;
    if (boxes.empty()) return Future<void>::ready();
    struct Join {
        std::size_t left;
        std::exception_ptr error;
        Promise<void> promise;
    };
    // The count is complete before the first callback is attached, so one that runs at once cannot
    // finish the join early. The callbacks share ownership of the state.
    auto join = std::make_shared<Join>(Join{boxes.size(), nullptr, Promise<void>()});
    for (auto& box : boxes) {
        // These boxes are already closing, so close() only returns their existing future. All are
        // waited for even if one fails, and the first error is the one passed on.
        box->close().then([join](const Future<void>& f) {
            if (f.hasError() && !join->error) join->error = f.error();
            if (--join->left == 0) {
                if (join->error)
                    join->promise.setError(join->error);
                else
                    join->promise.setValue();
            }
        });
    }
    return join->promise.future();
}

}  // namespace varn
