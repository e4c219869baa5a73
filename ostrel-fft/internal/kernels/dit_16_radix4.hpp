#pragma once
// 16-point codelets: two radix-4 stages. Stage 1 reads the columns src[r], src[r + 4],
// src[r + 8], src[r + 12] into a local array, so every input is read before any store; stage 2
// multiplies by tw[k], tw[2k], tw[3k] including the products with tw[0].

#include <array>
#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT16Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool inverseDIT16Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool forwardDIT16Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;
bool inverseDIT16Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; the inverse scales dst part by part after the copy.
template <bool Inverse, class C>
bool dit16Radix4(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                 std::span<C> scratch) noexcept {
  if (!lengthsHold<16>(dst, src, twiddle, scratch)) return false;
  std::array<C, 16> stage1;
  for (std::size_t r = 0; r < 4; ++r) {
    const std::array<C, 4> y = fourPoint<Inverse>(src[r], src[r + 4], src[r + 8], src[r + 12]);
    for (std::size_t k = 0; k < 4; ++k) stage1[4 * r + k] = y[k];
  }
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  radix4Stage<16, 4, Inverse, true>(stage1.data(), work, twiddle, FourPoint<Inverse>{});
  copyToDst<16>(work, dst);
  if constexpr (Inverse) scalePass<16>(dst.data());
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
