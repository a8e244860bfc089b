// An array of plain elements in page blocks (env.h): the work tables of a large replay.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "storage/env.h"

namespace varn {

// Keeps trivially copyable elements in one block from allocatePages, so growing is a plain memcpy
// and no destructors need to run. One array owns the block: copying is deleted, and a move leaves
// the source empty with capacity zero. m_capacity counts elements and gives freePages its byte
// count, so it must change together with m_data. Pointers and references into the array go stale
// when it grows or is reset, and indexing is unchecked.
template <class T>
class PageArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PageArray() = default;
    ~PageArray() { freePages(m_data, m_capacity * sizeof(T)); }
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;
    PageArray(PageArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    PageArray& operator=(PageArray&& other) noexcept {
        if (this != &other) {
            freePages(m_data, m_capacity * sizeof(T));
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }

    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    [[nodiscard]] bool empty() const noexcept { return m_size == 0; }
    [[nodiscard]] T* data() noexcept { return m_data; }
    [[nodiscard]] T* begin() noexcept { return m_data; }
    [[nodiscard]] T* end() noexcept { return m_data + m_size; }
    T& operator[](std::size_t i) noexcept { return m_data[i]; }
    const T& operator[](std::size_t i) const noexcept { return m_data[i]; }

    void reserve(std::size_t n) {
        // Never shrinks: a smaller request keeps the block and its contents.
        if (n <= m_capacity) return;
        T* bigger = static_cast<T*>(allocatePages(n * sizeof(T)));
        if (m_size) std::memcpy(static_cast<void*>(bigger), m_data, m_size * sizeof(T));
        freePages(m_data, m_capacity * sizeof(T));
        m_data = bigger;
        m_capacity = n;
    }
    void push_back(const T& value) {
        // Doubling keeps appends cheap on average: an empty array goes to 1024 elements, then
        // 2048; one reserved at exactly 3000 goes to 6000.
        if (m_size == m_capacity) reserve(std::max<std::size_t>(1024, 2 * m_capacity));
        m_data[m_size++] = value;
    }
    // n elements, every byte zero.
    void assignZeroed(std::size_t n) {
        // Dropping the old elements first spares reserve from copying what is about to be zeroed.
        m_size = 0;
        // Must be read before reserve, which raises m_capacity to n and would make this false
        // every time.
        const bool fresh = n > m_capacity;
        reserve(n);
        // Page blocks come zeroed from the system; writing zeros would only touch them twice.
        if (!fresh || n * sizeof(T) < kPageBlockMinimum)
            std::memset(static_cast<void*>(m_data), 0, n * sizeof(T));
        m_size = n;
    }
    // Gives the memory back.
    void reset() noexcept {
        freePages(m_data, m_capacity * sizeof(T));
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace varn
