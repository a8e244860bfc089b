// The ordered index of one box's live frames: an order-statistic B+-tree. Leaves hold the
// frames themselves, in key order, a few dozen to a node, so that a lookup touches a handful
// of cache lines instead of one allocation per entry; inner nodes keep how many entries
// each child holds, so that the n-th entry and a key's position take O(log n) as well.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "storage/frame.h"
#include "storage/internal/page_array.h"

namespace varn {

class FrameIndex {
public:
    static constexpr int kLeafCapacity = 32;
    static constexpr int kInnerCapacity = 64;

    struct Node {
        explicit Node(bool isLeaf) : leaf(isLeaf) {}
        int count = 0;
        bool leaf;
    };
    struct Slab;
    struct Leaf : Node {
        Leaf() : Node(true) {}
        Leaf* prev = nullptr;
        Leaf* next = nullptr;
        Slab* slab = nullptr;  // the block it was made in, or nullptr: allocated by itself
        Frame frames[kLeafCapacity];
    };
    // Leaves made together in one page block (env.h) by a replay; the block goes back when
    // its last leaf is freed.
    struct Slab {
        std::size_t bytes;
        std::size_t capacity;  // leaves
        std::size_t made = 0;
        std::size_t refs = 1;  // leaves alive, plus one while leaves are still made from it
        [[nodiscard]] Leaf* leaf(std::size_t i) noexcept;
    };
    static void freeLeaf(Leaf* leaf) noexcept;
    static void releaseSlab(Slab* slab) noexcept;
    // keys[i] (i >= 1) is not above any key under children[i] and above every key under
    // children[i - 1]; keys[0] is unused.
    struct Inner : Node {
        Inner() : Node(false) {}
        Node* children[kInnerCapacity];
        std::uint32_t counts[kInnerCapacity];  // entries under each child
        Key keys[kInnerCapacity];
    };

    // Frames gathered in any order, in leaf-sized blocks that become the index's leaves
    // when adopted, so that a replay holds each frame in one place only.
    class Staging {
    public:
        Staging() = default;
        ~Staging();
        Staging(const Staging&) = delete;
        Staging& operator=(const Staging&) = delete;
        [[nodiscard]] std::size_t size() const noexcept { return m_size; }
        Frame& operator[](std::size_t i) noexcept {
            return m_leaves[i / kLeafCapacity]->frames[i % kLeafCapacity];
        }
        void push(Frame&& frame);
        // Room for `frames` frames, their leaves made in one block when that is large.
        void reserve(std::size_t frames);

    private:
        friend class FrameIndex;
        std::vector<Leaf*> m_leaves;
        std::size_t m_size = 0;
        Slab* m_slab = nullptr;
    };

    FrameIndex() = default;
    ~FrameIndex();
    FrameIndex(const FrameIndex&) = delete;
    FrameIndex& operator=(const FrameIndex&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return m_count; }
    // Levels from the root to the leaves (0 when empty).
    [[nodiscard]] int height() const noexcept;

    // The live frame under `key`, or nullptr. Valid until the next insert or removal.
    [[nodiscard]] Frame* get(const Key& key) const noexcept;
    // The same, looking first in the leaf of the last insert: a write confirms the frame it
    // has just inserted.
    [[nodiscard]] Frame* getNearLastInsert(const Key& key) const noexcept;
    // Where the last insert left its key: the leaf, while no leaf has been freed since.
    struct Place {
        const Leaf* leaf = nullptr;
        std::uint64_t freedLeaves = 0;
    };
    [[nodiscard]] Place lastInsertPlace() const noexcept { return {m_hint, m_freedLeaves}; }
    // The same as get, looking first in the leaf of `place` and the one after it (where a
    // split moves keys): a change's write confirms the frames it inserted a while ago.
    [[nodiscard]] Frame* getNear(const Key& key, Place place) const noexcept;
    // The frame at `position` of the key order; RangeError outside 0..size-1.
    [[nodiscard]] Frame& at(std::size_t position) const;
    // Inserts or replaces; returns the replaced frame.
    std::optional<Frame> insert(Frame frame);
    // Removes `key`; returns the removed frame.
    std::optional<Frame> remove(const Key& key);
    void clear() noexcept;
    // Replaces the whole content by `count` frames that `next` hands out in strictly
    // increasing key order, building full nodes bottom-up (replay uses it).
    void assignSorted(std::size_t count, const std::function<Frame()>& next);
    // Replaces the whole content by the staged frames at `order` (distinct positions, in
    // strictly increasing key order), moved in place; the other staged frames are dropped.
    void adopt(Staging& staging, PageArray<std::uint32_t>& order);

#ifdef VARN_CHECK_INVARIANTS
    // Aborts, naming the broken rule, unless the tree keeps its rules: keys strictly rising
    // through each leaf, the leaf chain and the separators; each inner node's counts equal
    // the entries under each child; no node over capacity, an inner root with two children
    // or more, every leaf at one depth; slots past a leaf's count hold empty frames; the leaf
    // links run both ways from the first leaf to the last. Runs after every change then.
    void checkInvariants() const;
#endif

