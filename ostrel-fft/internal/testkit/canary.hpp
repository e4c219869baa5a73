#pragma once
// Buffers that show a routine touching what it must not: each view sits between guard elements
// holding a NaN payload no arithmetic produces, and Snapshot/Unchanged compare the whole storage
// bit for bit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::testkit {

template <class C>
class CanaryArray {
 public:
  static constexpr std::size_t kGuard = 16;

  // A view of n elements filled with a quiet NaN of a distinctive payload (so a routine that
  // reads an element it was not given yields NaN), or with the given values.
  explicit CanaryArray(std::size_t n) : storage_(n + 2 * kGuard), n_(n) {
    for (auto& c : storage_) {
      c = guardValue();
    }
  }
  CanaryArray(std::span<const C> values) : CanaryArray(values.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      storage_[kGuard + i] = values[i];
    }
  }

  std::span<C> View() { return {storage_.data() + kGuard, n_}; }
  std::span<const C> ConstView() const { return {storage_.data() + kGuard, n_}; }
  std::size_t size() const { return n_; }

  // True when no guard element before or after the view changed.
  bool GuardsIntact() const {
    const C g = guardValue();
    for (std::size_t i = 0; i < storage_.size(); ++i) {
      if ((i < kGuard || i >= kGuard + n_) && std::memcmp(&storage_[i], &g, sizeof(C)) != 0) {
        return false;
      }
    }
    return true;
  }

  std::vector<C> Snapshot() const { return storage_; }
  bool Unchanged(const std::vector<C>& snap) const {
    return snap.size() == storage_.size() &&
           std::memcmp(snap.data(), storage_.data(), storage_.size() * sizeof(C)) == 0;
  }

  static C guardValue() {
    using R = decltype(C::re);
    R nan;
    if constexpr (sizeof(R) == 4) {
      const std::uint32_t bits = 0x7FC0DEADu;
      std::memcpy(&nan, &bits, sizeof nan);
    } else {
      const std::uint64_t bits = 0x7FF8DEADBEEF0001ull;
      std::memcpy(&nan, &bits, sizeof nan);
    }
    return C{nan, nan};
  }

 private:
  std::vector<C> storage_;
  std::size_t n_;
};

}  // namespace ostrel::fft::testkit
