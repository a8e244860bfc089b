#include "skip_list.h"

#include <bit>
#include <new>

#include "errors.h"

namespace varn {

// A node is one allocation: this header, then `height` next pointers, then `height` widths.
// Every box entry costs one node, so the layout is kept tight.
struct IndexableSkipList::Node {
    Frame frame;
    std::uint8_t height;

    Node** next() { return reinterpret_cast<Node**>(this + 1); }
    std::uint32_t* width() { return reinterpret_cast<std::uint32_t*>(next() + height); }

    static Node* create(int height, Frame&& frame) {
        void* mem = ::operator new(sizeof(Node) + height * (sizeof(Node*) + sizeof(std::uint32_t)));
        auto* node = new (mem) Node{std::move(frame), static_cast<std::uint8_t>(height)};
        for (int i = 0; i < height; ++i) {
            node->next()[i] = nullptr;
            node->width()[i] = 0;
        }
        return node;
    }
    static void destroy(Node* node) noexcept {
        node->~Node();
        ::operator delete(node);
    }
};

static_assert(alignof(IndexableSkipList::Node) >= alignof(IndexableSkipList::Node*));

IndexableSkipList::IndexableSkipList()
    : m_head(Node::create(kMaxHeight, Frame{})),
      m_random(0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(this)) {}

IndexableSkipList::~IndexableSkipList() {
    clear();
    Node::destroy(m_head);
}

void IndexableSkipList::clear() noexcept {
    Node* n = m_head->next()[0];
    while (n) {
        Node* following = n->next()[0];
        Node::destroy(n);
        n = following;
    }
    for (int i = 0; i < kMaxHeight; ++i) {
        m_head->next()[i] = nullptr;
        m_head->width()[i] = 0;
    }
    m_height = 1;
    m_count = 0;
}

int IndexableSkipList::randomLevel() {
    // xorshift64*; each set low bit is one head of a fair coin.
    m_random ^= m_random >> 12;
    m_random ^= m_random << 25;
    m_random ^= m_random >> 27;
    const std::uint64_t r = m_random * 0x2545F4914F6CDD1Dull;
    int level = std::countr_one(r);
    if (level > kMaxHeight - 1) level = kMaxHeight - 1;
    return level;
}

IndexableSkipList::Node* IndexableSkipList::findPredecessors(const Key& key, Node** update,
                                                             std::size_t* rank) const noexcept {
    Node* x = m_head;
    std::size_t pos = 0;
    for (int i = m_height - 1; i >= 0; --i) {
        Node* n;
        while ((n = x->next()[i]) && Key::compareKeys(n->frame.key, key) < 0) {
            pos += x->width()[i];
            x = n;
        }
        update[i] = x;
        rank[i] = pos;
    }
    return x->next()[0];
}

Frame* IndexableSkipList::get(const Key& key) const noexcept {
    Node* x = m_head;
    for (int i = m_height - 1; i >= 0; --i) {
        Node* n;
        while ((n = x->next()[i])) {
            const int c = Key::compareKeys(n->frame.key, key);
            if (c < 0) x = n;
            else if (c == 0) return &n->frame;
            else break;
        }
    }
    return nullptr;
}

Frame& IndexableSkipList::at(std::size_t position) const {
    if (position >= m_count)
        throw RangeError("RangeError (index): Index out of range: index should be less than " +
                         std::to_string(m_count) + ": " + std::to_string(position));
    Node* x = m_head;
    std::size_t p = position;
    for (int i = m_height - 1; i >= 0; --i) {
        Node* n;
        while ((n = x->next()[i]) && x->width()[i] <= p) {
            p -= x->width()[i];
            x = n;
        }
    }
    return x->next()[0]->frame;
}

std::optional<Frame> IndexableSkipList::insert(Frame frame) {
    Node* update[kMaxHeight];
    std::size_t rank[kMaxHeight];
    Node* found = findPredecessors(frame.key, update, rank);
    if (found && Key::compareKeys(found->frame.key, frame.key) == 0) {
        std::optional<Frame> old(std::move(found->frame));
        found->frame = std::move(frame);
        return old;
    }
    int level = randomLevel();
    if (level >= m_height) {
        level = m_height;
        update[level] = m_head;
        rank[level] = 0;
        ++m_height;
    }
    Node* node = Node::create(level + 1, std::move(frame));
    const std::size_t index = rank[0];  // entries before the new node
    for (int i = 0; i <= level; ++i) {
        Node* prev = update[i];
        node->next()[i] = prev->next()[i];
        if (node->next()[i])
            node->width()[i] =
                static_cast<std::uint32_t>(prev->width()[i] + rank[i] - index);
        prev->next()[i] = node;
        prev->width()[i] = static_cast<std::uint32_t>(index - rank[i] + 1);
    }
    for (int i = level + 1; i < m_height; ++i)
        if (update[i]->next()[i]) ++update[i]->width()[i];
    ++m_count;
    return std::nullopt;
}

std::optional<Frame> IndexableSkipList::remove(const Key& key) {
    Node* update[kMaxHeight];
    std::size_t rank[kMaxHeight];
    Node* target = findPredecessors(key, update, rank);
    if (!target || Key::compareKeys(target->frame.key, key) != 0) return std::nullopt;
    for (int i = 0; i < m_height; ++i) {
        Node* prev = update[i];
        if (prev->next()[i] == target) {
            prev->next()[i] = target->next()[i];
            prev->width()[i] = prev->next()[i] ? prev->width()[i] + target->width()[i] - 1 : 0;
        } else if (prev->next()[i]) {
            --prev->width()[i];
        }
    }
    if (m_height > 1 && !m_head->next()[m_height - 1]) --m_height;
    --m_count;
    std::optional<Frame> old(std::move(target->frame));
    Node::destroy(target);
    return old;
}

IndexableSkipList::Iterator IndexableSkipList::begin() const {
    return Iterator(m_head->next()[0]);
}

Frame& IndexableSkipList::Iterator::operator*() const { return m_node->frame; }

IndexableSkipList::Iterator& IndexableSkipList::Iterator::operator++() {
    m_node = m_node->next()[0];
    return *this;
}

}  // namespace varn
