#include "storage/value.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "storage/env.h"
#include "storage/errors.h"

namespace varn {

namespace detail {

// Texts and byte buffers keep their bytes right after this header, in one allocation.
struct TextHeap : Heap {
    std::uint32_t size;
    explicit TextHeap(Kind k, std::uint32_t n) : Heap(k), size(n) {}
    [[nodiscard]] const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    [[nodiscard]] char* data() { return reinterpret_cast<char*>(this + 1); }
};

template <class T>
struct BoxedHeap : Heap {
    T value;
    BoxedHeap(Kind k, T v) : Heap(k), value(std::move(v)) {}
};

using IntListHeap = BoxedHeap<std::vector<std::int64_t>>;
using DoubleListHeap = BoxedHeap<std::vector<double>>;
using BoolListHeap = BoxedHeap<std::vector<bool>>;
using TextListHeap = BoxedHeap<std::vector<std::string>>;
using ListHeap = BoxedHeap<ValueList>;
using MapHeap = BoxedHeap<ValueMap>;
using RecordHeap = BoxedHeap<std::shared_ptr<const Object>>;

static TextHeap* makeText(Kind kind, const void* data, std::size_t size) {
    if (size > UINT32_MAX) throw RangeError("Text or byte buffer too large.");
    void* mem = ::operator new(sizeof(TextHeap) + size);
    auto* heap = new (mem) TextHeap(kind, static_cast<std::uint32_t>(size));
    if (size) std::memcpy(heap->data(), data, size);
    return heap;
}

// A block of a ValueArena: this header, then the values, each as the distance from the
// block's start (u32) followed by its TextHeap and bytes.
struct ArenaBlock {
    // Values alive in the block; the arena filling it adds kFilling until it moves on.
    std::atomic<std::int64_t> refs{kFilling};
    std::size_t bytes;
    static constexpr std::int64_t kFilling = std::int64_t{1} << 62;
    explicit ArenaBlock(std::size_t n) : bytes(n) {}
};
constexpr std::size_t kArenaHeader = 16;
static_assert(sizeof(ArenaBlock) <= kArenaHeader);
// Blocks stay below 4 GiB, so that the distance of a value from its block fits a u32.
constexpr std::size_t kMaxArenaBlock = std::size_t(1) << 30;

static void freeArenaBlock(ArenaBlock* block) noexcept {
    const std::size_t bytes = block->bytes;
    block->~ArenaBlock();
    freePages(block, bytes);
}

static void releaseArenaText(TextHeap* t) noexcept {
    std::uint32_t distance;
    std::memcpy(&distance, reinterpret_cast<unsigned char*>(t) - 4, 4);
    auto* block = reinterpret_cast<ArenaBlock*>(reinterpret_cast<unsigned char*>(t) - 4 - distance);
    t->~TextHeap();
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) freeArenaBlock(block);
}

static void destroy(Heap* heap) noexcept {
    switch (heap->kind) {
        case Kind::Text:
        case Kind::Bytes: {
            auto* t = static_cast<TextHeap*>(heap);
            if (t->inArena) {
                releaseArenaText(t);
                return;
            }
            t->~TextHeap();
            ::operator delete(t);
            return;
        }
        case Kind::IntList:
            delete static_cast<IntListHeap*>(heap);
            return;
        case Kind::DoubleList:
            delete static_cast<DoubleListHeap*>(heap);
            return;
        case Kind::BoolList:
            delete static_cast<BoolListHeap*>(heap);
            return;
        case Kind::TextList:
            delete static_cast<TextListHeap*>(heap);
            return;
        case Kind::List:
            delete static_cast<ListHeap*>(heap);
            return;
        case Kind::Map:
            delete static_cast<MapHeap*>(heap);
            return;
        case Kind::Record:
            delete static_cast<RecordHeap*>(heap);
            return;
        default:
            return;
    }
}

}  // namespace detail

using namespace detail;

