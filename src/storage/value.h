// Values that a box can hold: the kinds the box file encodes itself, plus records of
// application types that a registered TypeAdapter encodes.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace varn {

class Value;

// Base of every application record type stored through a TypeAdapter.
class Object {
public:
    virtual ~Object() = default;
    // The record type's name, used in error messages ("Cannot write, unknown type: ...").
    [[nodiscard]] virtual std::string typeName() const = 0;
    // Field-by-field equality; records of different dynamic types are never equal.
    [[nodiscard]] virtual bool equals(const Object& other) const = 0;
    // The record's fields by name, in their stored order, for tools that show box content.
    [[nodiscard]] virtual std::vector<std::pair<std::string, Value>> fields() const;
};

enum class Kind : std::uint8_t {
    Null,
    Int,
    Double,
    Bool,
    Text,
    Bytes,
    IntList,
    DoubleList,
    BoolList,
    TextList,
    List,
    Map,
    Record,
};

[[nodiscard]] const char* kindName(Kind kind);

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::vector<std::pair<Value, Value>>;  // insertion order is kept

namespace detail {
// Immutable, reference-counted payload behind a non-scalar Value. Kept small: a box holds
// every value in memory, so the per-entry overhead matters.
struct Heap {
    mutable std::atomic<std::uint32_t> refs{1};
    Kind kind;
    bool inArena = false;  // a text placed in a ValueArena block, not allocated by itself
    explicit Heap(Kind k) : kind(k) {}
    // Not virtual: destroy() picks the concrete type by kind, and a vtable pointer would add
    // 8 bytes to every text in memory (a 100-byte text would take 144 bytes of heap, not 128).
    ~Heap() = default;
};
struct TextHeap;  // text and byte buffers: inline bytes after the header
}  // namespace detail

// A value of one of the storable kinds. Copying shares the payload; payloads are immutable.
class Value {
public:
    Value() noexcept : m_kind(Kind::Null), m_int(0) {}
    Value(std::nullptr_t) noexcept : Value() {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I v)
    noexcept : m_kind(Kind::Int), m_int(static_cast<std::int64_t>(v)) {}
    Value(double v) noexcept : m_kind(Kind::Double), m_double(v) {}
    Value(bool v) noexcept : m_kind(Kind::Bool), m_bool(v) {}
    Value(std::string_view text);
    Value(const char* text) : Value(std::string_view(text)) {}
    Value(const std::string& text) : Value(std::string_view(text)) {}
    Value(ValueList list);
    Value(ValueMap map);
    Value(std::shared_ptr<const Object> record);

    static Value bytes(const void* data, std::size_t size);
    static Value bytes(const std::vector<std::uint8_t>& data) {
        return bytes(data.data(), data.size());
    }
    static Value intList(std::vector<std::int64_t> list);
    static Value doubleList(std::vector<double> list);
    static Value boolList(std::vector<bool> list);
    static Value textList(std::vector<std::string> list);

    // Inline: every move of an index entry moves a Value.
    Value(const Value& other) noexcept : m_kind(other.m_kind), m_int(other.m_int) {
        if (onHeap()) m_heap->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Value(Value&& other) noexcept : m_kind(other.m_kind), m_int(other.m_int) {
        other.m_kind = Kind::Null;
        other.m_int = 0;
    }
    Value& operator=(const Value& other) noexcept {
        if (this != &other) {
            if (other.onHeap()) other.m_heap->refs.fetch_add(1, std::memory_order_relaxed);
            release();
            m_kind = other.m_kind;
            m_int = other.m_int;
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            release();
            m_kind = other.m_kind;
            m_int = other.m_int;
            other.m_kind = Kind::Null;
            other.m_int = 0;
        }
        return *this;
    }
    ~Value() { release(); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] bool isNull() const noexcept { return m_kind == Kind::Null; }
    [[nodiscard]] bool isInt() const noexcept { return m_kind == Kind::Int; }
    [[nodiscard]] bool isText() const noexcept { return m_kind == Kind::Text; }

    // Accessors throw TypeError (errors.h) on a kind mismatch.
    [[nodiscard]] std::int64_t asInt() const;
    [[nodiscard]] double asDouble() const;
    [[nodiscard]] bool asBool() const;
    [[nodiscard]] std::string_view asText() const;
    [[nodiscard]] std::string_view asBytes() const;  // raw bytes
    [[nodiscard]] const std::vector<std::int64_t>& asIntList() const;
    [[nodiscard]] const std::vector<double>& asDoubleList() const;
    [[nodiscard]] const std::vector<bool>& asBoolList() const;
    [[nodiscard]] const std::vector<std::string>& asTextList() const;
    [[nodiscard]] const ValueList& asList() const;
    [[nodiscard]] const ValueMap& asMap() const;
    [[nodiscard]] const std::shared_ptr<const Object>& asRecord() const;

    // Any list kind, element by element as Values (typed lists are converted).
    [[nodiscard]] bool isAnyList() const noexcept;
    [[nodiscard]] std::size_t listSize() const;
    [[nodiscard]] Value listAt(std::size_t i) const;

    template <class T>
    [[nodiscard]] std::shared_ptr<const T> record() const {
        return std::dynamic_pointer_cast<const T>(asRecord());
    }

    // Asks the processor to start loading the payload: a walk over many values issues this
    // a few entries ahead, so that their scattered payloads load side by side.
    void prefetch() const noexcept {
#if defined(__GNUC__) || defined(__clang__)
        if (onHeap()) __builtin_prefetch(m_heap);
#endif
    }

    // Name of the value's type as shown in error messages.
    [[nodiscard]] std::string typeName() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    friend class ValueArena;
    explicit Value(detail::Heap* heap) noexcept : m_kind(heap->kind), m_heap(heap) {}
    [[nodiscard]] bool onHeap() const noexcept {
        return m_kind >= Kind::Text;
    }
    void release() noexcept {
        if (onHeap() && m_heap->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroyHeap(m_heap);
    }
    static void destroyHeap(detail::Heap* heap) noexcept;
    [[noreturn]] void kindError(Kind wanted) const;

    Kind m_kind;
    union {
        std::int64_t m_int;
        double m_double;
        bool m_bool;
        detail::Heap* m_heap;
    };
};

static_assert(sizeof(Value) == 16, "a Value is one tag and one word");

// Places texts and byte buffers one after the other in large blocks instead of one heap
// allocation each: a replay makes a value of every live frame at once. The values are
// ordinary Values; a block lives until the last value placed in it is gone, so values may
// outlive the arena and the box.
class ValueArena {
public:
    // Room for values whose footprints add up to `bytes`; more go to further blocks.
    explicit ValueArena(std::size_t bytes);
    ~ValueArena();
    ValueArena(const ValueArena&) = delete;
    ValueArena& operator=(const ValueArena&) = delete;

    // What one text or byte buffer of `size` bytes takes of the arena.
    [[nodiscard]] static std::size_t footprint(std::size_t size) noexcept {
        return (4 + 12 + size + 3) & ~std::size_t(3);
    }
    // A Text or Bytes value holding a copy of `size` bytes at `data`.
    [[nodiscard]] Value make(Kind kind, const void* data, std::size_t size);

private:
    void newBlock(std::size_t atLeast);
    void releaseBlock() noexcept;

    std::size_t m_wanted;
    unsigned char* m_block = nullptr;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
    std::int64_t m_placed = 0;
};

}  // namespace varn
