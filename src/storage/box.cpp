#include "storage/box.h"

#include <algorithm>
#include <new>

#include "storage/format.h"
#include "storage/internal/compaction.h"
#include "storage/internal/frame_helper.h"
#include "storage/internal/keystore.h"
#include "storage/internal/recovery.h"
#include "storage/internal/replay.h"

namespace varn {

using namespace format;

namespace {
// A run of queued writes is appended with one system call, up to this many bytes.
constexpr std::size_t kMaxGroupBytes = std::size_t(1) << 20;
// A write buffer grown beyond this by a large value is given back after its append.
constexpr std::size_t kMaxKeptBufferBytes = std::size_t(4) << 20;

constexpr const char* kBoxClosed = "Box has already been closed.";
// Storage kept for later writes: frame lists of single changes, and the vector of a run.
constexpr std::size_t kSpareFrameLists = 1024;
constexpr std::size_t kMaxSpareWrites = 16384;
// At most this many bytes written during a compaction's copy are carried over in the turn of
// the swap; more go in another round off the owning thread first.
constexpr std::uint64_t kCarriedAtTheSwap = 64 << 10;
constexpr int kMaxCopyRounds = 4;
}  // namespace

bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries) {
    if (deletedEntries <= 60) return false;
    if (entries == 0) return true;  // any positive count over zero entries
    return static_cast<double>(deletedEntries) / static_cast<double>(entries) > 0.15;
}

// ---------------------------------------------------------------------------------------
// BoxBase

struct BoxBase::Op {
    enum class Type { Write, Task } type;
    std::vector<Frame> frames;   // Write
    Promise<void> promise;       // Write
    std::function<void()> task;  // Task: compaction or closing
};

// One queued change on its way to the file.
struct BoxBase::Write {
    Write(std::vector<Frame> f, Promise<void> p) : frames(std::move(f)), promise(std::move(p)) {}
    std::vector<Frame> frames;
    Promise<void> promise;
    std::size_t begin = 0;  // its bytes [begin, end) in the group buffer
    std::size_t end = 0;
    std::int64_t fileOffset = -1;  // where its first frame landed
    std::exception_ptr error;
};

BoxBase::BoxBase(BoxHost& host, std::string name, ValueType type, CompactionStrategy strategy,
                 std::string directory)
    : m_host(host),
      m_name(std::move(name)),
      m_type(std::move(type)),
      m_strategy(std::move(strategy)),
      m_ownKeystore(std::make_unique<Keystore>()),
      m_keystore(*m_ownKeystore),
      m_directory(std::move(directory)),
      m_writer(&host.registry()) {
    const std::string base = m_directory + host.env().separator() + m_name;
    m_boxPath = base + kBoxFileExtension;
    m_compactionPath = base + kCompactionFileExtension;
    m_lockPath = base + kLockFileExtension;
}

BoxBase::~BoxBase() {
    if (m_copy) {
        // Dropped without closing: the copy is abandoned, its file left for the next open.
        m_copy->cancel();
        m_copy->wait();
    }
    closeFiles();
}

void BoxBase::checkOpen() const {
    if (!m_open) throw VarnError(kBoxClosed);
}

std::size_t BoxBase::length() const {
    checkOpen();
    return m_keystore.length();
}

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
    return ValueRange(*this);
}

struct BoxBase::ValueRange::Iterator::Cursor {
    FrameIndex::Iterator at;
};

BoxBase::ValueRange::Iterator::Iterator() noexcept = default;
BoxBase::ValueRange::Iterator::Iterator(std::unique_ptr<Cursor> cursor) noexcept
    : m_cursor(std::move(cursor)) {}
BoxBase::ValueRange::Iterator::Iterator(const Iterator& other)
    : m_cursor(other.m_cursor ? std::make_unique<Cursor>(*other.m_cursor) : nullptr) {}
BoxBase::ValueRange::Iterator& BoxBase::ValueRange::Iterator::operator=(const Iterator& other) {
    if (this != &other) m_cursor = Iterator(other).m_cursor;
    return *this;
}
BoxBase::ValueRange::Iterator::Iterator(Iterator&& other) noexcept = default;
BoxBase::ValueRange::Iterator& BoxBase::ValueRange::Iterator::operator=(Iterator&& other) noexcept =
    default;
