/*
 * Keeps frames sorted by key in linked leaves, under inner nodes that store separator keys and a
 * frame count per child. Searches go down from m_root; insert and remove also record that path and
 * walk it back up to correct counts, split full nodes and rebalance thin ones. Bulk loads clear
 * the tree, fill leaves and hand them to buildAbove. Code that moves frames must call
 * detachIterators first, so that each attached iterator saves its key and seeks again later. Code
 * that frees leaves of the tree must also update m_hint and m_freedLeaves, which let lookups near
 * recent inserts skip the descent.
 */
#include "storage/frame_index.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "storage/env.h"
#include "storage/errors.h"

namespace varn {

// A node below this share of its capacity is merged with, or refilled from, a neighbour, so
// that deletions cannot leave the tree full of nearly empty nodes.
namespace {
constexpr int kLeafMinimum = FrameIndex::kLeafCapacity / 4;
constexpr int kInnerMinimum = FrameIndex::kInnerCapacity / 4;
// How many entries ahead an iterator asks for the values it is coming to.
constexpr int kPrefetchAhead = 8;
}  // namespace

namespace {

std::size_t countOf(const FrameIndex::Node* node);

// Binary search for the first slot whose key is not below `key`. The result equals leaf->count
// when every key is below it, so callers must look at `found` before reading the slot.
int leafLowerBound(const FrameIndex::Leaf* leaf, const Key& key, bool& found) noexcept {
    int lo = 0, hi = leaf->count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Key::compareKeys(leaf->frames[mid].key, key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = lo < leaf->count && leaf->frames[lo].key == key;
    return lo;
}

// Picks the child whose key range holds `key`. An equal separator sends the search right, because
// a separator may be the first key of its child: with keys[1] = 10 and keys[2] = 20, key 10 gives
// child 1 and key 9 gives child 0.
int childFor(const FrameIndex::Inner* inner, const Key& key) noexcept {
    int lo = 1, hi = inner->count;  // first i >= 1 with keys[i] > key
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Key::compareKeys(inner->keys[mid], key) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

}  // namespace

FrameIndex::~FrameIndex() {
    clear();
}

// Following the first child is enough, since all leaves lie at the same depth: the tree gains a
// level by a new root and loses one by dropping the root.
int FrameIndex::height() const noexcept {
    int h = 0;
    for (const Node* n = m_root; n;
         n = n->leaf ? nullptr : static_cast<const Inner*>(n)->children[0])
        ++h;
    return h;
}

namespace {
constexpr std::size_t kSlabHeader = 64;
}  // namespace

// Leaf i starts kSlabHeader bytes plus i leaves into the block that the Slab itself heads. This is
// raw storage until push constructs a leaf there.
FrameIndex::Leaf* FrameIndex::Slab::leaf(std::size_t i) noexcept {
    return reinterpret_cast<Leaf*>(reinterpret_cast<unsigned char*>(this) + kSlabHeader) + i;
}

void FrameIndex::releaseSlab(Slab* slab) noexcept {
    if (--slab->refs > 0) return;
    // The size is read first because the Slab lies inside the block that is about to be released.
    const std::size_t bytes = slab->bytes;
    slab->~Slab();
    freePages(slab, bytes);
}

void FrameIndex::freeLeaf(Leaf* leaf) noexcept {
    // The slab pointer is taken out before the destructor ends the leaf that stores it. A leaf
    // made in a slab must not reach delete, as it has no allocation of its own.
    if (Slab* slab = leaf->slab) {
        leaf->~Leaf();
        releaseSlab(slab);
    } else {
        delete leaf;
    }
}

void FrameIndex::destroy(Node* node) noexcept {
    if (!node) return;
    if (node->leaf) {
        freeLeaf(static_cast<Leaf*>(node));
        return;
    }
    auto* inner = static_cast<Inner*>(node);
    for (int i = 0; i < inner->count; ++i) destroy(inner->children[i]);
    delete inner;
}

void FrameIndex::clear() noexcept {
    // Has to come before destroy, since each attached iterator copies its key out of a leaf that
    // is about to go.
    detachIterators();
    m_hint = nullptr;
    // One step is enough however many leaves go: a Place is compared for equality, so any change
    // makes the earlier ones stale.
    ++m_freedLeaves;
    destroy(m_root);
    m_root = nullptr;
    m_first = m_last = nullptr;
    m_count = 0;
}

// Walks to the leaf where `key` is or would be inserted; the tree must have a root. `depth`
// becomes the number of inner nodes passed, and path[depth - 1], if a path is wanted, is the
// leaf's parent with the child slot taken.
FrameIndex::Leaf* FrameIndex::descend(const Key& key, Step* path, int& depth) const noexcept {
    depth = 0;
    Node* n = m_root;
    while (!n->leaf) {
        auto* inner = static_cast<Inner*>(n);
        const int slot = childFor(inner, key);
        if (path) path[depth] = {inner, slot};
        ++depth;
        n = inner->children[slot];
    }
    return static_cast<Leaf*>(n);
}

Frame* FrameIndex::get(const Key& key) const noexcept {
    if (!m_root) return nullptr;
    int depth;
    Leaf* leaf = descend(key, nullptr, depth);
    bool found;
    const int slot = leafLowerBound(leaf, key, found);
    return found ? &leaf->frames[slot] : nullptr;
}

// Answers from the hinted leaf, a miss included, when the key falls within its first and last
// keys. Otherwise it searches from the root, so a missing or unsuitable hint costs time but does
// not change the result.
Frame* FrameIndex::getNearLastInsert(const Key& key) const noexcept {
    // A key between the first and the last of a leaf in the tree can only be in that leaf.
    if (const Leaf* h = m_hint; h && h->count > 0 && Key::compareKeys(h->frames[0].key, key) <= 0 &&
                                Key::compareKeys(key, h->frames[h->count - 1].key) <= 0) {
        bool found;
        const int slot = leafLowerBound(h, key, found);
        return found ? const_cast<Frame*>(&h->frames[slot]) : nullptr;
    }
    return get(key);
}

Frame* FrameIndex::getNear(const Key& key, Place place) const noexcept {
    // A key between the first and the last of a leaf in the tree can only be in that leaf.
    const Leaf* h = place.freedLeaves == m_freedLeaves ? place.leaf : nullptr;
    // A Place taken before a leaf was freed gives nullptr here and falls through to get, so its
    // pointer is not followed. The walk stops after two leaves, or as soon as the key lies below
    // the current one.
    for (int step = 0; h && step < 2; ++step, h = h->next) {
        if (h->count == 0 || Key::compareKeys(key, h->frames[0].key) < 0) break;
        if (Key::compareKeys(key, h->frames[h->count - 1].key) <= 0) {
            bool found;
            const int slot = leafLowerBound(h, key, found);
            return found ? const_cast<Frame*>(&h->frames[slot]) : nullptr;
        }
    }
    return get(key);
}

Frame& FrameIndex::at(std::size_t position) const {
    if (position >= m_count)
        throw RangeError("RangeError (index): Index out of range: index should be less than " +
                         std::to_string(m_count) + ": " + std::to_string(position));
    // Each level subtracts the counts of the children it skips, leaving a position relative to the
    // child entered. With counts 10, 20, 5 and position 25, child 0 is skipped, 15 remains, and
    // child 1 is entered with 15. The check above guarantees that some child covers the position.
    Node* n = m_root;
    while (!n->leaf) {
        auto* inner = static_cast<Inner*>(n);
        int i = 0;
        while (position >= inner->counts[i]) position -= inner->counts[i++];
        n = inner->children[i];
    }
    return static_cast<Leaf*>(n)->frames[position];
}

namespace {

// Adds up the node's own counts without descending further, so the counts of an inner node must be
// right before its parent asks for them.
std::size_t countOf(const FrameIndex::Node* node) {
    if (node->leaf) return static_cast<std::size_t>(node->count);
    const auto* inner = static_cast<const FrameIndex::Inner*>(node);
    std::size_t sum = 0;
    for (int i = 0; i < inner->count; ++i) sum += inner->counts[i];
    return sum;
}

// Frames move within a leaf as bytes: a Key and a Value each hold at most a pointer to a
// reference-counted block, which does not depend on where that pointer lies, and the slots
// past a leaf's count hold empty frames that own nothing. Moving them one by one (each move
// emptying its source) was most of the cost of an insert.
void insertFrame(FrameIndex::Leaf* leaf, int slot, Frame&& frame) {
    Frame* frames = leaf->frames;
    // The empty frame at `count` is overwritten; the one at `slot` becomes a stale copy of
    // its right neighbour, constructed over without being destroyed.
    std::memmove(static_cast<void*>(frames + slot + 1), static_cast<const void*>(frames + slot),
                 static_cast<std::size_t>(leaf->count - slot) * sizeof(Frame));
    // Construction in place is required here: an assignment would first release what the stale
    // copy refers to, which now belongs to the frame one slot to the right.
    new (frames + slot) Frame(std::move(frame));
    ++leaf->count;
}

// Removes the frame at `slot`, which owns nothing any more (it was moved out).
void closeGap(FrameIndex::Leaf* leaf, int slot) {
    Frame* frames = leaf->frames;
    std::memmove(static_cast<void*>(frames + slot), static_cast<const void*>(frames + slot + 1),
                 static_cast<std::size_t>(leaf->count - slot - 1) * sizeof(Frame));
    --leaf->count;
    new (frames + leaf->count) Frame();  // over a stale copy of its left neighbour
}

// Shifts the children from `slot` on one place right; the node must have room. Callers pass a slot
// of at least 1, so the unused keys[0] never becomes a separator.
void insertChild(FrameIndex::Inner* inner, int slot, FrameIndex::Node* child, Key&& key,
                 std::uint32_t count) {
    for (int i = inner->count; i > slot; --i) {
        inner->children[i] = inner->children[i - 1];
        inner->counts[i] = inner->counts[i - 1];
        inner->keys[i] = std::move(inner->keys[i - 1]);
    }
    inner->children[slot] = child;
    inner->counts[slot] = count;
    inner->keys[slot] = std::move(key);
    ++inner->count;
}

// Drops the entry without freeing the child, which the caller has already done.
void eraseChild(FrameIndex::Inner* inner, int slot) {
    for (int i = slot; i + 1 < inner->count; ++i) {
        inner->children[i] = inner->children[i + 1];
        inner->counts[i] = inner->counts[i + 1];
        inner->keys[i] = std::move(inner->keys[i + 1]);
    }
    --inner->count;
    // Clears the leftover last key, so that the unused slot does not hold on to a block of its
    // own.
    inner->keys[inner->count] = Key();
}

}  // namespace

// Has three outcomes: an append to the last leaf, a replacement in place, or an insertion that may
// split nodes up to the root. Only a replacement returns a frame and leaves m_count and the
// attached iterators as they were.
std::optional<Frame> FrameIndex::insert(Frame frame) {
    if (!m_root) {
        m_first = m_last = new Leaf();
        m_root = m_first;
    }
    // A key past the last one with room in the last leaf (a sequential fill): appended there,
    // the counts along the right edge raised, no search.
    if (m_last->count > 0 && m_last->count < kLeafCapacity &&
        Key::compareKeys(m_last->frames[m_last->count - 1].key, frame.key) < 0) {
        detachIterators();
        m_last->frames[m_last->count++] = std::move(frame);
        ++m_count;
        // The new frame lies under the last child at every level, so those counts are the ones to
        // raise. A root that is itself a leaf has none.
        for (Node* n = m_root; !n->leaf;) {
            auto* inner = static_cast<Inner*>(n);
            ++inner->counts[inner->count - 1];
            n = inner->children[inner->count - 1];
        }
        m_hint = m_last;
        return std::nullopt;
    }
    Step path[kMaxDepth];
    int depth;
    Leaf* leaf = descend(frame.key, path, depth);
    bool found;
    int slot = leafLowerBound(leaf, frame.key, found);
    // After a split the hint still names the left leaf, even if the frame went to the new right
    // one; getNear finds it there because it also tries the following leaf.
    m_hint = leaf;
    if (found) {
        // The key stays in its slot, so no frame moves to another place and no count changes.
        std::optional<Frame> old(std::move(leaf->frames[slot]));
        leaf->frames[slot] = std::move(frame);
        return old;
    }
    detachIterators();

    Node* split = nullptr;
    Key splitKey;
    if (leaf->count < kLeafCapacity) {
        insertFrame(leaf, slot, std::move(frame));
    } else {
        auto* right = new Leaf();
        // Appending past the last key (a sequential fill) leaves the full leaf full.
        const int keep = slot == kLeafCapacity && !leaf->next ? kLeafCapacity : kLeafCapacity / 2;
        // With keep at 32 nothing moves and the new leaf starts empty; with keep at 16 each leaf
        // gets half. Frames moved out leave empty slots, which insertFrame relies on.
        for (int i = keep; i < kLeafCapacity; ++i)
            right->frames[i - keep] = std::move(leaf->frames[i]);
        right->count = kLeafCapacity - keep;
        leaf->count = keep;
        right->next = leaf->next;
        right->prev = leaf;
        if (leaf->next)
            leaf->next->prev = right;
        else
            m_last = right;
        leaf->next = right;
        // A slot equal to keep goes to the end of the left half: slot 16 gives 17 frames left and
        // 16 right. The second condition catches keep at 32, where the left leaf has no room and
        // the frame must open the right one.
        if (slot <= keep && keep < kLeafCapacity)
            insertFrame(leaf, slot, std::move(frame));
        else
            insertFrame(right, slot - keep, std::move(frame));
        split = right;
        // Read after the insertion, because in the append case the new frame is the right leaf's
        // first one. It is copied, as the leaf still needs its key.
        splitKey = right->frames[0].key;
    }
    ++m_count;

    bool rightEdge[kMaxDepth];  // path[d] is the last child of nodes all on the right edge
    // Filled from the root down, since each level depends on the one above, while the loop below
    // runs from the leaf's parent up.
    for (int d = 0; d < depth; ++d)
        rightEdge[d] = path[d].slot + 1 == path[d].node->count && (d == 0 || rightEdge[d - 1]);
    for (int d = depth - 1; d >= 0; --d) {
        Inner* parent = path[d].node;
        const int i = path[d].slot;
        // Without a split below, this child simply holds one frame more. After a split its count
        // has to be taken afresh, because part of its frames went to the new right sibling.
        if (!split) {
            ++parent->counts[i];
            continue;
        }
        parent->counts[i] = static_cast<std::uint32_t>(countOf(parent->children[i]));
        Node* child = split;
        const auto childCount = static_cast<std::uint32_t>(countOf(child));
        split = nullptr;
        if (parent->count < kInnerCapacity) {
            insertChild(parent, i + 1, child, std::move(splitKey), childCount);
            continue;
        }
        auto* right = new Inner();
        // The full node stays full and splitKey goes up unchanged: the lowest bound of the new
        // child is also that of the node holding it alone.
        if (i + 1 == kInnerCapacity && rightEdge[d]) {
            // Appending on the right edge: the new child alone opens a new node.
            right->children[0] = child;
            right->counts[0] = childCount;
            right->count = 1;
            split = right;
            continue;
        }
        const int keep = kInnerCapacity / 2;
        for (int k = keep; k < kInnerCapacity; ++k) {
            right->children[k - keep] = parent->children[k];
            right->counts[k - keep] = parent->counts[k];
            right->keys[k - keep] = std::move(parent->keys[k]);
        }
        right->count = kInnerCapacity - keep;
        parent->count = keep;
        // The first key of the right half is the bound between the halves and moves up to the
        // parent. The insertion below cannot alter it, as it goes into the right half at slot 1 or
        // later.
        Key separator = right->keys[0];
        if (i + 1 <= keep)
            insertChild(parent, i + 1, child, std::move(splitKey), childCount);
        else
            insertChild(right, i + 1 - keep, child, std::move(splitKey), childCount);
        split = right;
        splitKey = std::move(separator);
    }
    // A split left over here means the root itself was divided, so a new root takes both halves
    // and the tree grows by one level. The old root has shrunk, hence the fresh count for it.
    if (split) {
        auto* root = new Inner();
        root->count = 2;
        root->children[0] = m_root;
        root->counts[0] = static_cast<std::uint32_t>(countOf(m_root));
        root->children[1] = split;
        root->counts[1] = static_cast<std::uint32_t>(countOf(split));
        root->keys[1] = std::move(splitKey);
        m_root = root;
    }
    return std::nullopt;
}

// Takes the frame out of its leaf, then goes up the recorded path, lowering counts and repairing
// thin nodes. An absent key returns before any iterator is detached.
std::optional<Frame> FrameIndex::remove(const Key& key) {
    if (!m_root) return std::nullopt;
    Step path[kMaxDepth];
    int depth;
    Leaf* leaf = descend(key, path, depth);
    bool found;
    const int slot = leafLowerBound(leaf, key, found);
    if (!found) return std::nullopt;
    detachIterators();

    // The frame must be moved out before closeGap, which overwrites the slot as bytes without
    // destroying what is in it.
    std::optional<Frame> old(std::move(leaf->frames[slot]));
    closeGap(leaf, slot);
    --m_count;

    // Going bottom-up matters: a merge at one level removes a child from that node, which may make
    // the node itself too thin for the check one level higher. The slots recorded higher up stay
    // valid, as a rebalance changes just the given parent and its children.
    for (int d = depth - 1; d >= 0; --d) {
        --path[d].node->counts[path[d].slot];
        rebalance(path[d].node, path[d].slot);
    }
    // An inner root with one child adds a level without dividing anything, so its child takes
    // over. A leaf root is kept even when empty, which is why other methods test for an empty
    // leaf.
    while (!m_root->leaf && m_root->count == 1) {
        auto* old = static_cast<Inner*>(m_root);
        m_root = old->children[0];
        old->count = 0;
        delete old;
    }
    return old;
}

// Repairs parent->children[slot] if it has fallen below its minimum, using the left neighbour, or
// the right one for slot 0. Seven frames beside 25 fit in one leaf and are merged; seven beside 26
// make 33 and are shared as 16 and 17.
void FrameIndex::rebalance(Inner* parent, int slot) {
    Node* child = parent->children[slot];
    const int minimum = child->leaf ? kLeafMinimum : kInnerMinimum;
    const int capacity = child->leaf ? kLeafCapacity : kInnerCapacity;
    // A parent with a single child offers no neighbour; appending on the right edge can create
    // such a node.
    if (child->count >= minimum || parent->count < 2) return;
    const int l = slot > 0 ? slot - 1 : slot;
    const int r = l + 1;
    Node* left = parent->children[l];
    Node* right = parent->children[r];

    if (left->count + right->count <= capacity) {
        // Merge the right node into the left one.
        if (left->leaf) {
            auto* a = static_cast<Leaf*>(left);
            auto* b = static_cast<Leaf*>(right);
            for (int i = 0; i < b->count; ++i) a->frames[a->count + i] = std::move(b->frames[i]);
            a->count += b->count;
            a->next = b->next;
            if (b->next)
                b->next->prev = a;
            else
                m_last = a;
            b->count = 0;
            // Both marks must change before the leaf is freed: the hint would otherwise dangle,
            // and so would the leaf pointer in a Place handed out earlier.
            if (m_hint == b) m_hint = nullptr;
            ++m_freedLeaves;
            freeLeaf(b);
        } else {
            auto* a = static_cast<Inner*>(left);
            auto* b = static_cast<Inner*>(right);
            // A node does not keep the bound of its first child; the parent does. It is brought
            // down because that child lands in the middle of the left node, where its key is
            // needed.
            b->keys[0] = parent->keys[r];
            for (int i = 0; i < b->count; ++i) {
                a->children[a->count + i] = b->children[i];
                a->counts[a->count + i] = b->counts[i];
                a->keys[a->count + i] = std::move(b->keys[i]);
            }
            a->count += b->count;
            b->count = 0;
            delete b;
        }
        eraseChild(parent, r);
        parent->counts[l] = static_cast<std::uint32_t>(countOf(left));
        return;
    }

    // Share the entries of both evenly.
    const int total = left->count + right->count;
    // Rounding down gives the right node the odd entry. The sum exceeds one node's capacity here,
    // so both halves end well above the minimum.
    const int wantLeft = total / 2;
    if (left->leaf) {
        auto* a = static_cast<Leaf*>(left);
        auto* b = static_cast<Leaf*>(right);
        if (a->count < wantLeft) {
            const int move = wantLeft - a->count;
            for (int i = 0; i < move; ++i) a->frames[a->count + i] = std::move(b->frames[i]);
            // Runs upwards so that each frame is moved before its slot is written; the shift in
            // the other direction below runs downwards for the same reason.
            for (int i = move; i < b->count; ++i) b->frames[i - move] = std::move(b->frames[i]);
            // Slots past the count must hold frames that own nothing, since insertFrame overwrites
            // them without destroying them.
            for (int i = b->count - move; i < b->count; ++i) b->frames[i] = Frame{};
            a->count += move;
            b->count -= move;
        } else {
            const int move = a->count - wantLeft;
            for (int i = b->count - 1; i >= 0; --i) b->frames[i + move] = std::move(b->frames[i]);
            for (int i = 0; i < move; ++i) b->frames[i] = std::move(a->frames[wantLeft + i]);
            for (int i = wantLeft; i < a->count; ++i) a->frames[i] = Frame{};
            a->count -= move;
            b->count += move;
        }
        // The right leaf now starts with another frame, so the separator has to follow it, or
        // searches would enter the wrong leaf.
        parent->keys[r] = b->frames[0].key;
    } else {
        auto* a = static_cast<Inner*>(left);
        auto* b = static_cast<Inner*>(right);
        b->keys[0] = parent->keys[r];  // b's first child gets its bound back while moving
        if (a->count < wantLeft) {
            const int move = wantLeft - a->count;
            for (int i = 0; i < move; ++i) {
                a->children[a->count + i] = b->children[i];
                a->counts[a->count + i] = b->counts[i];
                a->keys[a->count + i] = std::move(b->keys[i]);
            }
            for (int i = move; i < b->count; ++i) {
                b->children[i - move] = b->children[i];
                b->counts[i - move] = b->counts[i];
                b->keys[i - move] = std::move(b->keys[i]);
            }
            a->count += move;
            b->count -= move;
        } else {
            const int move = a->count - wantLeft;
            for (int i = b->count - 1; i >= 0; --i) {
                b->children[i + move] = b->children[i];
                b->counts[i + move] = b->counts[i];
                b->keys[i + move] = std::move(b->keys[i]);
            }
            for (int i = 0; i < move; ++i) {
                b->children[i] = a->children[wantLeft + i];
                b->counts[i] = a->counts[wantLeft + i];
                b->keys[i] = std::move(a->keys[wantLeft + i]);
            }
            a->count -= move;
            b->count += move;
        }
        // The bound of the right node's new first child goes up to the parent. The former
        // separator has moved down with its child, so the keys rotate through the parent and none
        // is lost.
        parent->keys[r] = std::move(b->keys[0]);
        b->keys[0] = Key();
    }
    parent->counts[l] = static_cast<std::uint32_t>(countOf(left));
    parent->counts[r] = static_cast<std::uint32_t>(countOf(right));
}

// The old content is gone before `next` is first called, so `next` must not read from this index.
// It is called `count` times, and a wrong key order would go unnoticed here.
void FrameIndex::assignSorted(std::size_t count, const std::function<Frame()>& next) {
    clear();
    if (count == 0) return;
    // Leaves as full as the count allows, the remainder spread so that none is short.
    const std::size_t leafCount = (count + kLeafCapacity - 1) / kLeafCapacity;
    std::vector<Leaf*> leaves;
    leaves.reserve(leafCount);
    for (std::size_t i = 0; i < leafCount; ++i) {
        // For 70 frames there are 3 leaves: 70 / 3 is 23 with remainder 1, giving 24, 23 and 23.
        const std::size_t n = count / leafCount + (i < count % leafCount ? 1 : 0);
        auto* leaf = new Leaf();
        for (std::size_t k = 0; k < n; ++k) leaf->frames[k] = next();
        leaf->count = static_cast<int>(n);
        leaves.push_back(leaf);
    }
    buildAbove(leaves, count);
}

// Each leaf made in a slab gives back one reference and the staging its own; whichever goes last
// returns the block.
FrameIndex::Staging::~Staging() {
    for (Leaf* leaf : m_leaves) freeLeaf(leaf);
    if (m_slab) releaseSlab(m_slab);
}

// `frames` is the total wanted, counting those already staged. Leaves are not constructed here:
// this sets aside raw storage that push then uses up.
void FrameIndex::Staging::reserve(std::size_t frames) {
    const std::size_t leaves = (frames + kLeafCapacity - 1) / kLeafCapacity;
    m_leaves.reserve(leaves);
    const std::size_t have = m_slab ? m_slab->capacity - m_slab->made : 0;
    if (leaves <= m_leaves.size() + have) return;
    const std::size_t more = leaves - m_leaves.size() - have;
    const std::size_t bytes = kSlabHeader + more * sizeof(Leaf);
    if (bytes < kPageBlockMinimum) return;  // leaves by themselves then
    auto* slab = new (allocatePages(bytes)) Slab{bytes, more};
    // Gives up the staging's own reference; the old block lives on as long as leaves made in it
    // do.
    if (m_slab) releaseSlab(m_slab);
    m_slab = slab;
}

// Opens a new leaf when the existing ones are full. A staged leaf's count stays 0: m_size tells
// how much is filled, and adopt sets the counts.
void FrameIndex::Staging::push(Frame&& frame) {
    if (m_size == m_leaves.size() * kLeafCapacity) {
        Leaf* leaf;
        if (m_slab && m_slab->made < m_slab->capacity) {
            leaf = new (m_slab->leaf(m_slab->made++)) Leaf();
            leaf->slab = m_slab;
            ++m_slab->refs;
        } else {
            leaf = new Leaf();
        }
        m_leaves.push_back(leaf);
    }
    (*this)[m_size++] = std::move(frame);
}

// Puts the staged frames in key order inside their own leaves, frees what is left over and builds
// the tree on the rest. `order` is used up as scratch space, and `staging` ends empty and can be
// filled again.
void FrameIndex::adopt(Staging& staging, PageArray<std::uint32_t>& order) {
    clear();
    const std::size_t n = order.size();
    const std::size_t total = staging.size();
    // A permutation of every staged position: the wanted ones first, in key order.
    {
        std::vector<bool> wanted(total, false);
        for (std::uint32_t p : order) wanted[p] = true;
        order.reserve(total);
        for (std::size_t p = 0; p < total; ++p)
            if (!wanted[p]) order.push_back(static_cast<std::uint32_t>(p));
    }
    // Position k takes the frame at order[k], cycle by cycle, each frame moved once. The
    // positions a cycle comes to next are looked up a few steps ahead and their frames
    // loaded meanwhile: each lies anywhere in the staged blocks, and waiting for them one
    // after the other was most of the time of this pass.
    constexpr std::uint32_t kDone = UINT32_MAX;
    constexpr std::size_t kAhead = 16;
    std::uint32_t ahead[kAhead];  // the next positions of the cycle, a ring
    for (std::size_t k = 0; k < total; ++k) {
        // Marked positions were filled as part of an earlier cycle.
        if (order[k] == kDone) continue;
        if (order[k] == k) {
            order[k] = kDone;
            continue;
        }
        std::size_t head = 0;
        std::size_t queued = 0;
        std::size_t last = k;  // the last position looked up
        bool closed = false;   // the lookups came back to k: the cycle is complete
        auto lookAhead = [&] {
            // This entry must be read before the move loop marks it done. It is, because `last`
            // stays ahead of `at` until the cycle closes.
            const std::uint32_t next = order[last];
            if (next == k) {
                closed = true;
                return;
            }
#if defined(__GNUC__) || defined(__clang__)
            __builtin_prefetch(&staging[next]);
#endif
            ahead[(head + queued++) % kAhead] = next;
            last = next;
        };
        while (!closed && queued < kAhead) lookAhead();
        // Emptying position k opens the hole that the cycle fills. With order 2, 0, 1, position 0
        // takes frame 2, position 2 takes frame 1, and position 1 finally takes the frame saved
        // here.
        Frame first = std::move(staging[k]);
        std::size_t at = k;
        while (queued > 0) {
            const std::uint32_t from = ahead[head];
            head = (head + 1) % kAhead;
            --queued;
            if (!closed) lookAhead();
            order[at] = kDone;
            staging[at] = std::move(staging[from]);
            at = from;
        }
        order[at] = kDone;
        staging[at] = std::move(first);
    }
    std::vector<Leaf*> leaves = std::move(staging.m_leaves);
    staging.m_leaves.clear();
    staging.m_size = 0;
    // The pointer is set to null so that the staging's destructor does not release the block
    // again; the leaves kept below hold their own references.
    if (staging.m_slab) releaseSlab(std::exchange(staging.m_slab, nullptr));
    const std::size_t keep = (n + kLeafCapacity - 1) / kLeafCapacity;
    // The wanted frames now fill the first n positions, so these leaves hold nothing but dropped
    // ones.
    for (std::size_t i = keep; i < leaves.size(); ++i) freeLeaf(leaves[i]);
    leaves.resize(keep);
    for (std::size_t i = 0; i < keep; ++i) {
        Leaf* leaf = leaves[i];
        // All leaves but the last are full: n = 70 gives 32, 32 and 70 - 64 = 6.
        leaf->count = static_cast<int>(i + 1 < keep ? kLeafCapacity : n - i * kLeafCapacity);
        // The last kept leaf may still hold dropped frames past its count. They are released now,
        // since a later insertFrame would overwrite them without doing so.
        for (int k = leaf->count; k < kLeafCapacity; ++k) leaf->frames[k] = Frame{};
    }
    buildAbove(leaves, n);
}

// Builds each level from the one below until a single node is left, which becomes the root. No
// leaf may be empty, as its first key is read; an empty list leaves the cleared tree as it is.
void FrameIndex::buildAbove(std::vector<Leaf*>& leaves, std::size_t count) {
    if (leaves.empty()) return;
    // A node with the smallest key under it, which becomes a separator in some node above.
    struct Built {
        Node* node;
        Key first;
    };
    std::vector<Built> level;
    level.reserve(leaves.size());
    Leaf* prev = nullptr;
    for (Leaf* leaf : leaves) {
        leaf->prev = prev;
        leaf->next = nullptr;
        if (prev) prev->next = leaf;
        prev = leaf;
        level.push_back({leaf, leaf->frames[0].key});
    }
    m_first = leaves.front();
    m_last = leaves.back();
    while (level.size() > 1) {
        std::vector<Built> up;
        const std::size_t parents = (level.size() + kInnerCapacity - 1) / kInnerCapacity;
        up.reserve(parents);
        std::size_t at = 0;
        for (std::size_t i = 0; i < parents; ++i) {
            // Children are spread evenly: 130 leaves need 3 parents, which get 44, 43 and 43.
            const std::size_t n = level.size() / parents + (i < level.size() % parents ? 1 : 0);
            auto* inner = new Inner();
            for (std::size_t k = 0; k < n; ++k, ++at) {
                inner->children[k] = level[at].node;
                inner->counts[k] = static_cast<std::uint32_t>(countOf(level[at].node));
                if (k > 0) inner->keys[k] = std::move(level[at].first);
            }
            inner->count = static_cast<int>(n);
            // The first child's key was not stored in this node, so index at - n still holds it;
            // it goes up as the smallest key under the new node.
            up.push_back({inner, std::move(level[at - n].first)});
        }
        level = std::move(up);
    }
    m_root = level.front().node;
    m_count = count;
}

// ---- Iteration

void FrameIndex::seek(const Key& key, bool strictly, Leaf*& leaf, int& slot) const noexcept {
    // A null leaf on return means that no such entry exists, which an iterator takes as the end.
    leaf = nullptr;
    slot = 0;
    if (!m_root || m_count == 0) return;
    int depth;
    Leaf* l = descend(key, nullptr, depth);
    bool found;
    int s = leafLowerBound(l, key, found);
    if (found && strictly) ++s;
    // The key may lie past this leaf's last entry; then the next leaf holds the answer.
    while (l && s >= l->count) {
        l = l->next;
        s = 0;
    }
    leaf = l;
    slot = s;
}

FrameIndex::Iterator FrameIndex::begin() const {
    if (m_count == 0) return Iterator();
    Leaf* l = m_first;
    while (l && l->count == 0) l = l->next;
    return l ? Iterator(this, l, 0) : Iterator();
}

// Turns each attached iterator into a detached one that knows its key, and empties the list. It
// must run while the frames are still in place, as the key is read through the leaf and slot.
// Iterators at the end are not in the list and need nothing.
void FrameIndex::detachIterators() const noexcept {
    for (const Iterator* it = m_iterators; it;) {
        const Iterator* following = it->m_nextLinked;
        it->m_key = it->m_leaf->frames[it->m_slot].key;
        it->m_detached = true;
        it->m_leaf = nullptr;
        it->m_prevLinked = it->m_nextLinked = nullptr;
        it->m_linked = false;
        it = following;
    }
    m_iterators = nullptr;
}

FrameIndex::Iterator::Iterator(const FrameIndex* index, Leaf* leaf, int slot) : m_index(index) {
    attach(leaf, slot);
}

// The copy does not take over the list links; if the other stands on a frame, it enters the list
// by itself. A detached source passes on its saved key instead.
FrameIndex::Iterator::Iterator(const Iterator& other)
    : m_index(other.m_index), m_detached(other.m_detached), m_key(other.m_key) {
    if (other.m_leaf) attach(other.m_leaf, other.m_slot);
}

FrameIndex::Iterator& FrameIndex::Iterator::operator=(const Iterator& other) {
    if (this == &other) return *this;
    // Must happen while m_index still names the old index, whose list head may point to this
    // iterator.
    unlink();
    m_leaf = nullptr;
    m_slot = 0;
    m_index = other.m_index;
    m_detached = other.m_detached;
    m_key = other.m_key;
    if (other.m_leaf) attach(other.m_leaf, other.m_slot);
    return *this;
}

FrameIndex::Iterator::~Iterator() {
    unlink();
}

void FrameIndex::Iterator::link() const {
    m_prevLinked = nullptr;
    m_nextLinked = m_index->m_iterators;
    if (m_nextLinked) m_nextLinked->m_prevLinked = this;
    m_index->m_iterators = this;
    m_linked = true;
}

// Without a predecessor this iterator is the head of the list, so the index's own pointer has to
// move on. Calling it while not linked does nothing.
void FrameIndex::Iterator::unlink() const {
    if (!m_linked) return;
    if (m_prevLinked)
        m_prevLinked->m_nextLinked = m_nextLinked;
    else
        m_index->m_iterators = m_nextLinked;
    if (m_nextLinked) m_nextLinked->m_prevLinked = m_prevLinked;
    m_prevLinked = m_nextLinked = nullptr;
    m_linked = false;
}

// Keeps one rule: an iterator is in the list exactly while it stands on a frame. That is how
// detachIterators reaches all that would be left pointing at moved frames.
void FrameIndex::Iterator::attach(Leaf* leaf, int slot) const {
    m_leaf = leaf;
    m_slot = slot;
    m_detached = false;
    if (!leaf)
        unlink();
    else if (!m_linked)
        link();
}

// Finds the saved key again, or the next one if it was removed. If 20 was removed from 10, 20, 30,
// reading the iterator gives 30, and a later step goes past 30.
void FrameIndex::Iterator::resolve() const {
    if (!m_detached) return;
    Leaf* leaf;
    int slot;
    m_index->seek(m_key, false, leaf, slot);
    m_detached = false;
    attach(leaf, slot);
}

// The iterator must not be at the end, which includes a detached one with no key left at or after
// its own.
Frame& FrameIndex::Iterator::operator*() const {
    resolve();
    return m_leaf->frames[m_slot];
}

FrameIndex::Iterator& FrameIndex::Iterator::operator++() {
    if (m_detached) {
        Leaf* leaf;
        int slot;
        // The strict search steps past the saved key whether or not it still exists. After the
        // removal of 20 from 10, 20, 30, stepping without reading first arrives at 30.
        m_index->seek(m_key, true, leaf, slot);
        m_detached = false;
        attach(leaf, slot);
        return *this;
    }
    if (!m_leaf) return *this;
    if (m_slot + 1 < m_leaf->count) {
        ++m_slot;
        // Each step asks for one value eight slots on, so the request comes well before the walk
        // arrives there.
        if (m_slot + kPrefetchAhead < m_leaf->count)
            m_leaf->frames[m_slot + kPrefetchAhead].value.prefetch();
        return *this;
    }
    Leaf* next = m_leaf->next;
    while (next && next->count == 0) next = next->next;
    attach(next, 0);
    // The values of the new leaf's first entries, which the step above did not reach.
    if (next)
        for (int i = 0; i < kPrefetchAhead && i < next->count; ++i)
            next->frames[i].value.prefetch();
    return *this;
}

// Both sides are resolved first, so a detached iterator whose remaining keys are gone equals
// end(). The slot is ignored at the end, where it has no meaning, and end iterators of different
// indexes compare equal.
bool operator==(const FrameIndex::Iterator& a, const FrameIndex::Iterator& b) {
    a.resolve();
    b.resolve();
    return a.m_leaf == b.m_leaf && (a.m_leaf == nullptr || a.m_slot == b.m_slot);
}

}  // namespace varn
