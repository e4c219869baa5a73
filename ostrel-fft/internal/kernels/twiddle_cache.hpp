#pragma once
// The prepared-twiddle cache: per element type, the prepared table of a registry entry for one
// size and direction, built on the first request and kept for the process. Tables are 64-byte
// aligned, shared and read-only. Lookups take no lock; two threads missing one key may both
// build, the first table stored wins and both get it. [any-thread]

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel-fft/internal/concurrent/insert_only_map.hpp"
#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "ostrel-fft/internal/memory/aligned.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::kernels {

struct preparedTwiddleKey {
  std::int64_t size = 0;
  bool inverse = false;
  std::string signature;
  friend bool operator==(const preparedTwiddleKey&, const preparedTwiddleKey&) = default;
};

// A key that borrows its signature: lookups build this one, so a hit allocates nothing.
struct preparedTwiddleKeyView {
  std::int64_t size = 0;
  bool inverse = false;
  std::string_view signature;
  friend bool operator==(const preparedTwiddleKey& a, const preparedTwiddleKeyView& b) {
    return a.size == b.size && a.inverse == b.inverse && a.signature == b.signature;
  }
};

// Hashes both key forms alike, so a view finds the stored key's bucket.
struct preparedTwiddleKeyHash {
  std::size_t operator()(const preparedTwiddleKeyView& k) const noexcept;
  std::size_t operator()(const preparedTwiddleKey& k) const noexcept {
    return (*this)(preparedTwiddleKeyView{k.size, k.inverse, k.signature});
  }
};

template <class C>
struct preparedTwiddleEntry {
  std::span<const C> data;
  std::vector<std::byte> backing;  // owns data
};

template <class C>
class preparedTwiddleCache {
 public:
  using AllocFunc = memory::AlignedArray<C> (*)(std::int64_t n);

  constexpr preparedTwiddleCache() = default;

  // The table for (n, inverse, signature); empty when a hook is missing or size(n) <= 0, and
  // then nothing is stored.
  std::span<const C> get(std::int64_t n, bool inverse, std::string_view signature,
                         registry::TwiddleSizeFunc size, registry::PrepareTwiddleFunc<C> prepare,
                         AllocFunc alloc);

  // Tables stored so far.
  std::size_t size() const { return m.Size(); }

 private:
  concurrent::InsertOnlyMap<preparedTwiddleKey, preparedTwiddleEntry<C>, preparedTwiddleKeyHash> m;
};

extern support::Immortal<preparedTwiddleCache<fftypes::Complex64>> preparedTwiddleCache64;
extern support::Immortal<preparedTwiddleCache<fftypes::Complex128>> preparedTwiddleCache128;

// entry's prepared table for n and the direction, through the process-wide cache.
std::span<const fftypes::Complex64> GetPreparedTwiddle64(const registry::CodeletEntry<fftypes::Complex64>& entry,
                                                         std::int64_t n, bool inverse);
std::span<const fftypes::Complex128> GetPreparedTwiddle128(
    const registry::CodeletEntry<fftypes::Complex128>& entry, std::int64_t n, bool inverse);

}  // namespace ostrel::fft::kernels
