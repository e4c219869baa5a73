#pragma once
// The 512-point (16 x 32) and 1024-point (32 x 32) codelets, built from the 16-point kernels: each
// 32-point transform is two kernel calls, on the even and on the odd members, joined by one radix-2
// step whose k = 0 product is left out. Their only intermediate storage is the caller's scratch; no
// test of storage sharing.

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"
#include "ostrel-fft/internal/kernels/dit_256_radix16.hpp"
#include "ostrel-fft/internal/kernels/staged.hpp"

namespace ostrel::fft::kernels {

// scratch must not be dst (nor src in the inverse); dst may be src.
OSTREL_CODELET_PAIR(DIT512Mixed16x32)
// Forward: scratch must not be dst; inverse: scratch must not be src, dst may be scratch (then no
// copy is made). dst may be src in both.
OSTREL_CODELET_PAIR(DIT1024Mixed32x32)

// The forward 1024-point codelets' first pass: columns of src, each transformed and multiplied by
// twiddle[n1·k2], into the same columns of out. No length test: the caller has made sure that every
// view holds 1024 elements.
void stage1ForwardDIT1024Radix32x32Complex64(std::span<Complex64> out,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> tw) noexcept;
void stage1ForwardDIT1024Radix32x32Complex128(std::span<Complex128> out,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> tw) noexcept;

namespace detail {

// Four-bit reversal of 0 .. 15.
inline constexpr std::array<std::size_t, 16> rev16{0, 8, 4, 12, 2, 10, 6, 14,
                                                   1, 9, 5, 13, 3, 11, 7, 15};

// The 32-point transform of g: e and o the kernels of the even and odd members (four-bit-reversed
// arguments), t_k = o_k·w_k with w_k = twiddle[step·k] (conjugated in the inverse; none at k = 0),
// Y_k = e_k + t_k, Y_(k+16) = e_k - t_k.
template <bool Inverse, class C>
inline std::array<C, 32> thirtyTwo(const std::array<C, 32>& g, std::span<const C> twiddle,
                                   std::size_t step) noexcept {
  std::array<C, 16> ev;
  std::array<C, 16> ov;
  for (std::size_t i = 0; i < 16; ++i) {
    ev[i] = g[2 * rev16[i]];
    ov[i] = g[2 * rev16[i] + 1];
  }
  const std::array<C, 16> e = fft16<Inverse>(ev);
  const std::array<C, 16> o = fft16<Inverse>(ov);
  std::array<C, 32> y;
  for (std::size_t k = 0; k < 16; ++k) {
    const C t = k == 0 ? o[0] : mul(o[k], twiddleFor<Inverse>(twiddle[step * k]));
    y[k] = add(e[k], t);
    y[k + 16] = sub(e[k], t);
  }
  return y;
}

template <bool Inverse, class C>
bool dit512Mixed16x32(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                      std::span<C> scratch) noexcept {
  if (!lengthsHold<512>(dst, src, twiddle, scratch)) return false;
  std::array<C, 32> g;
  std::array<C, 16> v;
  if constexpr (!Inverse) {
    for (std::size_t n1 = 0; n1 < 16; ++n1) {
      for (std::size_t n2 = 0; n2 < 32; ++n2) g[n2] = src[n1 + 16 * n2];
      const std::array<C, 32> y = thirtyTwo<false>(g, twiddle, 16);
      for (std::size_t k2 = 0; k2 < 32; ++k2) {
        scratch[16 * k2 + n1] = mul(y[k2], twiddle[n1 * k2]);
      }
    }
    for (std::size_t k2 = 0; k2 < 32; ++k2) {
      for (std::size_t i = 0; i < 16; ++i) v[i] = scratch[16 * k2 + rev16[i]];
      const std::array<C, 16> r = fft16<false>(v);
      for (std::size_t k1 = 0; k1 < 16; ++k1) dst[k2 + 32 * k1] = r[k1];
    }
  } else {
    for (std::size_t k2 = 0; k2 < 32; ++k2) {
      for (std::size_t i = 0; i < 16; ++i) v[i] = src[k2 + 32 * rev16[i]];
      const std::array<C, 16> r = fft16<true>(v);
      for (std::size_t n1 = 0; n1 < 16; ++n1) {
        scratch[16 * k2 + n1] = mul(r[n1], Conj(twiddle[n1 * k2]));
      }
    }
    const C scale{Real<C>(1) / Real<C>(512), Real<C>(0)};
    for (std::size_t n1 = 0; n1 < 16; ++n1) {
      for (std::size_t k2 = 0; k2 < 32; ++k2) g[k2] = scratch[16 * k2 + n1];
      const std::array<C, 32> y = thirtyTwo<true>(g, twiddle, 16);
      for (std::size_t n2 = 0; n2 < 32; ++n2) dst[n1 + 16 * n2] = mul(y[n2], scale);
    }
  }
  return true;
}

template <class C>
void stage1Forward1024(std::span<C> out, std::span<const C> src, std::span<const C> tw) noexcept {
  std::array<C, 32> g;
  for (std::size_t n1 = 0; n1 < 32; ++n1) {
    for (std::size_t m = 0; m < 32; ++m) g[m] = src[n1 + 32 * m];
    const std::array<C, 32> y = thirtyTwo<false>(g, tw, 32);
    for (std::size_t k2 = 0; k2 < 32; ++k2) out[n1 + 32 * k2] = mul(y[k2], tw[n1 * k2]);
  }
}

template <bool Inverse, class C>
bool dit1024Mixed32x32(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                       std::span<C> scratch) noexcept {
  if (!lengthsHold<1024>(dst, src, twiddle, scratch)) return false;
  C* const work = scratch.data();
  std::array<C, 32> g;
  if constexpr (!Inverse) {
    if constexpr (std::is_same_v<C, Complex64>) {
      stage1ForwardDIT1024Radix32x32Complex64(scratch, src, twiddle.first(1024));
    } else {
      stage1ForwardDIT1024Radix32x32Complex128(scratch, src, twiddle.first(1024));
    }
    for (std::size_t k2 = 0; k2 < 32; ++k2) {
      for (std::size_t m = 0; m < 32; ++m) g[m] = work[32 * k2 + m];
      const std::array<C, 32> y = thirtyTwo<false>(g, twiddle, 32);
      for (std::size_t k1 = 0; k1 < 32; ++k1) dst[k2 + 32 * k1] = y[k1];
    }
  } else {
    for (std::size_t n1 = 0; n1 < 32; ++n1) {
      for (std::size_t m = 0; m < 32; ++m) g[m] = src[n1 + 32 * m];
      const std::array<C, 32> y = thirtyTwo<true>(g, twiddle, 32);
      for (std::size_t k2 = 0; k2 < 32; ++k2) {
        work[32 * n1 + k2] = mul(y[k2], Conj(twiddle[n1 * k2]));
      }
    }
    const C scale{Real<C>(1) / Real<C>(1024), Real<C>(0)};
    for (std::size_t k2 = 0; k2 < 32; ++k2) {
      for (std::size_t m = 0; m < 32; ++m) g[m] = work[k2 + 32 * m];
      const std::array<C, 32> y = thirtyTwo<true>(g, twiddle, 32);
      for (std::size_t k1 = 0; k1 < 32; ++k1) work[k2 + 32 * k1] = mul(y[k1], scale);
    }
    if (dst.data() != work) {
      for (std::size_t i = 0; i < 1024; ++i) dst[i] = work[i];
    }
  }
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
