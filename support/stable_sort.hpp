#pragma once
// A stable sort that never allocates, for the audio thread.
//
// Binary insertion sort: O(n log n) comparisons, O(n^2) moves in the worst case, O(n) on input
// that is already sorted or made of a few sorted runs (the usual shape of per-block changes).

#include <cstddef>
#include <span>
#include <utility>

namespace support {

template <class T, class Less>
void StableSort(std::span<T> items, Less less) noexcept(noexcept(less(items[0], items[0]))) {
  for (size_t i = 1; i < items.size(); ++i) {
    if (!less(items[i], items[i - 1])) continue;  // already in place: the common case
    // First position whose element is greater than items[i] keeps equal elements in order.
    size_t lo = 0, hi = i - 1;
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (less(items[i], items[mid])) hi = mid;
      else lo = mid + 1;
    }
    T v = std::move(items[i]);
    for (size_t k = i; k > lo; --k) items[k] = std::move(items[k - 1]);
    items[lo] = std::move(v);
  }
}

}  // namespace support