BoxBase::ValueRange::Iterator::~Iterator() = default;

const Value& BoxBase::ValueRange::Iterator::operator*() const {
    return m_cursor->at->value;
}

BoxBase::ValueRange::Iterator& BoxBase::ValueRange::Iterator::operator++() {
    ++m_cursor->at;
    return *this;
}

bool BoxBase::ValueRange::Iterator::equals(const Iterator& other) const noexcept {
    static const FrameIndex::Iterator kEnd;
    return (m_cursor ? m_cursor->at : kEnd) == (other.m_cursor ? other.m_cursor->at : kEnd);
}

BoxBase::ValueRange::Iterator BoxBase::ValueRange::begin() const {
    return Iterator(
        std::make_unique<Iterator::Cursor>(Iterator::Cursor{m_box->m_keystore.frames().begin()}));
}

std::vector<std::pair<Key, Value>> BoxBase::entries() const {
    std::vector<std::pair<Key, Value>> out;
    out.reserve(m_keystore.length());
    for (const Frame& f : m_keystore.frames()) out.emplace_back(f.key, f.value);
    return out;
}

void BoxBase::visitFrames(void (*visit)(void*, const Frame*, std::size_t), void* context) const {
    checkOpen();
    m_keystore.frames().forEachLeaf([&](const Frame* frames, int count) {
        visit(context, frames, static_cast<std::size_t>(count));
    });
}

std::int64_t BoxBase::lastIntKey() const {
    return m_keystore.autoIncrementCounter();
}

BoxBase::Stats BoxBase::stats() const {
    return {m_keystore.length(), m_keystore.deletedEntries(), m_writeOffset,
            m_keystore.autoIncrementCounter()};
}

std::vector<Frame> BoxBase::takeFrameList() {
    if (m_spareFrameLists.empty()) return {};
    std::vector<Frame> frames = std::move(m_spareFrameLists.back());
    m_spareFrameLists.pop_back();
    return frames;
}

Future<void> BoxBase::put(const Key& key, Value value) {
    checkOpen();
    std::vector<Frame> frames = takeFrameList();
    frames.push_back(Frame::put(key, std::move(value)));
    return writeFrames(std::move(frames));
}

Future<std::int64_t> BoxBase::add(Value value) {
    checkOpen();
    const std::int64_t key = m_keystore.autoIncrement();
    Promise<std::int64_t> promise;
    put(key, std::move(value))
        .then([self = shared_from_this(), promise, key](const Future<void>& f) mutable {
            self->settle(promise, key, f.error());
        });
    return promise.future();
}

Future<void> BoxBase::putAt(std::size_t position, Value value) {
    checkOpen();
    Key key = m_keystore.frameAt(position).key;
    return put(key, std::move(value));
}

Future<void> BoxBase::deleteKey(const Key& key) {
    checkOpen();
    if (!m_keystore.containsKey(key)) return Future<void>::ready();
    std::vector<Frame> frames = takeFrameList();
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
    if (!m_keystore.beginWrite(frames)) return Future<void>::ready();
    Op op{Op::Type::Write, std::move(frames), Promise<void>(), nullptr};
    Future<void> result = op.promise.future();
    m_queue.push_back(std::move(op));
    schedule();
    return result;
}

void BoxBase::schedule() {
    if (m_drainPosted) return;
    m_drainPosted = true;
    m_host.executor().post([self = shared_from_this()] { self->drain(); });
}

void BoxBase::drain() {
    // Completions may queue more work; it runs in this same pass, still in issue order.
    // Nothing that escapes one task may keep the later ones from running.
    while (!m_queue.empty()) {
        try {
            if (m_queue.front().type == Op::Type::Task) {
                auto task = std::move(m_queue.front().task);
                m_queue.pop_front();
                task();
            } else {
                runWrites();
            }
        } catch (...) {
            m_host.reportCallbackFailure(m_name, std::current_exception());
        }
    }
    m_drainPosted = false;
    m_swappedThisPass = false;
}

