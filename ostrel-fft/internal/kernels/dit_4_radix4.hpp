#pragma once
// 4-point codelets: one radix-4 butterfly. The twiddle table is not read (its length is still
// tested); the inverse scales each result by the complex value (1/4, 0), so an infinite part
// turns the other part into NaN.

#include <array>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT4Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool inverseDIT4Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool forwardDIT4Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;
bool inverseDIT4Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; all inputs are read before the first store.
template <bool Inverse, class C>
bool dit4Radix4(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                std::span<C> scratch) noexcept {
  if (!lengthsHold<4>(dst, src, twiddle, scratch)) return false;
  std::array<C, 4> x = fourPoint<Inverse>(src[0], src[1], src[2], src[3]);
  if constexpr (Inverse) {
    const C quarter{inverseScale<4, C>, Real<C>(0)};
    for (C& v : x) v = mul(v, quarter);
  }
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  for (std::size_t k = 0; k < 4; ++k) work[k] = x[k];
  copyToDst<4>(work, dst);
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
