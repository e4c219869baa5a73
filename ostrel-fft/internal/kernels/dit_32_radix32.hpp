#pragma once
// 32-point codelets: the direct transform, each output one running sum of 32 full complex
// products x_j·w_((k·j) mod 32) from (+0, +0), tw[0] included (so an infinite input meets
// 0·inf). src is read while the work buffer is written: when dst is src, scratch must overlap
// neither.

#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept;
bool inverseDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept;
bool forwardDIT32Radix32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) noexcept;
bool inverseDIT32Radix32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; the inverse scales dst part by part after the copy.
template <bool Inverse, class C>
bool dit32Radix32(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                  std::span<C> scratch) noexcept {
  if (!lengthsHold<32>(dst, src, twiddle, scratch)) return false;
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  for (std::size_t k = 0; k < 32; ++k) {
    C sum{Real<C>(0), Real<C>(0)};
    for (std::size_t j = 0; j < 32; ++j) {
      sum = add(sum, mul(src[j], twiddleFor<Inverse>(twiddle[(k * j) % 32])));
    }
    work[k] = sum;
  }
  copyToDst<32>(work, dst);
  if constexpr (Inverse) scalePass<32>(dst.data());
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
