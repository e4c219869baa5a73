#pragma once
// 16-point codelets: the kernel's radix-2 graph computed through memory with twiddles from the
// table (tw[4] is a complex product, not an exact rotation). Every call runs the same four
// passes, src -> scratch -> dst -> scratch -> dst, so scratch is always written and must overlap
// neither dst nor src; dst may be src. The inverse folds 1/16 into the operands of the last
// stage.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool inverseDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool forwardDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;
bool inverseDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;

namespace detail {

// One pass of half-width H from in to out; Fold multiplies both parts of a and t by 1/16
// before the sum and the difference.
template <std::size_t H, bool Fold, bool Inverse, class C>
inline void dit16Radix2Pass(const C* in, C* out, const TableTwiddles<16, Inverse, C>& w) noexcept {
  for (std::size_t p = 0; p < 16; p += 2 * H) {
    for (std::size_t j = 0; j < H; ++j) {
      C a = in[p + j];
      C t = j == 0 ? in[p + j + H] : mul(w.w[j * (8 / H)], in[p + j + H]);
      if constexpr (Fold) {
        a = scaleParts(a, inverseScale<16, C>);
        t = scaleParts(t, inverseScale<16, C>);
      }
      out[p + j] = add(a, t);
      out[p + j + H] = sub(a, t);
    }
  }
}

// Reads tw[1] .. tw[7], never tw[0].
template <bool Inverse, class C>
bool dit16Radix2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                 std::span<C> scratch) noexcept {
  if (!lengthsHold<16>(dst, src, twiddle, scratch)) return false;
  const TableTwiddles<16, Inverse, C> w(twiddle);
  // Pairs (br(2m), br(2m) + 8): sum to scratch[2m], difference to scratch[2m + 1].
  static constexpr std::array<std::size_t, 8> firsts{0, 4, 2, 6, 1, 5, 3, 7};
  for (std::size_t m = 0; m < 8; ++m) {
    const C a = src[firsts[m]];
    const C b = src[firsts[m] + 8];
    scratch[2 * m] = add(a, b);
    scratch[2 * m + 1] = sub(a, b);
  }
  dit16Radix2Pass<2, false>(scratch.data(), dst.data(), w);
  dit16Radix2Pass<4, false>(dst.data(), scratch.data(), w);
  dit16Radix2Pass<8, Inverse>(scratch.data(), dst.data(), w);
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