std::exception_ptr BoxBase::appendBytes(const std::uint8_t* data, std::size_t size) {
    const std::int64_t base = m_writeOffset;
    try {
        if (!m_appender) throw IoError("The box file is not open.", 0);
        if (m_tailDirty) {
            m_appender->truncate(static_cast<std::uint64_t>(base));
            m_tailDirty = false;
        }
        m_appender->writeAt(static_cast<std::uint64_t>(base), data, size);
        m_writeOffset += static_cast<std::int64_t>(size);
        return nullptr;
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        // Take back whatever part of the bytes reached the file, so that frames whose
        // changes were undone cannot come back at the next open.
        m_tailDirty = true;
        try {
            if (m_appender) {
                m_appender->truncate(static_cast<std::uint64_t>(base));
                m_tailDirty = false;
            }
        } catch (...) {
        }
        return error;
    }
}

void BoxBase::runWrites() {
    std::vector<Write> writes = encode();
    append(writes);
    confirm(writes);
    // Their frame lists serve later puts, the vector the next run.
    for (Write& w : writes) {
        if (m_spareFrameLists.size() < kSpareFrameLists && w.frames.capacity() <= 4) {
            w.frames.clear();
            m_spareFrameLists.push_back(std::move(w.frames));
        }
    }
    writes.clear();
    if (writes.capacity() <= kMaxSpareWrites) m_spareWrites = std::move(writes);
}

std::vector<BoxBase::Write> BoxBase::encode() {
    // The vector of the last run, with its capacity: a run of a thousand writes would
    // otherwise grow and free a large block every time.
    std::vector<Write> writes = std::move(m_spareWrites);
    writes.clear();
    m_writer.clear();
    while (!m_queue.empty() && m_queue.front().type == Op::Type::Write &&
           m_writer.size() < kMaxGroupBytes) {
        Write w(std::move(m_queue.front().frames), std::move(m_queue.front().promise));
        m_queue.pop_front();
        w.begin = m_writer.size();
        try {
            for (Frame& f : w.frames) m_writer.writeFrame(f);
        } catch (...) {
            // This change alone fails; its bytes are taken back, the others go on.
            m_writer.truncate(w.begin);
            w.error = std::current_exception();
        }
        w.end = m_writer.size();
        writes.push_back(std::move(w));
    }
    return writes;
}

void BoxBase::append(std::vector<Write>& writes) {
    if (m_writer.size() > 0) {
        const std::int64_t base = m_writeOffset;
        const std::exception_ptr groupError = appendBytes(m_writer.data(), m_writer.size());
        const auto encoded =
            std::count_if(writes.begin(), writes.end(), [](const Write& w) { return !w.error; });
        if (!groupError) {
            for (Write& w : writes)
                if (!w.error) w.fileOffset = base + static_cast<std::int64_t>(w.begin);
        } else if (encoded == 1) {
            for (Write& w : writes)
                if (!w.error) w.error = groupError;
        } else {
            // One bad write must fail only itself: the writes of the group go again one at a
            // time, in order, each landing right after the last one that succeeded.
            for (Write& w : writes) {
                if (w.error) continue;
                const std::int64_t at = m_writeOffset;
                w.error = appendBytes(m_writer.data() + w.begin, w.end - w.begin);
                if (!w.error) w.fileOffset = at;
            }
        }
    }
    if (m_writer.capacity() > kMaxKeptBufferBytes) m_writer.releaseMemory();
}

void BoxBase::confirm(std::vector<Write>& writes) {
    // The writes are the oldest pending changes, in the same order.
    for (Write& w : writes) {
        if (w.error) {
            m_keystore.cancelOldest();
            confirmWrite(w.promise, w.error);
        } else {
            m_keystore.confirmOldest(w.frames, w.fileOffset);
            afterWrite(w.promise);
        }
    }
}

void BoxBase::settle(Promise<void>& promise, std::exception_ptr error) {
    if (error && !promise.observed()) m_host.reportUnobserved(m_name, error);
    try {
        if (error)
            promise.setError(error);
        else
            promise.setValue();
    } catch (...) {
        m_host.reportCallbackFailure(m_name, std::current_exception());
    }
}

void BoxBase::settle(Promise<std::int64_t>& promise, std::int64_t key, std::exception_ptr error) {
    if (error && !promise.observed()) m_host.reportUnobserved(m_name, error);
    try {
        if (error)
            promise.setError(error);
        else
            promise.setValue(key);
    } catch (...) {
        m_host.reportCallbackFailure(m_name, std::current_exception());
    }
}

