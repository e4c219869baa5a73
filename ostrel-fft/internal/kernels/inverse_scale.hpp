#pragma once
// The inverse factor 1/n of a power-of-two transform size (2 to 65536), for the front ends of the
// any-size kernels.

#include <array>
#include <bit>
#include <cstdint>

namespace ostrel::fft::kernels {

// 1/2^k, exact, so the same value as the division; a division would wait on every inverse call.
template <class R>
inline constexpr std::array<R, 17> kReciprocals = [] {
  std::array<R, 17> r{};
  for (int k = 0; k < 17; ++k) r[k] = R(1) / static_cast<R>(std::int64_t{1} << k);
  return r;
}();

// 1/n for an inverse, 1 for a forward transform; n a power of two no larger than 65536.
template <class R>
inline R directionScale(std::int64_t n, bool inverse) {
  return inverse ? kReciprocals<R>[std::countr_zero(static_cast<std::uint64_t>(n))] : R(1);
}

}  // namespace ostrel::fft::kernels
