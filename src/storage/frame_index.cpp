/*
 * Keeps frames in key order in a B+ tree: the frames sit in linked leaves, and an inner node
 * holds, per child, a lower-bound key and the number of entries beneath it. Lookups descend by key
 * or, in at(), by those counts; insert and remove also record the path down and walk it back up to
 * mend counts, splits and short nodes. Iterators register with the index, and a change that shifts
 * entries first detaches them, leaving a key from which they find their place again. A remembered
 * leaf can spare a lookup the descent, so freeing a leaf has to invalidate such shortcuts.
 */
#include "storage/internal/frame_index.h"

#include <cstdio>
#include <cstdlib>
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
// An even split leaves a node half full, so it must then lose about a quarter of its capacity
// before it is rebalanced; inserts and deletions around one key do not split and merge in turn.
constexpr int kLeafMinimum = FrameIndex::kLeafCapacity / 4;
constexpr int kInnerMinimum = FrameIndex::kInnerCapacity / 4;
// How many entries ahead an iterator asks for the values it is coming to.
constexpr int kPrefetchAhead = 8;
}  // namespace

namespace {

// Gives the first slot whose key is not below `key`, or count if there is none, which is also
// where a new key belongs. In a leaf with keys 10, 20, 30, looking for 20 gives slot 1 and found,
// 25 gives slot 2 and 40 gives slot 3, both not found.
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

// keys[0] is not a bound and is not read: whatever lies below keys[1] goes to child 0. With
// keys[1] = 20 and keys[2] = 40, key 5 leads to child 0, 20 and 39 to child 1, and 40 to child 2;
// a key equal to a separator goes to its right.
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

// Clearing also detaches and unlinks the iterators, so one destroyed after the index no longer
// reaches into its list.
FrameIndex::~FrameIndex() {
    clear();
}

// The leaves lie at one depth, so following the first children is enough. An empty index gives 0,
// a single leaf 1.
int FrameIndex::height() const noexcept {
    int h = 0;
    for (const Node* n = m_root; n;
         n = n->leaf ? nullptr : static_cast<const Inner*>(n)->children[0])
        ++h;
    return h;
}

FrameIndex::Leaf* FrameIndex::Slab::leaf(std::size_t i) noexcept {
    return reinterpret_cast<Leaf*>(reinterpret_cast<unsigned char*>(this) + kSlabHeader) + i;
}

// A slab's leaves share one page block, which goes back when the last reference is dropped. The
// size is copied out first because the slab header lies in the block being freed.
void FrameIndex::releaseSlab(Slab* slab) noexcept {
    if (--slab->refs > 0) return;
    const std::size_t bytes = slab->bytes;
    slab->~Slab();
    freePages(slab, bytes);
}

// A leaf in a slab was not allocated on its own, so its destructor runs in place and its memory
// stays until the slab is released. The slab pointer is read before the leaf ends.
void FrameIndex::freeLeaf(Leaf* leaf) noexcept {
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
    // Detaching copies keys out of the leaves, so it must precede their destruction. An iterator
    // used afterwards seeks in an empty index and becomes an end iterator.
    detachIterators();
    m_hint = nullptr;
    ++m_freedLeaves;
    destroy(m_root);
    m_root = nullptr;
    m_first = m_last = nullptr;
    m_count = 0;
}

// Needs a root. `depth` ends as the number of inner levels passed, 0 when the root is a leaf, and
// `path`, if given, holds the child taken at each of them, root first.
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

// The pointer leads into a leaf, so an insert or removal that shifts or moves frames makes it
// stale.
Frame* FrameIndex::get(const Key& key) const noexcept {
    if (!m_root) return nullptr;
    int depth;
    Leaf* leaf = descend(key, nullptr, depth);
    bool found;
    const int slot = leafLowerBound(leaf, key, found);
    return found ? &leaf->frames[slot] : nullptr;
}

// Within the hinted leaf's range a miss is final and gives null without a descent; outside it, the
// hint says nothing and the full search runs. With leaf keys from 100 to 160, key 130 is settled
// here and 170 goes to get().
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
    // Tries the remembered leaf and then its successor, which serves a caller moving upwards
    // across a leaf's end. A Place taken before some leaf was freed has an old counter and is not
    // followed, since its pointer may dangle. A key falling between the two leaves also ends up in
    // get().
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

// Skips whole children by their counts. With counts 40, 25 and 30, position 70 becomes 30, then 5,
// and leads to slot 5 under the third child. The range check makes the inner loop stop before the
// counts run out, and it covers an index without a root.
Frame& FrameIndex::at(std::size_t position) const {
    if (position >= m_count)
        throw RangeError("RangeError (index): Index out of range: index should be less than " +
                         std::to_string(m_count) + ": " + std::to_string(position));
    Node* n = m_root;
    while (!n->leaf) {
        auto* inner = static_cast<Inner*>(n);
        int i = 0;
        while (position >= inner->counts[i]) position -= inner->counts[i++];
        n = inner->children[i];
    }
    return static_cast<Leaf*>(n)->frames[position];
}

// Looks one level down only, so an inner node's own counts must be right before its parent asks;
// the callers therefore work from the leaves upwards.
std::size_t FrameIndex::countOf(const Node* node) noexcept {
    if (node->leaf) return static_cast<std::size_t>(node->count);
    const auto* inner = static_cast<const Inner*>(node);
    std::size_t sum = 0;
    for (int i = 0; i < inner->count; ++i) sum += inner->counts[i];
    return sum;
}

namespace {

// Frames move within a leaf as bytes: a Key and a Value each hold at most a pointer to a
// reference-counted block, which does not depend on where that pointer lies, and the slots
// past a leaf's count hold empty frames that own nothing. Moving them one by one (each move
// emptying its source) was most of the cost of an insert.
void insertFrame(FrameIndex::Leaf* leaf, int slot, Frame&& frame) {
    // The leaf must have a free slot. With count 3 and slot 1, the frames in slots 1 and 2 move to
    // 2 and 3.
    Frame* frames = leaf->frames;
    // The empty frame at `count` is overwritten; the one at `slot` becomes a stale copy of
    // its right neighbour, constructed over without being destroyed.
    std::memmove(static_cast<void*>(frames + slot + 1), static_cast<const void*>(frames + slot),
                 static_cast<std::size_t>(leaf->count - slot) * sizeof(Frame));
    // An assignment here would release the block that the right neighbour now owns.
    new (frames + slot) Frame(std::move(frame));
    ++leaf->count;
}

// Removes the frame at `slot`, which owns nothing any more (it was moved out).
void closeGap(FrameIndex::Leaf* leaf, int slot) {
    Frame* frames = leaf->frames;
    // With count 5 and slot 1, the frames in slots 2 to 4 move to 1 to 3, and slot 4 becomes empty
    // again. Its stale copy must not be destroyed, because slot 3 owns the same block.
    std::memmove(static_cast<void*>(frames + slot), static_cast<const void*>(frames + slot + 1),
                 static_cast<std::size_t>(leaf->count - slot - 1) * sizeof(Frame));
    --leaf->count;
    new (frames + leaf->count) Frame();  // over a stale copy of its left neighbour
}

// Needs room for one more child. The three arrays shift together because index i describes one
// child in each of them; `key` is the lower bound of the new child.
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

// Unlinks the child without freeing it; by then a merge has taken over its contents. The vacated
// key is reset so that it holds no reference to a text.
void eraseChild(FrameIndex::Inner* inner, int slot) {
    for (int i = slot; i + 1 < inner->count; ++i) {
        inner->children[i] = inner->children[i + 1];
        inner->counts[i] = inner->counts[i + 1];
        inner->keys[i] = std::move(inner->keys[i + 1]);
    }
    --inner->count;
    inner->keys[inner->count] = Key();
}

}  // namespace

// ---- Inserting: find the leaf, insert into it (splitting it when full), then carry the
// new count, and any split, up the path to the root.

std::optional<Frame> FrameIndex::insert(Frame frame) {
    // The first frame does not pass appendToLastLeaf, which refuses an empty leaf; it takes the
    // general way with depth 0.
    if (!m_root) {
        m_first = m_last = new Leaf();
        m_root = m_first;
    }
    // The frame is moved from only when this returns true, so it is still whole for the search
    // below.
    if (appendToLastLeaf(frame)) {
        checkAfterChange();
        return std::nullopt;
    }
    Step path[kMaxDepth];
    int depth;
    Leaf* leaf = descend(frame.key, path, depth);
    bool found;
    const int slot = leafLowerBound(leaf, frame.key, found);
    m_hint = leaf;
    if (found) {  // a replacement changes neither the keys nor the counts
        // Iterators stay attached: the slot keeps an equal key, and one standing on it now yields
        // the new frame.
        std::optional<Frame> old(std::move(leaf->frames[slot]));
        leaf->frames[slot] = std::move(frame);
        return old;
    }
    // Has to run before any frame shifts, as it reads the keys at the iterators' current slots.
    detachIterators();
    Split split;
    if (leaf->count < kLeafCapacity)
        insertFrame(leaf, slot, std::move(frame));
    else
        split = splitLeaf(leaf, slot, std::move(frame));
    ++m_count;
    // Runs even without a split, since the counts above the leaf must rise by one.
    propagateInsert(path, depth, std::move(split));
    checkAfterChange();
    return std::nullopt;
}

bool FrameIndex::appendToLastLeaf(Frame& frame) {
    // A key past the last one with room in the last leaf (a sequential fill): appended there,
    // the counts along the right edge raised, no search.
    if (m_last->count == 0 || m_last->count == kLeafCapacity ||
        Key::compareKeys(m_last->frames[m_last->count - 1].key, frame.key) >= 0)
        return false;
    detachIterators();
    m_last->frames[m_last->count++] = std::move(frame);
    ++m_count;
    // The right edge is the path of last children, and m_last lies at its end, so these are
    // exactly the counts that include the new entry. With a leaf as the root there are none.
    for (Node* n = m_root; !n->leaf;) {
        auto* inner = static_cast<Inner*>(n);
        ++inner->counts[inner->count - 1];
        n = inner->children[inner->count - 1];
    }
    m_hint = m_last;
    return true;
}

FrameIndex::Split FrameIndex::splitLeaf(Leaf* leaf, int slot, Frame&& frame) {
    // Suppose the capacity were 8. A frame for slot 4 keeps 4 entries on the left and becomes the
    // fifth there, one for slot 6 lands in slot 2 on the right, and one for slot 8 of the last
    // leaf starts the right leaf alone.
    auto* right = new Leaf();
    // Appending past the last key (a sequential fill) leaves the full leaf full.
    const int keep = slot == kLeafCapacity && !leaf->next ? kLeafCapacity : kLeafCapacity / 2;
    for (int i = keep; i < kLeafCapacity; ++i) right->frames[i - keep] = std::move(leaf->frames[i]);
    right->count = kLeafCapacity - keep;
    leaf->count = keep;
    right->next = leaf->next;
    right->prev = leaf;
    if (leaf->next)
        leaf->next->prev = right;
    else
        m_last = right;
    leaf->next = right;
    // The second test matters when the left leaf was kept full: the frame then has to go right,
    // whatever its slot.
    if (slot <= keep && keep < kLeafCapacity)
        insertFrame(leaf, slot, std::move(frame));
    else
        insertFrame(right, slot - keep, std::move(frame));
    // Read after the insertion, because the new frame may itself be the right leaf's first entry.
    // The key is copied, as the leaf keeps its own.
    return {right, right->frames[0].key};
}

void FrameIndex::propagateInsert(const Step* path, int depth, Split split) {
    bool rightEdge[kMaxDepth];  // path[d] is the last child of nodes all on the right edge
    // Worked out before the loop below, which adds children and would change what counts as the
    // last one.
    for (int d = 0; d < depth; ++d)
        rightEdge[d] = path[d].slot + 1 == path[d].node->count && (d == 0 || rightEdge[d - 1]);
    for (int d = depth - 1; d >= 0; --d) {
        Inner* parent = path[d].node;
        const int i = path[d].slot;
        // No new node came up from below, so the child holds exactly one entry more.
        if (!split.node) {
            ++parent->counts[i];
            continue;
        }
        // The child gave part of its entries to its new right neighbour, so it is counted afresh.
        // This precedes the insertion, which may split the parent and carry the count into another
        // node.
        parent->counts[i] = static_cast<std::uint32_t>(countOf(parent->children[i]));
        split = insertIntoInner(parent, i + 1, std::move(split), rightEdge[d]);
    }
    if (split.node) growRoot(std::move(split));
}

// Returns an empty Split if the child fitted, otherwise the new right node and its lower bound for
// the level above. `slot` is at least 1, because the new child stands right of the one that split.
FrameIndex::Split FrameIndex::insertIntoInner(Inner* parent, int slot, Split child,
                                              bool onRightEdge) {
    const auto childCount = static_cast<std::uint32_t>(countOf(child.node));
    if (parent->count < kInnerCapacity) {
        insertChild(parent, slot, child.node, std::move(child.key), childCount);
        return {};
    }
    auto* right = new Inner();
    // Away from the right edge a lone child would leave a nearly empty node where later appends do
    // not fill it, so a full node there is halved.
    if (slot == kInnerCapacity && onRightEdge) {
        // Appending on the right edge: the new child alone opens a new node.
        right->children[0] = child.node;
        right->counts[0] = childCount;
        right->count = 1;
        return {right, std::move(child.key)};
    }
    const int keep = kInnerCapacity / 2;
    for (int k = keep; k < kInnerCapacity; ++k) {
        right->children[k - keep] = parent->children[k];
        right->counts[k - keep] = parent->counts[k];
        right->keys[k - keep] = std::move(parent->keys[k]);
    }
    right->count = kInnerCapacity - keep;
    parent->count = keep;
    // The middle key moves up as the bound between the halves. With a capacity of 8, children 4 to
    // 7 go right and the old keys[4] is the separator. A child for slot 4 lies below that key, so
    // it still joins the left half.
    Key separator = right->keys[0];
    if (slot <= keep)
        insertChild(parent, slot, child.node, std::move(child.key), childCount);
    else
        insertChild(right, slot - keep, child.node, std::move(child.key), childCount);
    return {right, std::move(separator)};
}

// The old root and its new sibling both end up one level lower, which keeps the leaves at one
// depth. keys[0] stays unset because the first child needs no lower bound.
void FrameIndex::growRoot(Split split) {
    auto* root = new Inner();
    root->count = 2;
    root->children[0] = m_root;
    root->counts[0] = static_cast<std::uint32_t>(countOf(m_root));
    root->children[1] = split.node;
    root->counts[1] = static_cast<std::uint32_t>(countOf(split.node));
    root->keys[1] = std::move(split.key);
    m_root = root;
}

// ---- Removing: find the leaf, close the gap, then on the way up lower the counts and
// rebalance each node left short, by merging it with a neighbour or borrowing from one.

std::optional<Frame> FrameIndex::remove(const Key& key) {
    if (!m_root) return std::nullopt;
    Step path[kMaxDepth];
    int depth;
    Leaf* leaf = descend(key, path, depth);
    bool found;
    const int slot = leafLowerBound(leaf, key, found);
    if (!found) return std::nullopt;
    // Only after the key was found, so a removal that finds nothing leaves the iterators attached.
    detachIterators();

    // Moving the frame out leaves its slot owning nothing, which closeGap requires.
    std::optional<Frame> old(std::move(leaf->frames[slot]));
    closeGap(leaf, slot);
    --m_count;

    // Goes from the lowest inner node to the root, because a merge takes a child from its parent
    // and may leave that one short in turn. The recorded slots higher up stay right, since their
    // nodes have not been touched yet.
    for (int d = depth - 1; d >= 0; --d) {
        --path[d].node->counts[path[d].slot];
        rebalance(path[d].node, path[d].slot);
    }
    shrinkRoot();
    checkAfterChange();
    return old;
}

void FrameIndex::rebalance(Inner* parent, int slot) {
    Node* child = parent->children[slot];
    const int minimum = child->leaf ? kLeafMinimum : kInnerMinimum;
    const int capacity = child->leaf ? kLeafCapacity : kInnerCapacity;
    // An only child has no neighbour under this parent to merge with or borrow from, so it is left
    // short.
    if (child->count >= minimum || parent->count < 2) return;
    // Takes the left neighbour where there is one, else the right: slot 3 pairs children 2 and 3,
    // slot 0 pairs 0 and 1. keys[r] is then the bound between the two.
    const int l = slot > 0 ? slot - 1 : slot;
    const int r = l + 1;
    Node* left = parent->children[l];
    Node* right = parent->children[r];
    if (left->count + right->count <= capacity) {
        if (left->leaf)
            mergeLeaves(static_cast<Leaf*>(left), static_cast<Leaf*>(right));
        else
            mergeInners(static_cast<Inner*>(left), static_cast<Inner*>(right), parent->keys[r]);
        // Comes after the merge, which still needs keys[r] when the children are inner nodes.
        eraseChild(parent, r);
        parent->counts[l] = static_cast<std::uint32_t>(countOf(left));
        return;
    }
    if (left->leaf)
        borrowLeaves(static_cast<Leaf*>(left), static_cast<Leaf*>(right), parent->keys[r]);
    else
        borrowInners(static_cast<Inner*>(left), static_cast<Inner*>(right), parent->keys[r]);
    parent->counts[l] = static_cast<std::uint32_t>(countOf(left));
    parent->counts[r] = static_cast<std::uint32_t>(countOf(right));
}

void FrameIndex::mergeLeaves(Leaf* left, Leaf* right) {
    for (int i = 0; i < right->count; ++i)
        left->frames[left->count + i] = std::move(right->frames[i]);
    left->count += right->count;
    // Takes the right leaf out of the chain. m_last has to follow, or the next append would write
    // to the freed leaf.
    left->next = right->next;
    if (right->next)
        right->next->prev = left;
    else
        m_last = left;
    right->count = 0;
    // Both shortcuts to the leaf end before its memory does: the hint is cleared, and the new
    // counter value makes getNear ignore any Place taken earlier.
    if (m_hint == right) m_hint = nullptr;
    ++m_freedLeaves;
    freeLeaf(right);
}

void FrameIndex::mergeInners(Inner* left, Inner* right, const Key& separator) {
    right->keys[0] = separator;  // the bound of right's first child, among left's now
    for (int i = 0; i < right->count; ++i) {
        left->children[left->count + i] = right->children[i];
        left->counts[left->count + i] = right->counts[i];
        left->keys[left->count + i] = std::move(right->keys[i]);
    }
    left->count += right->count;
    right->count = 0;
    delete right;
}

void FrameIndex::borrowLeaves(Leaf* left, Leaf* right, Key& separator) {
    // Shares the entries of both evenly.
    const int wantLeft = (left->count + right->count) / 2;
    // With 10 entries left and 60 right, the left leaf should have 35: the right one's first 25 go
    // over, its other 35 shift down, and slots 35 to 59 are emptied.
    if (left->count < wantLeft) {
        const int move = wantLeft - left->count;
        for (int i = 0; i < move; ++i) left->frames[left->count + i] = std::move(right->frames[i]);
        for (int i = move; i < right->count; ++i)
            right->frames[i - move] = std::move(right->frames[i]);
        // A moved-from frame still has its plain fields, such as the deletion mark, so the vacated
        // slots are reset to the empty state that insertFrame counts on.
        for (int i = right->count - move; i < right->count; ++i) right->frames[i] = Frame{};
        left->count += move;
        right->count -= move;
    } else {
        const int move = left->count - wantLeft;
        // Shifts from the top down so that no frame is overwritten before it has moved.
        for (int i = right->count - 1; i >= 0; --i)
            right->frames[i + move] = std::move(right->frames[i]);
        for (int i = 0; i < move; ++i) right->frames[i] = std::move(left->frames[wantLeft + i]);
        for (int i = wantLeft; i < left->count; ++i) left->frames[i] = Frame{};
        left->count -= move;
        right->count += move;
    }
    // The right leaf begins with another key now, and the parent's bound must match it or descents
    // would take the wrong child.
    separator = right->frames[0].key;
}

void FrameIndex::borrowInners(Inner* left, Inner* right, Key& separator) {
    // Shares the children of both evenly; right's first child gets its bound back while they
    // move.
    const int wantLeft = (left->count + right->count) / 2;
    right->keys[0] = separator;
    if (left->count < wantLeft) {
        // With 2 children left and 10 right, 4 move over. The old separator becomes the key of the
        // left node's child 2, and the right node's former keys[4] becomes the new separator.
        const int move = wantLeft - left->count;
        for (int i = 0; i < move; ++i) {
            left->children[left->count + i] = right->children[i];
            left->counts[left->count + i] = right->counts[i];
            left->keys[left->count + i] = std::move(right->keys[i]);
        }
        for (int i = move; i < right->count; ++i) {
            right->children[i - move] = right->children[i];
            right->counts[i - move] = right->counts[i];
            right->keys[i - move] = std::move(right->keys[i]);
        }
        left->count += move;
        right->count -= move;
    } else {
        const int move = left->count - wantLeft;
        for (int i = right->count - 1; i >= 0; --i) {
            right->children[i + move] = right->children[i];
            right->counts[i + move] = right->counts[i];
            right->keys[i + move] = std::move(right->keys[i]);
        }
        for (int i = 0; i < move; ++i) {
            right->children[i] = left->children[wantLeft + i];
            right->counts[i] = left->counts[wantLeft + i];
            right->keys[i] = std::move(left->keys[wantLeft + i]);
        }
        left->count -= move;
        right->count += move;
    }
    // Slot 0 held a real bound only during the move; that key now belongs to the parent.
    separator = std::move(right->keys[0]);
    right->keys[0] = Key();
}

void FrameIndex::shrinkRoot() noexcept {
    // A root with one child only adds a step to each descent, so that child takes its place. A
    // root that is a leaf stays even when empty.
    while (!m_root->leaf && m_root->count == 1) {
        auto* old = static_cast<Inner*>(m_root);
        m_root = old->children[0];
        old->count = 0;
        delete old;
    }
}

#ifdef VARN_CHECK_INVARIANTS

namespace {

[[noreturn]] void brokenRule(const char* rule) {
    std::fprintf(stderr, "FrameIndex: %s\n", rule);
    std::abort();
}

void require(bool holds, const char* rule) {
    if (!holds) brokenRule(rule);
}

// Length and offset are not looked at.
bool isEmptyFrame(const Frame& f) {
    return f.key.isInt() && f.key.asInt() == 0 && f.value.isNull() && !f.deleted;
}

// Visits the leaves from left to right and passes the bounds down. With separators 20 and 40, the
// children must hold keys below 20, from 20 up to but not including 40, and from 40 on, within the
// limits given from above. `previous` carries over from leaf to leaf, so order is checked across
// their borders too.
struct TreeWalk {
    std::vector<const FrameIndex::Leaf*> leaves;
    int leafDepth = -1;
    const Key* previous = nullptr;  // the last key seen in key order

