// An ordered index of frames by key that also finds the n-th entry: a skip list whose links
// carry widths (how many entries a link advances).
#pragma once

#include <cstdint>
#include <optional>

#include "frame.h"

namespace varn {

class IndexableSkipList {
public:
    static constexpr int kMaxHeight = 12;

    struct Node;

    IndexableSkipList();
    ~IndexableSkipList();
    IndexableSkipList(const IndexableSkipList&) = delete;
    IndexableSkipList& operator=(const IndexableSkipList&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return m_count; }
    [[nodiscard]] int height() const noexcept { return m_height; }

    // The live frame under `key`, or nullptr.
    [[nodiscard]] Frame* get(const Key& key) const noexcept;
    // The frame at `position` of the key order; RangeError outside 0..size-1.
    [[nodiscard]] Frame& at(std::size_t position) const;
    // Inserts or replaces; returns the replaced frame.
    std::optional<Frame> insert(Frame frame);
    // Removes `key`; returns the removed frame.
    std::optional<Frame> remove(const Key& key);
    void clear() noexcept;

    class Iterator {
    public:
        using value_type = Frame;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(Node* node) : m_node(node) {}
        Frame& operator*() const;
        Frame* operator->() const { return &**this; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_node == b.m_node; }

    private:
        Node* m_node = nullptr;
    };

    // Level 0 in key order; reads the list as it is while iterated. Erasing the node an
    // iterator stands on invalidates that iterator.
    [[nodiscard]] Iterator begin() const;
    [[nodiscard]] Iterator end() const { return Iterator(); }

private:
    int randomLevel();
    // Fills update[i] with the last node before `key` on each level, rank[i] with its
    // distance from the head.
    Node* findPredecessors(const Key& key, Node** update, std::size_t* rank) const noexcept;

    Node* m_head;
    std::uint64_t m_random;
    int m_height = 1;
    std::size_t m_count = 0;
};

}  // namespace varn
