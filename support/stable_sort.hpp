#pragma once
// Stable sorts that never allocate, for the audio thread.

#include <algorithm>
#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>

namespace support {

// Binary insertion sort: O(n log n) comparisons, O(n^2) moves in the worst case, O(n) on input
// that is already sorted or made of a few sorted runs (the usual shape of per-block changes).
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

// Natural merge sort through caller-supplied scratch: each pass merges neighbouring sorted runs
// from one buffer into the other, so input made of r runs takes O(n log r) comparisons and
// moves: O(n) when sorted or made of a few sorted runs, O(n log n) at worst. scratch must not
// overlap items; its elements are left in an unspecified (moved-from) state. With less scratch
// than items this falls back to the insertion sort above rather than overrun it.
template <class T, class Less>
void StableSort(std::span<T> items, std::span<T> scratch, Less less) noexcept(
    noexcept(less(items[0], items[0])) && std::is_nothrow_move_assignable_v<T>) {
  const size_t n = items.size();
  if (n < 2) return;
  if (scratch.size() < n) {
    StableSort(items, less);
    return;
  }
  // The end of the non-descending run that starts at i (i < n).
  auto runEnd = [&less, n](const T* s, size_t i) {
    while (++i < n && !less(s[i], s[i - 1])) {
    }
    return i;
  };
  T* src = items.data();
  T* dst = scratch.data();
  for (;;) {
    size_t lo = 0;
    size_t mid = runEnd(src, 0);
    if (mid == n) break;  // one run: sorted
    for (;;) {
      if (mid == n) {  // an odd run out: carried over as it is
        std::move(src + lo, src + n, dst + lo);
        break;
      }
      const size_t hi = runEnd(src, mid);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // Ties take the left run first, which keeps equal elements in order.
        if (less(src[j], src[i])) dst[k++] = std::move(src[j++]);
        else dst[k++] = std::move(src[i++]);
      }
      std::move(src + j, src + hi, std::move(src + i, src + mid, dst + k));
      if (hi == n) break;
      lo = hi;
      mid = runEnd(src, lo);
    }
    std::swap(src, dst);
  }
  if (src != items.data()) std::move(src, src + n, items.data());
}

}  // namespace support