    // Entries under `node`, whose keys lie in [lower, upper) (nullptr: unbounded).
    std::size_t walk(const FrameIndex::Node* node, const Key* lower, const Key* upper, int depth,
                     bool isRoot) {
        if (node->leaf) {
            const auto* leaf = static_cast<const FrameIndex::Leaf*>(node);
            require(leaf->count >= 0 && leaf->count <= FrameIndex::kLeafCapacity,
                    "a leaf's count lies within its capacity");
            if (leafDepth < 0) leafDepth = depth;
            require(leafDepth == depth, "every leaf lies at the same depth");
            for (int i = 0; i < leaf->count; ++i) {
                const Key& key = leaf->frames[i].key;
                require(!previous || Key::compareKeys(*previous, key) < 0,
                        "keys rise strictly in key order");
                require(!lower || Key::compareKeys(*lower, key) <= 0,
                        "no key lies below its separator");
                require(!upper || Key::compareKeys(key, *upper) < 0,
                        "every key lies below the next separator");
                previous = &key;
            }
            for (int i = leaf->count; i < FrameIndex::kLeafCapacity; ++i)
                require(isEmptyFrame(leaf->frames[i]), "slots past a leaf's count are empty");
            leaves.push_back(leaf);
            return static_cast<std::size_t>(leaf->count);
        }
        const auto* inner = static_cast<const FrameIndex::Inner*>(node);
        require(inner->count >= 1 && inner->count <= FrameIndex::kInnerCapacity,
                "an inner node has between one child and its capacity");
        // An inner node below the root may have a single child, as an append along the right edge
        // creates one; for the root, shrinkRoot rules that out.
        require(!isRoot || inner->count >= 2, "an inner root has two children or more");
        std::size_t total = 0;
        for (int i = 0; i < inner->count; ++i) {
            // Starts at 2 because keys[0] is not a separator.
            if (i >= 2)
                require(Key::compareKeys(inner->keys[i - 1], inner->keys[i]) < 0,
                        "an inner node's separators rise strictly");
            const Key* from = i >= 1 ? &inner->keys[i] : lower;
            const Key* to = i + 1 < inner->count ? &inner->keys[i + 1] : upper;
            const std::size_t under = walk(inner->children[i], from, to, depth + 1, false);
            require(inner->counts[i] == under, "an inner node counts the entries under each child");
            total += under;
        }
        return total;
    }
};

}  // namespace

void FrameIndex::checkInvariants() const {
    if (!m_root) {
        require(m_count == 0 && !m_first && !m_last, "an empty index has no leaves");
        return;
    }
    TreeWalk tree;
    const std::size_t total = tree.walk(m_root, nullptr, nullptr, 0, true);
    require(total == m_count, "the index's size is the number of entries in its leaves");
    require(m_first == tree.leaves.front() && m_last == tree.leaves.back(),
            "the first and last leaves are the tree's outermost");
    const Leaf* prev = nullptr;
    std::size_t i = 0;
    // Compares the chain with the leaves the walk collected. A chain that runs in a circle fails
    // the size test instead of looping for ever.
    for (const Leaf* leaf = m_first; leaf; leaf = leaf->next, ++i) {
        require(i < tree.leaves.size() && tree.leaves[i] == leaf,
                "the leaf links follow the tree's order");
        require(leaf->prev == prev, "each leaf links back to the one before it");
        prev = leaf;
    }
    require(i == tree.leaves.size(), "the leaf links reach every leaf");
}

#endif

// ---- Iteration

void FrameIndex::seek(const Key& key, bool strictly, Leaf*& leaf, int& slot) const noexcept {
    // Finds the first entry at or after `key`, or strictly after it; a null leaf means the end.
    // Among 10, 20 and 30, key 20 gives 20, or 30 when strict, and 35 gives the end.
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

void FrameIndex::detachIterators() const noexcept {
    for (const Iterator* it = m_iterators; it;) {
        // Read before the links are cleared, or the walk would stop at the first iterator. A
        // linked iterator stands on a leaf, so its key can be copied without a test.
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

// A copy of an attached iterator enters the list itself; a copy of a detached one takes just the
// key and stays out of the list until it is used.
FrameIndex::Iterator::Iterator(const Iterator& other)
    : m_index(other.m_index), m_detached(other.m_detached), m_key(other.m_key) {
    if (other.m_leaf) attach(other.m_leaf, other.m_slot);
}

FrameIndex::Iterator& FrameIndex::Iterator::operator=(const Iterator& other) {
    if (this == &other) return *this;
    // Must precede the change of m_index, since it may have to update the old index's list head.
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

// Keeps the rule that an iterator is in the list exactly while it stands on a leaf. The end has no
// leaf, so detachIterators need not look at it.
void FrameIndex::Iterator::attach(Leaf* leaf, int slot) const {
    m_leaf = leaf;
    m_slot = slot;
    m_detached = false;
    if (!leaf)
        unlink();
    else if (!m_linked)
        link();
}

// If the saved entry has been removed in the meantime, the iterator comes to stand on the next
// one, or at the end.
void FrameIndex::Iterator::resolve() const {
    if (!m_detached) return;
    Leaf* leaf;
    int slot;
    m_index->seek(m_key, false, leaf, slot);
    m_detached = false;
    attach(leaf, slot);
}

Frame& FrameIndex::Iterator::operator*() const {
    resolve();
    return m_leaf->frames[m_slot];
}

FrameIndex::Iterator& FrameIndex::Iterator::operator++() {
    if (m_detached) {
        Leaf* leaf;
        int slot;
        // The strict search goes past the saved key whether or not its entry still exists, so a
        // loop may remove the current entry and then step on without missing the next.
        m_index->seek(m_key, true, leaf, slot);
        m_detached = false;
        attach(leaf, slot);
        return *this;
    }
    if (!m_leaf) return *this;
    if (m_slot + 1 < m_leaf->count) {
        ++m_slot;
        // Stepping from slot 4 to 5 asks for the value in slot 13, so that it may be in the cache
        // by the time the loop arrives.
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

// Both sides are resolved first, as a detached iterator has no leaf and would otherwise pass for
// the end. End iterators are equal to one another, a default-constructed one included.
bool operator==(const FrameIndex::Iterator& a, const FrameIndex::Iterator& b) {
    a.resolve();
    b.resolve();
    return a.m_leaf == b.m_leaf && (a.m_leaf == nullptr || a.m_slot == b.m_slot);
}

}  // namespace varn
