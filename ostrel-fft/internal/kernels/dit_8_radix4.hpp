#pragma once
// 8-point codelets: 4-point transforms of the even and the odd samples with exact quarter
// rotations, combined by one radix-2 stage with tw[1], tw[2], tw[3]. The radix-8 codelets
// perform the same operations and give the same bits.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT8Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool inverseDIT8Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool forwardDIT8Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;
bool inverseDIT8Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; the inverse scales dst part by part after the copy.
template <bool Inverse, class C>
bool dit8Halves(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                std::span<C> scratch) noexcept {
  if (!lengthsHold<8>(dst, src, twiddle, scratch)) return false;
  const std::array<C, 4> e = fourPoint<Inverse>(src[0], src[2], src[4], src[6]);
  const std::array<C, 4> o = fourPoint<Inverse>(src[1], src[3], src[5], src[7]);
  std::array<C, 4> t;
  t[0] = o[0];
  for (std::size_t k = 1; k < 4; ++k) t[k] = mul(twiddleFor<Inverse>(twiddle[k]), o[k]);
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  for (std::size_t k = 0; k < 4; ++k) {
    work[k] = add(e[k], t[k]);
    work[k + 4] = sub(e[k], t[k]);
  }
  copyToDst<8>(work, dst);
  if constexpr (Inverse) scalePass<8>(dst.data());
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
