// The index built whole, bottom-up, in full nodes: from frames in key order, and from the
// frames a replay staged in leaf-sized blocks, moved into key order in place.
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "storage/env.h"
#include "storage/internal/frame_index.h"

namespace varn {

void FrameIndex::assignSorted(std::size_t count, const std::function<Frame()>& next) {
    clear();
    if (count == 0) return;
    // Leaves as full as the count allows, the remainder spread so that none is short.
    const std::size_t leafCount = (count + kLeafCapacity - 1) / kLeafCapacity;
    std::vector<Leaf*> leaves;
    leaves.reserve(leafCount);
    for (std::size_t i = 0; i < leafCount; ++i) {
        const std::size_t n = count / leafCount + (i < count % leafCount ? 1 : 0);
        auto* leaf = new Leaf();
        for (std::size_t k = 0; k < n; ++k) leaf->frames[k] = next();
        leaf->count = static_cast<int>(n);
        leaves.push_back(leaf);
    }
    buildAbove(leaves, count);
    checkAfterChange();
}

FrameIndex::Staging::~Staging() {
    for (Leaf* leaf : m_leaves) freeLeaf(leaf);
    if (m_slab) releaseSlab(m_slab);
}

void FrameIndex::Staging::reserve(std::size_t frames) {
    const std::size_t leaves = (frames + kLeafCapacity - 1) / kLeafCapacity;
    m_leaves.reserve(leaves);
    const std::size_t have = m_slab ? m_slab->capacity - m_slab->made : 0;
    if (leaves <= m_leaves.size() + have) return;
    const std::size_t more = leaves - m_leaves.size() - have;
    const std::size_t bytes = kSlabHeader + more * sizeof(Leaf);
    if (bytes < kPageBlockMinimum) return;  // leaves by themselves then
    auto* slab = new (allocatePages(bytes)) Slab{bytes, more};
    if (m_slab) releaseSlab(m_slab);
    m_slab = slab;
}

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
    if (staging.m_slab) releaseSlab(std::exchange(staging.m_slab, nullptr));
    const std::size_t keep = (n + kLeafCapacity - 1) / kLeafCapacity;
    for (std::size_t i = keep; i < leaves.size(); ++i) freeLeaf(leaves[i]);
    leaves.resize(keep);
    for (std::size_t i = 0; i < keep; ++i) {
        Leaf* leaf = leaves[i];
        leaf->count = static_cast<int>(i + 1 < keep ? kLeafCapacity : n - i * kLeafCapacity);
        for (int k = leaf->count; k < kLeafCapacity; ++k) leaf->frames[k] = Frame{};
    }
    buildAbove(leaves, n);
    checkAfterChange();
}

void FrameIndex::buildAbove(std::vector<Leaf*>& leaves, std::size_t count) {
    if (leaves.empty()) return;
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
            const std::size_t n = level.size() / parents + (i < level.size() % parents ? 1 : 0);
            auto* inner = new Inner();
            for (std::size_t k = 0; k < n; ++k, ++at) {
                inner->children[k] = level[at].node;
                inner->counts[k] = static_cast<std::uint32_t>(countOf(level[at].node));
                if (k > 0) inner->keys[k] = std::move(level[at].first);
            }
            inner->count = static_cast<int>(n);
            up.push_back({inner, std::move(level[at - n].first)});
        }
        level = std::move(up);
    }
    m_root = level.front().node;
    m_count = count;
}

}  // namespace varn