std::vector<std::pair<std::string, Value>> Object::fields() const {
    return {};
}

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "Null";
        case Kind::Int:
            return "int";
        case Kind::Double:
            return "double";
        case Kind::Bool:
            return "bool";
        case Kind::Text:
            return "String";
        case Kind::Bytes:
            return "Uint8List";
        case Kind::IntList:
            return "List<int>";
        case Kind::DoubleList:
            return "List<double>";
        case Kind::BoolList:
            return "List<bool>";
        case Kind::TextList:
            return "List<String>";
        case Kind::List:
            return "List<dynamic>";
        case Kind::Map:
            return "Map<dynamic, dynamic>";
        case Kind::Record:
            return "Record";
    }
    return "?";
}

Value::Value(std::string_view text) : Value(makeText(Kind::Text, text.data(), text.size())) {}
Value::Value(ValueList list) : Value(new ListHeap(Kind::List, std::move(list))) {}
Value::Value(ValueMap map) : Value(new MapHeap(Kind::Map, std::move(map))) {}
Value::Value(std::shared_ptr<const Object> record)
    : Value(new RecordHeap(Kind::Record, std::move(record))) {
    if (!static_cast<RecordHeap*>(m_heap)->value) {
        release();
        m_kind = Kind::Null;
        m_int = 0;
    }
}

Value Value::bytes(const void* data, std::size_t size) {
    return Value(makeText(Kind::Bytes, data, size));
}
Value Value::intList(std::vector<std::int64_t> list) {
    return Value(new IntListHeap(Kind::IntList, std::move(list)));
}
Value Value::doubleList(std::vector<double> list) {
    return Value(new DoubleListHeap(Kind::DoubleList, std::move(list)));
}
Value Value::boolList(std::vector<bool> list) {
    return Value(new BoolListHeap(Kind::BoolList, std::move(list)));
}
Value Value::textList(std::vector<std::string> list) {
    return Value(new TextListHeap(Kind::TextList, std::move(list)));
}

// ---- ValueArena

ValueArena::ValueArena(std::size_t bytes) : m_wanted(bytes) {}

ValueArena::~ValueArena() {
    releaseBlock();
}

