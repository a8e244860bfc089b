// One open box: a persistent map held in memory whose changes are appended to its file by
// tasks that run later, in call order, on the store's executor.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "storage/binary_writer.h"
#include "storage/env.h"
#include "storage/errors.h"
#include "storage/file_check.h"
#include "storage/frame.h"
#include "storage/future.h"
#include "storage/type_adapter.h"
#include "storage/value.h"

namespace varn {

class BoxBase;
class CompactionCopy;
class Keystore;
struct Survey;

// What a box needs of the store that opened it.
class BoxHost {
public:
    virtual ~BoxHost() = default;
    [[nodiscard]] virtual Executor& executor() const = 0;
    [[nodiscard]] virtual Env& env() const = 0;
    [[nodiscard]] virtual const TypeRegistry& registry() const = 0;
    virtual void print(const std::string& line) const = 0;
    // The box's closing has begun: it is no longer open, and its files close later.
    virtual void boxClosing(const std::shared_ptr<BoxBase>& box) = 0;
    // Its files are closed.
    virtual void boxClosed(const BoxBase& box) = 0;
    // A failed result nobody was waiting for.
    virtual void reportUnobserved(const std::string& boxName,
                                  const std::exception_ptr& error) const = 0;
    // A completion callback that threw.
    virtual void reportCallbackFailure(const std::string& boxName,
                                       const std::exception_ptr& error) const = 0;
    // Damage in the middle of a box file was mended while the box opened.
    virtual void boxRecovered(const RecoveryReport& report) = 0;
};

// The value type a box was opened with: untyped ("dynamic"), or one record type.
struct ValueType {
    std::string name = "dynamic";
    const std::type_info* type = nullptr;  // nullptr: any value
    bool (*accepts)(const Value&) = nullptr;

    [[nodiscard]] static ValueType dynamic() { return {}; }
    template <class T>
    [[nodiscard]] static ValueType of() {
        return {std::string(T::staticTypeName), &typeid(T), [](const Value& v) {
                    return v.kind() == Kind::Record &&
                           dynamic_cast<const T*>(v.asRecord().get()) != nullptr;
                }};
    }
    [[nodiscard]] bool isDynamic() const { return type == nullptr; }
    friend bool operator==(const ValueType& a, const ValueType& b) {
        return a.type == b.type || (a.type && b.type && *a.type == *b.type);
    }
};

// Answers whether a box file holds too many dead frames.
using CompactionStrategy = std::function<bool(std::int64_t entries, std::int64_t deletedEntries)>;
bool defaultCompactionStrategy(std::int64_t entries, std::int64_t deletedEntries);

// One open box. Reads come from memory; changes apply to memory at the call and reach the
// file through tasks that run later, in call order, on the store's executor.
class BoxBase : public std::enable_shared_from_this<BoxBase> {
public:
    BoxBase(BoxHost& host, std::string name, ValueType type, CompactionStrategy strategy,
            std::string directory);
    ~BoxBase();
    BoxBase(const BoxBase&) = delete;
    BoxBase& operator=(const BoxBase&) = delete;

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] const ValueType& valueType() const { return m_type; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] std::size_t length() const;

    [[nodiscard]] std::optional<Value> get(const Key& key) const;
    [[nodiscard]] bool containsKey(const Key& key) const;
    [[nodiscard]] Key keyAt(std::size_t position) const;
    // The values in key order; reads the index as it is while iterated.
    class ValueRange {
    public:
        class Iterator {
        public:
            using value_type = Value;
            using difference_type = std::ptrdiff_t;
            Iterator() noexcept;
            Iterator(const Iterator& other);
            Iterator& operator=(const Iterator& other);
            Iterator(Iterator&& other) noexcept;
            Iterator& operator=(Iterator&& other) noexcept;
            ~Iterator();
            const Value& operator*() const;
            const Value* operator->() const { return &**this; }
            Iterator& operator++();
            friend bool operator==(const Iterator& a, const Iterator& b) { return a.equals(b); }

        private:
            friend class ValueRange;
            // The index's own iterator, kept out of this header.
            struct Cursor;
            explicit Iterator(std::unique_ptr<Cursor> cursor) noexcept;
            [[nodiscard]] bool equals(const Iterator& other) const noexcept;
            std::unique_ptr<Cursor> m_cursor;  // nullptr: at the end
        };
        explicit ValueRange(const BoxBase& box) : m_box(&box) {}
        [[nodiscard]] Iterator begin() const;
        [[nodiscard]] Iterator end() const { return Iterator(); }