void BoxBase::afterWrite(Promise<void>& promise) {
    // A box closed meanwhile is not compacted; its write has succeeded all the same. While a
    // compaction's copy runs, the next one waits for a write after it, and after a swap for
    // a write in a later pass.
    if (!m_open || m_copy || m_swappedThisPass ||
        !m_strategy(static_cast<std::int64_t>(m_keystore.length()), m_keystore.deletedEntries())) {
        confirmWrite(promise, nullptr);
        return;
    }
    // This write's result is the compaction's.
    compact().then([self = shared_from_this(), promise](const Future<void>& f) mutable {
        self->settle(promise, f.error());
    });
}

void BoxBase::confirmWrite(Promise<void>& promise, std::exception_ptr error) {
    // The writes that run while a compaction's copy does get their results after the
    // compaction's, as they would had it run in its turn.
    if (m_copy)
        m_heldResults.emplace_back(std::move(promise), std::move(error));
    else
        settle(promise, std::move(error));
}

void BoxBase::releaseHeldResults() {
    // Tens of thousands after a long copy, each state cold by now: the state of one some way
    // ahead is loaded while this one is settled, so that the misses overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < std::min(kAhead, m_heldResults.size()); ++i)
        m_heldResults[i].first.prefetch();
    while (!m_heldResults.empty()) {
        if (m_heldResults.size() > kAhead) m_heldResults[kAhead].first.prefetch();
        auto [promise, error] = std::move(m_heldResults.front());
        m_heldResults.pop_front();
        settle(promise, std::move(error));
    }
}

Future<void> BoxBase::compact() {
    if (!m_open) return Future<void>::failed(std::make_exception_ptr(VarnError(kBoxClosed)));
    if (m_copy) {
        // The copy in progress holds only what was written before it began.
        Promise<void> promise;
        m_compactAfterCopy.push_back(promise);
        return promise.future();
    }
    if (m_keystore.deletedEntries() == 0) return Future<void>::ready();
    if (m_compactionScheduled) {
        m_keystore.resetDeletedEntries();
        return Future<void>::ready();
    }
    m_compactionScheduled = true;
    Promise<void> promise;
    Op op{Op::Type::Task, {}, Promise<void>(), [this, promise]() mutable {
              startCompaction(std::move(promise));
          }};
    m_queue.push_back(std::move(op));
    schedule();
    return promise.future();
}

void BoxBase::startCompaction(Promise<void> promise) {
    Env& env = m_host.env();
    std::shared_ptr<CompactionCopy> copy;
    try {
        if (!m_reader || !m_appender) throw IoError("The box file is not open.", 0);
        // The snapshot: the places of the frames to keep, and the length of the file they lie
        // in. The copy gets handles of its own, so that nothing it touches is the box's.
        KeptFrames kept = m_keystore.framesInFileUnsorted();
        std::unique_ptr<File> from = env.openFile(m_boxPath, OpenMode::Read);
        std::unique_ptr<File> to = env.openFile(m_compactionPath, OpenMode::Truncate);
        copy = std::make_shared<CompactionCopy>(std::move(from), std::move(to), std::move(kept),
                                                static_cast<std::uint64_t>(m_writeOffset));
    } catch (...) {
        // The flag stays set: this box is not compacted again until reopened.
        settle(promise, std::current_exception());
        return;
    }
    // Frames that die from here on count toward the next compaction.
    m_keystore.resetDeletedEntries();
    m_copy = copy;
    m_compactionResult = std::move(promise);
    runCopy(copy);
}

void BoxBase::runCopy(const std::shared_ptr<CompactionCopy>& copy) {
    Executor& executor = m_host.executor();
    std::function<void()> work = [copy, &executor, box = weak_from_this()] {
        if (copy->runIfNotBegun()) {
            executor.post([box, weakCopy = std::weak_ptr(copy)] {
                const auto self = box.lock();
                const auto done = weakCopy.lock();
                if (self && done) self->copyDone(done);
            });
        }
        // Past this point the work touches neither the box nor the executor.
        copy->finished();
    };
    if (!executor.runInBackground(work)) {
        // No place to run it but here: the compaction runs in its turn, start to end.
        copy->wait();
        finishCompaction();
    }
}

