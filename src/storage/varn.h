// The box store: named boxes, each a persistent map held fully in memory and appended to
// one file of CRC-checked frames.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binary_writer.h"
#include "env.h"
#include "errors.h"
#include "frame.h"
#include "future.h"
#include "keystore.h"
#include "type_adapter.h"
#include "value.h"

namespace varn {

class VarnImpl;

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
    BoxBase(VarnImpl& store, std::string name, ValueType type, CompactionStrategy strategy,
            std::string directory);
    ~BoxBase();
    BoxBase(const BoxBase&) = delete;
    BoxBase& operator=(const BoxBase&) = delete;

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] const ValueType& valueType() const { return m_type; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool lazy() const { return false; }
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
            Iterator() = default;
            explicit Iterator(FrameIndex::Iterator it) : m_it(it) {}
            const Value& operator*() const { return m_it->value; }
            const Value* operator->() const { return &m_it->value; }
            Iterator& operator++() {
                ++m_it;
                return *this;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) {
                return a.m_it == b.m_it;
            }

        private:
            FrameIndex::Iterator m_it;
        };
        explicit ValueRange(const FrameIndex& list) : m_list(&list) {}
        [[nodiscard]] Iterator begin() const { return Iterator(m_list->begin()); }
        [[nodiscard]] Iterator end() const { return Iterator(); }

    private:
        const FrameIndex* m_list;
    };
    [[nodiscard]] ValueRange values() const;
    // A copy of every entry in key order; also works on a closed box.
    [[nodiscard]] std::vector<std::pair<Key, Value>> toMap() const;

    Future<void> put(const Key& key, Value value);
    Future<std::int64_t> add(Value value);
    Future<void> putAt(std::size_t position, Value value);
    Future<void> deleteKey(const Key& key);
    Future<void> deleteAt(std::size_t position);
    // Writes any number of frames as one change.
    Future<void> writeFrames(std::vector<Frame> frames);
    Future<void> compact();
    Future<void> close();

    // Read-only views for tools and tests.
    [[nodiscard]] const Keystore& keystore() const { return m_keystore; }
    [[nodiscard]] std::int64_t writeOffset() const { return m_writeOffset; }
    [[nodiscard]] const std::string& boxFilePath() const { return m_boxPath; }
    [[nodiscard]] bool compactionScheduled() const { return m_compactionScheduled; }
    void setCompactionStrategy(CompactionStrategy strategy) { m_strategy = std::move(strategy); }

private:
    friend class VarnImpl;
    struct Op;

    void checkOpen() const;
    // Opening: the file handles, the lock and the replay.
    void openFiles();
    void initialize();
    void closeFiles() noexcept;
    void schedule();
    void drain();
    void runWrites();
    void commitOldest();
    void cancelOldest();
    void afterWrite(Promise<void> promise);
    void runCompaction();
    // Appends bytes at the write offset; on failure cuts the file back (or marks the tail
    // for cutting) and returns the error.
    std::exception_ptr append(const std::uint8_t* data, std::size_t size);
    // Completes a result of the write path: reports a failure nobody waits for, and
    // contains a completion callback that throws, so that later writes still run.
    void settle(Promise<void>& promise, std::exception_ptr error);
    void settle(Promise<std::int64_t>& promise, std::int64_t key, std::exception_ptr error);

    VarnImpl& m_store;
    std::string m_name;
    ValueType m_type;
    CompactionStrategy m_strategy;
    Keystore m_keystore;
    bool m_open = true;

    // The file backend.
    std::string m_boxPath;
    std::string m_compactionPath;
    std::string m_lockPath;
    std::string m_directory;
    std::unique_ptr<File> m_readRaf;
    std::unique_ptr<File> m_writeRaf;
    std::unique_ptr<FileLock> m_lockRaf;
    std::int64_t m_writeOffset = 0;
    bool m_compactionScheduled = false;
    // A failed append could not be cut back: bytes of undone changes may lie past
    // writeOffset, and must go before anything is appended or the box is closed.
    bool m_tailDirty = false;

    // File tasks in issue order; a run of writes is appended with one system call.
    std::deque<Op> m_queue;
    bool m_drainPosted = false;
    BinaryWriter m_writer;
    // Frames not yet written carry a unique negative offset. When one is written after a
    // later change replaced it in memory, its file offset is kept here until that change
    // is confirmed or undone, so that undoing it restores a frame that knows its place.
    std::int64_t m_nextProvisional = -2;
    struct Written {
        std::int64_t offset;
        std::uint32_t length;
    };
    std::unordered_map<std::int64_t, Written> m_resolved;
    Future<void> m_closing;  // set by close(); completes once the files are closed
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
        if (!record)
            throw TypeError("type '" + v.typeName() + "' is not a subtype of type '" +
                            std::string(T::staticTypeName) + "'");
        return record;
    }
    std::shared_ptr<BoxBase> m_box;
};