    private:
        const BoxBase* m_box;
    };
    [[nodiscard]] ValueRange values() const;
    // A copy of every entry in key order; also works on a closed box.
    [[nodiscard]] std::vector<std::pair<Key, Value>> entries() const;
    // Calls `visit(key, value)` for every entry in key order, without copying them; `visit`
    // must not change the box.
    template <class Visit>
    void forEachEntry(Visit&& visit) const {
        // A leaf of the index at a time, so that the loop over its entries inlines `visit`.
        visitFrames(
            [](void* context, const Frame* frames, std::size_t count) {
                auto& v = *static_cast<std::remove_reference_t<Visit>*>(context);
                for (std::size_t i = 0; i < count; ++i) v(frames[i].key, frames[i].value);
            },
            &visit);
    }
    // The greatest integer key the box holds or has handed out (add), -1 before any.
    [[nodiscard]] std::int64_t lastIntKey() const;

    Future<void> put(const Key& key, Value value);
    Future<std::int64_t> add(Value value);
    Future<void> putAt(std::size_t position, Value value);
    Future<void> deleteKey(const Key& key);
    Future<void> deleteAt(std::size_t position);
    // Writes any number of frames as one change.
    Future<void> writeFrames(std::vector<Frame> frames);
    Future<void> compact();
    Future<void> close();

    // The box in numbers, as `varn compact` reports them.
    struct Stats {
        std::size_t liveEntries = 0;
        std::int64_t deadFrames = 0;  // frames in the file that a compaction would drop
        std::int64_t fileBytes = 0;   // the write offset: the sound part of the file
        std::int64_t lastIntKey = -1;
    };
    [[nodiscard]] Stats stats() const;

    // Read-only views for the engine's own tests (storage/internal/keystore.h).
    [[nodiscard]] const Keystore& keystore() const { return m_keystore; }
    [[nodiscard]] std::int64_t writeOffset() const { return m_writeOffset; }
    [[nodiscard]] const std::string& boxFilePath() const { return m_boxPath; }
    [[nodiscard]] bool compactionScheduled() const { return m_compactionScheduled; }
    // A compaction's copy is running on its thread.
    [[nodiscard]] bool compactionRunning() const { return m_copy != nullptr; }
    // What the open mended in the middle of the file, if anything.
    [[nodiscard]] const std::optional<RecoveryReport>& recovery() const { return m_recovery; }
    void setCompactionStrategy(CompactionStrategy strategy) { m_strategy = std::move(strategy); }

    // For the store. Takes the lock, opens the files and replays the box file.
    void load();
    // Runs the queued file tasks, then closes the box and its files at once (the store is
    // going away, or the box failed to load).
    void shutdown() noexcept;
    // Completes once the files of a closing box are closed; invalid before close().
    [[nodiscard]] const Future<void>& closed() const { return m_closing; }

private:
    struct Op;
    struct Write;

    void checkOpen() const;
    void visitFrames(void (*visit)(void*, const Frame*, std::size_t), void* context) const;
    void openFiles();
    void replay();
    // Replays the file as it is; false when it is damaged beyond a torn tail (nothing is
    // applied then).
    bool replaySound();
    // Keeps a copy of the damaged file, writes its sound frames into a new one and puts that
    // in its place, as a compaction does.
    // Returns the copy's path.
    std::string rewriteSound(const Survey& survey, std::uint64_t size);
    void reopenFiles();
    void closeFiles() noexcept;
    void schedule();
    void drain();
    // The write task, in its three steps: encode a run of queued writes into one buffer,
    // append it, and confirm each write's place to the keystore (or undo the write).
    void runWrites();
    std::vector<Write> encode();
    void append(std::vector<Write>& writes);
    void confirm(std::vector<Write>& writes);
    void afterWrite(Promise<void>& promise);
    // A write's result, given now or, while a compaction's copy runs, held back until the
    // compaction's result is given.
    void confirmWrite(Promise<void>& promise, std::exception_ptr error);
    void releaseHeldResults();
    // A compaction in its two halves: the snapshot and the copy (on a thread of its own when
    // the executor allows, else at once), then back on the owning thread the frames written
    // meanwhile carried over and the swap.
    void startCompaction(Promise<void> promise);
    void runCopy(const std::shared_ptr<CompactionCopy>& copy);
    void copyDone(const std::shared_ptr<CompactionCopy>& copy);
    void finishCompaction();
    void swapInCopy(CompactionCopy& copy);
    // Waits for a running copy and completes its compaction (closing, shutting down).
    void settleRunningCompaction() noexcept;
    // Appends bytes at the write offset; on failure cuts the file back (or marks the tail
    // for cutting) and returns the error.
    std::exception_ptr appendBytes(const std::uint8_t* data, std::size_t size);
    // Completes a result of the write path: reports a failure nobody waits for, and
    // contains a completion callback that throws, so that later writes still run.
    void settle(Promise<void>& promise, std::exception_ptr error);
    void settle(Promise<std::int64_t>& promise, std::int64_t key, std::exception_ptr error);

