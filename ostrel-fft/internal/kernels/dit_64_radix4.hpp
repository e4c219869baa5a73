#pragma once
// 64-point codelets: three radix-4 stages through two local arrays. Stage 1 consumes all of src
// (gathered through bitrevSize64Radix4) and only stage 3 writes the work buffer, so dst, src and
// scratch may be one array. Stages 2 and 3 multiply by their twiddles including tw[0]; no entry
// above tw[45] is read.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"
#include "ostrel-fft/internal/kernels/dit.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool inverseDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool forwardDIT64Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;
bool inverseDIT64Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; the inverse scales each part by 1/64 as the last
// stage writes dst, or in the copy to dst, so after an in-place inverse scratch holds the
// unscaled result.
template <bool Inverse, class C>
bool dit64Radix4(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                 std::span<C> scratch) noexcept {
  if (!lengthsHold<64>(dst, src, twiddle, scratch)) return false;
  std::array<C, 64> stage1;
  std::array<C, 64> stage2;
  for (std::size_t g = 0; g < 16; ++g) {
    std::array<C, 4> a;
#pragma GCC unroll 4
    for (std::size_t m = 0; m < 4; ++m) {
      a[m] = src[static_cast<std::size_t>(bitrevSize64Radix4[4 * g + m])];
    }
    const std::array<C, 4> y = fourPoint<Inverse>(a[0], a[1], a[2], a[3]);
#pragma GCC unroll 4
    for (std::size_t m = 0; m < 4; ++m) store(stage1.data() + 4 * g + m, y[m]);
  }
  radix4Stage<64, 4, Inverse, true>(stage1.data(), stage2.data(), twiddle, FourPoint<Inverse>{});
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  radix4Stage<64, 16, Inverse, true>(stage2.data(), work, twiddle, FourPoint<Inverse>{},
                                     lastStageScale<64, Inverse>(work, dst));
  copyScaledToDst<64, Inverse>(work, dst);
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