    // Walks the frames in key order. An iterator stays valid when entries are inserted or
    // removed meanwhile, the one it stands on included: it then goes on with the first key
    // after the one it stood on.
    class Iterator {
    public:
        using value_type = Frame;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const Iterator& other);
        Iterator& operator=(const Iterator& other);
        ~Iterator();
        Frame& operator*() const;
        Frame* operator->() const { return &**this; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b);

    private:
        friend class FrameIndex;
        Iterator(const FrameIndex* index, Leaf* leaf, int slot);
        void attach(Leaf* leaf, int slot) const;
        void link() const;
        void unlink() const;
        void resolve() const;

        const FrameIndex* m_index = nullptr;
        mutable Leaf* m_leaf = nullptr;  // nullptr: at the end, or detached
        mutable int m_slot = 0;
        mutable bool m_detached = false;  // the index changed: m_key is where it stood
        mutable bool m_linked = false;    // in the index's list of attached iterators
        mutable Key m_key;
        mutable const Iterator* m_prevLinked = nullptr;
        mutable const Iterator* m_nextLinked = nullptr;
    };

    [[nodiscard]] Iterator begin() const;
    [[nodiscard]] Iterator end() const {
        return Iterator();
    }

    // Calls `visit` with every frame in key order, leaf by leaf: for a pass that must not
    // change the index and reads no values (a compaction's list of places), without the
    // iterator's bookkeeping and the values it loads ahead.
    template <class Visit>
    void forEachFrame(Visit&& visit) {
        for (Leaf* leaf = m_first; leaf; leaf = leaf->next) {
            // Leaves lie anywhere in the heap, so a walk waits at the start of each: the
            // places of the next one, and where the one after it begins, are loaded while
            // this one is visited.
            if (const Leaf* next = leaf->next) {
                __builtin_prefetch(next->next);
                for (int i = 0; i < next->count; ++i) __builtin_prefetch(&next->frames[i].offset);
            }
            for (int i = 0; i < leaf->count; ++i) visit(leaf->frames[i]);
        }
    }

    // Calls `visit(frames, count)` with the frames of each leaf in key order; `visit` must not
    // change the index.
    template <class Visit>
    void forEachLeaf(Visit&& visit) const {
        for (const Leaf* leaf = m_first; leaf; leaf = leaf->next) visit(leaf->frames, leaf->count);
    }

private:
    struct Step {
        Inner* node;
        int slot;
    };
    static constexpr int kMaxDepth = 16;

    // A node that a split made, and the least key under it.
    struct Split {
        Node* node = nullptr;
        Key key;
    };
    static constexpr std::size_t kSlabHeader = 64;

    // Before entries move: every attached iterator remembers its key instead.
    void detachIterators() const noexcept;
    // Finds the leaf for `key`, recording the path to it.
    Leaf* descend(const Key& key, Step* path, int& depth) const noexcept;
    static std::size_t countOf(const Node* node) noexcept;

    // The steps of insert.
    bool appendToLastLeaf(Frame& frame);
    Split splitLeaf(Leaf* leaf, int slot, Frame&& frame);
    void propagateInsert(const Step* path, int depth, Split split);
    static Split insertIntoInner(Inner* parent, int slot, Split child, bool onRightEdge);
    void growRoot(Split split);

    // The steps of remove: a node left short (`slot` of `parent`) is merged with a
    // neighbour, or borrows from one when both together would not fit in one node.
    void rebalance(Inner* parent, int slot);
    void mergeLeaves(Leaf* left, Leaf* right);
    static void mergeInners(Inner* left, Inner* right, const Key& separator);
    static void borrowLeaves(Leaf* left, Leaf* right, Key& separator);
    static void borrowInners(Inner* left, Inner* right, Key& separator);
    void shrinkRoot() noexcept;

    void checkAfterChange() const {
#ifdef VARN_CHECK_INVARIANTS
        // A walk costs the whole tree: past a few thousand entries it comes after one change
        // in size/256, so that a test of many changes stays linear.
        constexpr std::size_t kAlwaysWalked = 2048;
        if (m_count > kAlwaysWalked && ++m_changesUnchecked < m_count / 256) return;
        m_changesUnchecked = 0;
        checkInvariants();
#endif
    }
    // The first entry with a key not below (or, `strictly`, above) `key`.
    void seek(const Key& key, bool strictly, Leaf*& leaf, int& slot) const noexcept;
    static void destroy(Node* node) noexcept;
    // Links the leaves (each with its count set) and builds the inner levels above them.
    void buildAbove(std::vector<Leaf*>& leaves, std::size_t count);

    Node* m_root = nullptr;
    Leaf* m_hint = nullptr;           // the leaf of the last insert; nullptr once leaves are freed
    std::uint64_t m_freedLeaves = 0;  // leaves of the index freed so far (a Place's check)
    Leaf* m_first = nullptr;
    Leaf* m_last = nullptr;
    std::size_t m_count = 0;
    mutable const Iterator* m_iterators = nullptr;  // attached iterators
    mutable std::size_t m_changesUnchecked = 0;     // see checkAfterChange
};

}  // namespace varn