// The process's box store.
class VarnImpl : public TypeRegistry {
public:
    using Console = std::function<void(const std::string&)>;

    explicit VarnImpl(Executor& executor, std::shared_ptr<Env> env = defaultEnv());
    ~VarnImpl() override;
    VarnImpl(const VarnImpl&) = delete;
    VarnImpl& operator=(const VarnImpl&) = delete;

    void init(std::string homeDirectory);
    [[nodiscard]] const std::optional<std::string>& homeDirectory() const { return m_home; }
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    [[nodiscard]] bool isBoxOpen(std::string_view name) const;
    Future<std::shared_ptr<BoxBase>> openBox(std::string_view name,
                                             ValueType type = ValueType::dynamic());
    [[nodiscard]] std::shared_ptr<BoxBase> box(std::string_view name,
                                               const ValueType& type = ValueType::dynamic()) const;
    template <class T>
    Future<Box<T>> openBox(std::string_view name) {
        Promise<Box<T>> promise;
        openBox(name, ValueType::of<T>()).then([promise](const auto& f) mutable {
            if (f.hasError())
                promise.setError(f.error());
            else
                promise.setValue(Box<T>(f.get()));
        });
        return promise.future();
    }
    template <class T>
    [[nodiscard]] Box<T> box(std::string_view name) const {
        return Box<T>(box(name, ValueType::of<T>()));
    }
    // Closes every open box; completes when all are closed.
    Future<void> close();

    // Diagnostic lines ("Recovering corrupted box." ...); standard output by default.
    void setConsole(Console console) { m_console = std::move(console); }
    void print(const std::string& line) const;

    // Called for every failed result of a box change that nobody observes (no then() was
    // attached when the failure became known), after it is logged on standard error.
    using FailureHandler =
        std::function<void(const std::string& boxName, std::exception_ptr error)>;
    void setUnobservedFailureHandler(FailureHandler handler);

    [[nodiscard]] const ResolvedAdapter* findAdapterForValue(const Object& record) const override;
    [[nodiscard]] const ResolvedAdapter* findAdapterForTag(int tag) const override;

    [[nodiscard]] Executor& executor() const { return m_executor; }
    [[nodiscard]] Env& env() const { return *m_env; }

private:
    friend class BoxBase;
    void registerResolved(std::shared_ptr<const TypeAdapter> adapter, int tag);
    void unregisterBox(const std::string& name);
    void forgetClosing(const BoxBase* box);
    void finishOpening(const std::string& name, const std::shared_ptr<BoxBase>& box,
                       std::exception_ptr error);
    void reportUnobserved(const std::string& boxName, const std::exception_ptr& error) const;
    void reportCallbackFailure(const std::string& boxName, const std::exception_ptr& error) const;

    Executor& m_executor;
    std::shared_ptr<Env> m_env;
    std::vector<ResolvedAdapter> m_adapters;  // registration order
    std::map<std::string, std::shared_ptr<BoxBase>> m_openBoxes;
    std::map<std::string, Future<void>> m_openingBoxes;
    // Boxes whose closing has begun and whose files are not closed yet: close() waits for
    // them too, and opening the same name again waits until their lock is released.
    std::vector<std::shared_ptr<BoxBase>> m_closingBoxes;
    std::optional<std::string> m_home;
    Console m_console;
    FailureHandler m_failureHandler;
};

// Box names are case-insensitive; files and maps use the lower-case form.
[[nodiscard]] std::string lowerBoxName(std::string_view name);

}  // namespace varn
