#pragma once
// 16-point codelets: one 16-point kernel call on the input gathered through bitrevSize16Radix2.
// Every input is read before the first store and scratch is never written, so dst, src and
// scratch may all be one array. The inverse multiplies each part by 1/16 as it stores.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/dit.hpp"
#include "ostrel-fft/internal/kernels/dit_256_radix16.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT16Radix16Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept;
bool inverseDIT16Radix16Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept;
bool forwardDIT16Radix16Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) noexcept;
bool inverseDIT16Radix16Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) noexcept;

namespace detail {

template <bool Inverse, class C>
bool dit16Radix16(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                  std::span<C> scratch) noexcept {
  if (!lengthsHold<16>(dst, src, twiddle, scratch)) return false;
  std::array<C, 16> v;
#pragma GCC unroll 16
  for (std::size_t i = 0; i < 16; ++i) {
    v[i] = src[static_cast<std::size_t>(bitrevSize16Radix2[i])];
  }
  const std::array<C, 16> r = fft16<Inverse>(v);
#pragma GCC unroll 16
  for (std::size_t k = 0; k < 16; ++k) {
    store(dst.data() + k, Inverse ? scaleParts(r[k], inverseScale<16, C>) : r[k]);
  }
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
