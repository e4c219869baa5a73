#pragma once
// 32-point codelets: the input permuted through bitrev32Radix4Then2 into the work buffer (even
// samples, then odd, each half base-4 digit reversed), two radix-4 stages over each half with
// exact quarter rotations (no products at j = 0), then one radix-2 stage whose product with
// tw[0] is carried out. src is read while the work buffer is written: when dst is src, scratch
// must overlap neither.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ostrel-fft/internal/kernels/butterflies.hpp"
#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

// Even samples then odd ones, each half in base-4 digit-reversed order; built at load.
extern std::span<const std::int64_t> bitrev32Radix4Then2;

bool forwardDIT32Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) noexcept;
bool inverseDIT32Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) noexcept;
bool forwardDIT32Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) noexcept;
bool inverseDIT32Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) noexcept;

namespace detail {

template <bool Inverse>
struct GenericButterfly4 {
  template <class C>
  std::array<C, 4> operator()(C a0, C a1, C a2, C a3) const noexcept {
    if constexpr (Inverse) {
      return butterfly4Inverse(a0, a1, a2, a3);
    } else {
      return butterfly4Forward(a0, a1, a2, a3);
    }
  }
};

// Work-buffer rule with the same-start test; reads tw[0] .. tw[15] and tw[18]. The inverse
// scales each part by 1/32 as the join writes dst, or in the copy to dst (scratch keeps the
// unscaled result).
template <bool Inverse, class C>
bool dit32Radix4Then2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                      std::span<C> scratch) noexcept {
  if (!lengthsHold<32>(dst, src, twiddle, scratch)) return false;
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  for (std::size_t i = 0; i < 32; ++i) {
    work[i] = src[static_cast<std::size_t>(bitrev32Radix4Then2[i])];
  }
  radix4Stage<32, 1, Inverse, false>(work, work, twiddle, FourPoint<Inverse>{});
  radix4Stage<32, 4, Inverse, false>(work, work, twiddle, GenericButterfly4<Inverse>{});
  const Real<C> s = lastStageScale<32, Inverse>(work, dst);
  for (std::size_t i = 0; i < 16; ++i) {
    const C e = work[i];
    const C t = mul(twiddleFor<Inverse>(twiddle[i]), work[i + 16]);
    store(work + i, s == Real<C>(1) ? add(e, t) : scaleParts(add(e, t), s));
    store(work + i + 16, s == Real<C>(1) ? sub(e, t) : scaleParts(sub(e, t), s));
  }
  copyScaledToDst<32, Inverse>(work, dst);
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