void ValueArena::releaseBlock() noexcept {
    if (!m_block) return;
    auto* block = reinterpret_cast<ArenaBlock*>(m_block);
    const std::int64_t change = m_placed - ArenaBlock::kFilling;
    if (block->refs.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        freeArenaBlock(block);
    m_block = nullptr;
    m_used = m_capacity = 0;
    m_placed = 0;
}

void ValueArena::newBlock(std::size_t atLeast) {
    releaseBlock();
    const std::size_t bytes = kArenaHeader + std::min(kMaxArenaBlock, std::max(atLeast, m_wanted));
    m_block = static_cast<unsigned char*>(allocatePages(bytes));
    new (m_block) ArenaBlock(bytes);
    m_used = kArenaHeader;
    m_capacity = bytes;
}

Value ValueArena::make(Kind kind, const void* data, std::size_t size) {
    const std::size_t need = footprint(size);
    if (need > kMaxArenaBlock) return Value(makeText(kind, data, size));
    if (m_capacity - m_used < need) newBlock(need);
    unsigned char* at = m_block + m_used;
    const auto distance = static_cast<std::uint32_t>(m_used);
    std::memcpy(at, &distance, 4);
    auto* heap = new (at + 4) TextHeap(kind, static_cast<std::uint32_t>(size));
    heap->inArena = true;
    if (size) std::memcpy(heap->data(), data, size);
    m_used += need;
    m_wanted = m_wanted > need ? m_wanted - need : 0;
    ++m_placed;
    return Value(static_cast<Heap*>(heap));
}

void Value::destroyHeap(detail::Heap* heap) noexcept {
    destroy(heap);
}

void Value::kindError(Kind wanted) const {
    throw notSubtypeError(typeName(), kindName(wanted));
}

std::int64_t Value::asInt() const {
    if (m_kind != Kind::Int) kindError(Kind::Int);
    return m_int;
}
double Value::asDouble() const {
    if (m_kind != Kind::Double) kindError(Kind::Double);
    return m_double;
}
bool Value::asBool() const {
    if (m_kind != Kind::Bool) kindError(Kind::Bool);
    return m_bool;
}
std::string_view Value::asText() const {
    if (m_kind != Kind::Text) kindError(Kind::Text);
    auto* t = static_cast<const TextHeap*>(m_heap);
    return {t->data(), t->size};
}
std::string_view Value::asBytes() const {
    if (m_kind != Kind::Bytes) kindError(Kind::Bytes);
    auto* t = static_cast<const TextHeap*>(m_heap);
    return {t->data(), t->size};
}
const std::vector<std::int64_t>& Value::asIntList() const {
    if (m_kind != Kind::IntList) kindError(Kind::IntList);
    return static_cast<const IntListHeap*>(m_heap)->value;
}
const std::vector<double>& Value::asDoubleList() const {
    if (m_kind != Kind::DoubleList) kindError(Kind::DoubleList);
    return static_cast<const DoubleListHeap*>(m_heap)->value;
}
const std::vector<bool>& Value::asBoolList() const {
    if (m_kind != Kind::BoolList) kindError(Kind::BoolList);
    return static_cast<const BoolListHeap*>(m_heap)->value;
}
const std::vector<std::string>& Value::asTextList() const {
    if (m_kind != Kind::TextList) kindError(Kind::TextList);
    return static_cast<const TextListHeap*>(m_heap)->value;
}
const ValueList& Value::asList() const {
    if (m_kind != Kind::List) kindError(Kind::List);
    return static_cast<const ListHeap*>(m_heap)->value;
}
const ValueMap& Value::asMap() const {
    if (m_kind != Kind::Map) kindError(Kind::Map);
    return static_cast<const MapHeap*>(m_heap)->value;
}
const std::shared_ptr<const Object>& Value::asRecord() const {
    if (m_kind != Kind::Record) kindError(Kind::Record);
    return static_cast<const RecordHeap*>(m_heap)->value;
}

bool Value::isAnyList() const noexcept {
    switch (m_kind) {
        case Kind::IntList:
        case Kind::DoubleList:
        case Kind::BoolList:
        case Kind::TextList:
        case Kind::List:
            return true;
        default:
            return false;
    }
}

std::size_t Value::listSize() const {
    switch (m_kind) {
        case Kind::IntList:
            return asIntList().size();
        case Kind::DoubleList:
            return asDoubleList().size();
        case Kind::BoolList:
            return asBoolList().size();
        case Kind::TextList:
            return asTextList().size();
        case Kind::List:
            return asList().size();
        default:
            kindError(Kind::List);
    }
}

Value Value::listAt(std::size_t i) const {
    if (i >= listSize())
        throw RangeError("RangeError (index): Invalid value: " + std::to_string(i));
    switch (m_kind) {
        case Kind::IntList:
            return Value(asIntList()[i]);
        case Kind::DoubleList:
            return Value(asDoubleList()[i]);
        case Kind::BoolList:
            return Value(static_cast<bool>(asBoolList()[i]));
        case Kind::TextList:
            return Value(asTextList()[i]);
        default:
            return asList()[i];
    }
}

std::string Value::typeName() const {
    if (m_kind == Kind::Record) return asRecord()->typeName();
    return kindName(m_kind);
}

bool operator==(const Value& a, const Value& b) {
    if (a.m_kind != b.m_kind) return false;
    switch (a.m_kind) {
        case Kind::Null:
            return true;
        case Kind::Int:
            return a.m_int == b.m_int;
        // Bitwise-equal NaNs count as equal so that a stored NaN reads back "equal".
        case Kind::Double:
            return a.m_double == b.m_double ||
                   std::memcmp(&a.m_double, &b.m_double, sizeof(double)) == 0;
        case Kind::Bool:
            return a.m_bool == b.m_bool;
        case Kind::Text:
            return a.asText() == b.asText();
        case Kind::Bytes:
            return a.asBytes() == b.asBytes();
        case Kind::IntList:
            return a.asIntList() == b.asIntList();
        case Kind::DoubleList: {
            const auto& x = a.asDoubleList();
            const auto& y = b.asDoubleList();
            return x.size() == y.size() &&
                   (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
        }
        case Kind::BoolList:
            return a.asBoolList() == b.asBoolList();
        case Kind::TextList:
            return a.asTextList() == b.asTextList();
        case Kind::List:
            return a.asList() == b.asList();
        case Kind::Map:
            return a.asMap() == b.asMap();
        case Kind::Record: {
            const auto& x = a.asRecord();
            const auto& y = b.asRecord();
            return x == y || x->equals(*y);
        }
    }
    return false;
}

}  // namespace varn
