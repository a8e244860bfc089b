// Sorting and sizing the large work tables of a replay and a compaction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "storage/env.h"
#include "storage/internal/page_array.h"

namespace varn {

// Room for `n` elements; a table of more than a few pages takes a whole page block, so that it
// comes in huge pages where the system allows.
template <class T>
void reservePages(PageArray<T>& array, std::size_t n) {
    if (n * sizeof(T) > kFewPages) n = std::max(n, kPageBlockMinimum / sizeof(T));
    array.reserve(n);
}

// Sorts by an unsigned key of up to 64 bits, 11 bits at a time from the lowest, keeping the
// order of equal keys. One pass counts every digit; a digit all items share costs nothing
// more. Comparison sorts of a large box's frames were a good part of a compaction and of
// a replay.
template <class T, class KeyOf>
void radixSort(PageArray<T>& items, KeyOf keyOf) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<std::size_t> counts(kDigits * kBuckets);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = keyOf(items[i]);
        for (int d = 0; d < kDigits; ++d)
            ++counts[d * kBuckets + ((key >> (d * kBits)) & (kBuckets - 1))];
    }
    PageArray<T> other;
    for (int d = 0; d < kDigits; ++d) {
        std::size_t* starts = counts.data() + d * kBuckets;
        if (std::find(starts, starts + kBuckets, n) != starts + kBuckets) continue;
        if (other.empty()) {
            reservePages(other, n);
            other.assignZeroed(n);
        }
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) sum += std::exchange(starts[b], sum);
        for (std::size_t i = 0; i < n; ++i) {
            const T& item = items[i];
            other[starts[(keyOf(item) >> (d * kBits)) & (kBuckets - 1)]++] = item;
        }
        std::swap(items, other);
    }
}

}  // namespace varn