void BoxBase::copyDone(const std::shared_ptr<CompactionCopy>& copy) {
    // A closing box has finished it already.
    if (copy != m_copy) return;
    copy->wait();
    // Much written meanwhile: that is carried over in the background too, so that the turn
    // of the swap stays short. A few rounds at most, should the writes outpace them.
    const auto written = static_cast<std::uint64_t>(m_writeOffset);
    if (!copy->error() && copy->rounds() < kMaxCopyRounds &&
        written > copy->covered() + kCarriedAtTheSwap) {
        copy->continueTo(written);
        runCopy(copy);
        return;
    }
    finishCompaction();
}

void BoxBase::finishCompaction() {
    const std::shared_ptr<CompactionCopy> copy = std::move(m_copy);
    m_copy.reset();
    Promise<void> promise = std::move(m_compactionResult);
    m_compactionResult = Promise<void>();
    copy->wait();
    std::exception_ptr error = copy->error();
    if (!error) {
        try {
            swapInCopy(*copy);
        } catch (...) {
            error = std::current_exception();
        }
    }
    copy->closeFiles();
    // On failure the flag stays set: this box is not compacted again until reopened.
    if (!error) {
        m_compactionScheduled = false;
        m_swappedThisPass = true;
    }
    settle(promise, error);
    releaseHeldResults();
    std::vector<Promise<void>> waiting = std::move(m_compactAfterCopy);
    m_compactAfterCopy.clear();
    if (waiting.empty()) return;
    compact().then([self = shared_from_this(), waiting](const Future<void>& f) mutable {
        for (Promise<void>& p : waiting) self->settle(p, f.error());
    });
}

void BoxBase::swapInCopy(CompactionCopy& copy) {
    Env& env = m_host.env();
    if (!m_reader || !m_appender) throw IoError("The box file is not open.", 0);
    // The frames written while the copy ran follow it, in the order they were written.
    const std::uint64_t end = copy.end();
    const auto written = static_cast<std::uint64_t>(m_writeOffset);
    copyRange(*m_reader, copy.covered(), written, copy.output(), copy.length());
    // The new log must be on the device before it replaces the old one; the copy flushed
    // all but what was carried over here.
    if (written > copy.covered()) copy.output().sync();
    copy.closeFiles();

    m_reader->close();
    m_appender->close();
    m_reader.reset();
    m_appender.reset();
    try {
        env.renameFile(m_compactionPath, m_boxPath);
    } catch (...) {
        reopenFiles();
        throw;
    }
    reopenFiles();
    m_tailDirty = false;  // what lay past the end went with the old file
    // Every place before `end` was in the snapshot, as only frames written since can be live
    // or restorable that were not live or restorable then.
    copy.offsets().moveAll(m_keystore, end);
    env.syncDirectory(m_directory);  // makes the rename itself durable
}

void BoxBase::settleRunningCompaction() noexcept {
    try {
        if (m_copy) finishCompaction();
    } catch (...) {
        m_host.reportCallbackFailure(m_name, std::current_exception());
    }
}

Future<void> BoxBase::close() {
    if (!m_open) return m_closing.valid() ? m_closing : Future<void>::ready();
    m_open = false;
    m_keystore.close();
    m_host.boxClosing(shared_from_this());
    Promise<void> promise;
    m_closing = promise.future();
    Op op{Op::Type::Task, {}, Promise<void>(), [this, promise]() mutable {
              // A copy still running is waited for: the file closes compacted, as it would
              // had the compaction run in its turn.
              settleRunningCompaction();
              closeFiles();
              m_host.boxClosed(*this);
              settle(promise, nullptr);
          }};
    m_queue.push_back(std::move(op));
    schedule();
    return promise.future();
}