    BoxHost& m_host;
    std::string m_name;
    ValueType m_type;
    CompactionStrategy m_strategy;
    // Behind the header, so that callers see neither the keystore nor its index.
    std::unique_ptr<Keystore> m_ownKeystore;
    Keystore& m_keystore;
    bool m_open = true;

    // The file backend.
    std::string m_boxPath;
    std::string m_compactionPath;
    std::string m_lockPath;
    std::string m_directory;
    std::unique_ptr<File> m_reader;
    std::unique_ptr<File> m_appender;
    std::unique_ptr<FileLock> m_lockFile;
    std::int64_t m_writeOffset = 0;
    bool m_compactionScheduled = false;
    // A compaction swapped in its new file since the last pass over the queue ended: the next
    // one the strategy asks for starts in a later pass, so that one turn does not pay for a
    // swap and a snapshot both.
    bool m_swappedThisPass = false;
    // The compaction whose copy runs, its result, and the compact() calls made meanwhile
    // (they get one more compaction after it).
    std::shared_ptr<CompactionCopy> m_copy;
    Promise<void> m_compactionResult;
    std::vector<Promise<void>> m_compactAfterCopy;
    // The results of the writes made while the copy runs.
    std::deque<std::pair<Promise<void>, std::exception_ptr>> m_heldResults;
    // A failed append could not be cut back: bytes of undone changes may lie past
    // writeOffset, and must go before anything is appended or the box is closed.
    bool m_tailDirty = false;
    std::optional<RecoveryReport> m_recovery;

    // File tasks in issue order; a run of writes is appended in one piece.
    std::deque<Op> m_queue;
    bool m_drainPosted = false;
    BinaryWriter m_writer;
    Future<void> m_closing;  // set by close(); completes once the files are closed
    // Kept from one run of writes to the next, so that a put allocates next to nothing.
    std::vector<Write> m_spareWrites;
    std::vector<std::vector<Frame>> m_spareFrameLists;
    std::vector<Frame> takeFrameList();
};

// A box whose values are records of type T.
template <class T>
class Box {
public:
    Box() = default;
    explicit Box(std::shared_ptr<BoxBase> box) : m_box(std::move(box)) {}

    [[nodiscard]] BoxBase& base() const { return *m_box; }
    [[nodiscard]] const std::shared_ptr<BoxBase>& shared() const { return m_box; }
    [[nodiscard]] explicit operator bool() const { return static_cast<bool>(m_box); }

    // The record under `key`, or nullptr; TypeError if the stored value is not a T.
    [[nodiscard]] std::shared_ptr<const T> get(const Key& key) const {
        auto v = m_box->get(key);
        return v ? cast(*v) : nullptr;
    }
    [[nodiscard]] std::vector<std::shared_ptr<const T>> values() const {
        std::vector<std::shared_ptr<const T>> out;
        for (const Value& v : m_box->values()) out.push_back(cast(v));
        return out;
    }
    Future<void> put(const Key& key, std::shared_ptr<const T> v) {
        return m_box->put(key, Value(std::shared_ptr<const Object>(std::move(v))));
    }
    Future<std::int64_t> add(std::shared_ptr<const T> v) {
        return m_box->add(Value(std::shared_ptr<const Object>(std::move(v))));
    }
    Future<void> putAt(std::size_t position, std::shared_ptr<const T> v) {
        return m_box->putAt(position, Value(std::shared_ptr<const Object>(std::move(v))));
    }
    Future<void> deleteKey(const Key& key) { return m_box->deleteKey(key); }
    Future<void> deleteAt(std::size_t position) { return m_box->deleteAt(position); }
    Future<void> close() { return m_box->close(); }
    [[nodiscard]] std::size_t length() const { return m_box->length(); }

private:
    static std::shared_ptr<const T> cast(const Value& v) {
        if (v.isNull()) return nullptr;
        auto record = v.kind() == Kind::Record ? v.template record<T>() : nullptr;
        if (!record) throw notSubtypeError(v.typeName(), T::staticTypeName);
        return record;
    }
    std::shared_ptr<BoxBase> m_box;
};

}  // namespace varn
