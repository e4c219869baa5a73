/*
 * Serves twiddle tables from one cache per precision. A lookup uses a borrowed key; only a miss
 * goes on to size, allocate, prepare and insert, in that order. The two getters pass a registry
 * entry's signature and hooks into this shared path.
 */
#include "ostrel-fft/internal/kernels/twiddle_cache.hpp"

#include <functional>

namespace ostrel::fft::kernels {

std::size_t preparedTwiddleKeyHash::operator()(const preparedTwiddleKeyView& k) const noexcept {
  const std::size_t h = std::hash<std::string_view>{}(k.signature);
  return h ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ull) ^ (k.inverse ? 0x5bd1e995u : 0u);
}

// The hooks are not part of the key: entries with equal signature, size and direction share one
// table, so their hooks must produce the same contents.
template <class C>
std::span<const C> preparedTwiddleCache<C>::get(std::int64_t n, bool inverse, std::string_view signature,
                                                registry::TwiddleSizeFunc size,
                                                registry::PrepareTwiddleFunc<C> prepare, AllocFunc alloc) {
  if (size == nullptr || prepare == nullptr) {
    return {};
  }
  if (const auto* e = m.Find(preparedTwiddleKeyView{n, inverse, signature})) {
    return e->data;
  }
  const std::int64_t count = size(n);
  if (count <= 0) {
    return {};
  }
  memory::AlignedArray<C> table = alloc(count);
  if (table.View.empty()) {
    return {};
  }
  // The table is filled before Insert makes it visible, because readers take no lock.
  prepare(n, inverse, table.View);
  // The view stays valid across the move, since a moved vector hands over its heap block.
  preparedTwiddleEntry<C> entry{table.View, std::move(table.Buffer)};
  return m.Insert(preparedTwiddleKey{n, inverse, std::string(signature)}, std::move(entry)).data;
}

// The body of get is visible only in this .cpp, so a further element type needs its own
// instantiation here.
template class preparedTwiddleCache<fftypes::Complex64>;
template class preparedTwiddleCache<fftypes::Complex128>;

constinit support::Immortal<preparedTwiddleCache<fftypes::Complex64>> preparedTwiddleCache64;
constinit support::Immortal<preparedTwiddleCache<fftypes::Complex128>> preparedTwiddleCache128;

std::span<const fftypes::Complex64> GetPreparedTwiddle64(const registry::CodeletEntry<fftypes::Complex64>& entry,
                                                         std::int64_t n, bool inverse) {
  return preparedTwiddleCache64.value.get(n, inverse, entry.Signature, entry.TwiddleSize, entry.PrepareTwiddle,
                                          memory::AllocAlignedComplex64);
}

std::span<const fftypes::Complex128> GetPreparedTwiddle128(
    const registry::CodeletEntry<fftypes::Complex128>& entry, std::int64_t n, bool inverse) {
  return preparedTwiddleCache128.value.get(n, inverse, entry.Signature, entry.TwiddleSize, entry.PrepareTwiddle,
                                           memory::AllocAlignedComplex128);
}

}  // namespace ostrel::fft::kernels