void BoxBase::openFiles() {
    Env& env = m_host.env();
    // The lock comes first, so that a second process never touches the files of a box
    // that another one holds open.
    m_lockFile = env.lockFile(m_lockPath);
    const bool boxExists = env.fileExists(m_boxPath);
    const bool compactionExists = env.fileExists(m_compactionPath);
    if (boxExists) {
        if (compactionExists) env.deleteFile(m_compactionPath);
    } else if (compactionExists) {
        m_host.print("Restoring compacted file.");
        env.renameFile(m_compactionPath, m_boxPath);
    } else {
        env.openFile(m_boxPath, OpenMode::Write)->close();
    }
    m_reader = env.openFile(m_boxPath, OpenMode::Read);
    m_appender = env.openFile(m_boxPath, OpenMode::Log);
    m_writeOffset = static_cast<std::int64_t>(m_appender->size());
}

void BoxBase::load() {
    openFiles();
    replay();
}

void BoxBase::shutdown() noexcept {
    // The copy's thread must not outlive the store: it is waited for, and what its end queues
    // runs too.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            drain();
        } catch (...) {
        }
        settleRunningCompaction();
    }
    m_open = false;
    m_keystore.close();
    closeFiles();
}

void BoxBase::replay() {
    if (replaySound()) return;
    // Damage with sound frames after it: they are the user's changes, so the file is mended
    // instead of cut. The original is kept beside the box before anything is rewritten.
    const std::uint64_t size = m_reader->size();
    const Survey survey = surveyBoxFile(*m_reader, size, &m_host.registry());
    std::string copy = rewriteSound(survey, size);
    if (!replaySound()) throw VarnError("The box file is still damaged after it was rewritten.");
    m_recovery = RecoveryReport{m_name, survey.framesRecovered, survey.framesLost,
                                survey.bytesDropped, std::move(copy)};
    m_host.boxRecovered(*m_recovery);
}

bool BoxBase::replaySound() {
    const std::uint64_t size = m_reader->size();
    Keystore::Replay replay(size);
    // Texts are made in a second pass, for the live frames only, into one arena.
    ScanResult result;
    try {
        result = scanFrames(
            *m_reader, size, &m_host.registry(),
            [&replay](Frame&& frame) { replay.add(std::move(frame)); }, true);
    } catch (const IoError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;  // a sound frame that cannot be read
    }
    if (result.damaged && soundFrameAfter(*m_reader, size, result.goodEnd)) return false;
    replay.finish(m_keystore, *m_reader, result.goodEnd);
    if (result.damaged) {
        // A torn tail: only an append that never finished is lost.
        m_host.print("Recovering corrupted box.");
        m_appender->truncate(result.goodEnd);
        m_writeOffset = static_cast<std::int64_t>(result.goodEnd);
    }
    return true;
}

std::string BoxBase::rewriteSound(const Survey& survey, std::uint64_t size) {
    Env& env = m_host.env();
    const std::string copy = damagedCopyPath(env, m_boxPath);
    copyFile(env, *m_reader, size, copy);
    env.syncDirectory(m_directory);  // the copy exists before the original goes
    copyFrames(env, *m_reader, m_compactionPath, survey.frames);
    m_reader->close();
    m_appender->close();
    m_reader.reset();
    m_appender.reset();
    try {
        env.renameFile(m_compactionPath, m_boxPath);
    } catch (...) {
        reopenFiles();
        throw;
    }
    reopenFiles();
    env.syncDirectory(m_directory);
    return copy;
}

void BoxBase::reopenFiles() {
    Env& env = m_host.env();
    m_reader = env.openFile(m_boxPath, OpenMode::Read);
    m_appender = env.openFile(m_boxPath, OpenMode::Log);
    m_writeOffset = static_cast<std::int64_t>(m_appender->size());
}

void BoxBase::closeFiles() noexcept {
    // Flushing at close makes a clean exit durable; appends themselves are not flushed.
    if (m_appender) {
        try {
            if (m_tailDirty) m_appender->truncate(static_cast<std::uint64_t>(m_writeOffset));
            m_tailDirty = false;
        } catch (...) {
        }
        try {
            m_appender->sync();
        } catch (...) {
        }
    }
    for (auto* file : {&m_reader, &m_appender}) {
        if (*file) {
            try {
                (*file)->close();
            } catch (...) {
            }
            file->reset();
        }
    }
    if (m_lockFile) {
        m_lockFile->close();
        m_lockFile.reset();
        try {
            m_host.env().deleteFile(m_lockPath);
        } catch (...) {
        }
    }
}

}  // namespace varn
