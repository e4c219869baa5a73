#pragma once
// The unscaled 16-point kernels: sixteen values in four-bit-reversed order (v_i = x[br(i)]) in,
// the transform in natural order out, by value so callers keep them in registers. Four radix-2
// stages whose twiddles are built-in constants: W16^4 is the exact rotation, every other power
// a complex product with c = cos(pi/8), s = sin(pi/8) and r = sqrt(1/2). No table, no memory of
// the caller's, no failure.

#include <array>
#include <cstddef>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

std::array<Complex64, 16> fft16Complex64(std::array<Complex64, 16> v) noexcept;
std::array<Complex64, 16> fft16Complex64Inverse(std::array<Complex64, 16> v) noexcept;
std::array<Complex128, 16> fft16Complex128(std::array<Complex128, 16> v) noexcept;
std::array<Complex128, 16> fft16Complex128Inverse(std::array<Complex128, 16> v) noexcept;

namespace detail {

// The kernel constants, written once and rounded to the element's precision.
template <class C>
inline constexpr Real<C> fft16Cos = Real<C>(0.9238795325112867);
template <class C>
inline constexpr Real<C> fft16Sin = Real<C>(0.3826834323650898);
template <class C>
inline constexpr Real<C> fft16Root = Real<C>(0.7071067811865476);

// W16^k for k = 1 .. 7 (conjugated for the inverse); W16^4 rotates exactly.
template <bool Inverse, class C>
struct Fft16Rotations {
  static constexpr Real<C> c = fft16Cos<C>;
  static constexpr Real<C> s = fft16Sin<C>;
  static constexpr Real<C> r = fft16Root<C>;
  static constexpr Real<C> sign = Inverse ? Real<C>(1) : Real<C>(-1);
  static constexpr std::array<C, 8> w{{{1, 0},
                                       {c, sign* s},
                                       {r, sign* r},
                                       {s, sign* c},
                                       {0, sign},
                                       {-s, sign* c},
                                       {-r, sign* r},
                                       {-c, sign* s}}};

  // (b.re·w.re − b.im·w.im, b.re·w.im + b.im·w.re), each product rounded on its own.
  template <std::size_t K>
  C rotate(C b) const noexcept {
    if constexpr (K == 4) {
      return rotateQuarter<Inverse>(b);
    } else {
      return mul(b, w[K]);
    }
  }
};

template <bool Inverse, class C>
inline std::array<C, 16> fft16(std::array<C, 16> v) noexcept {
  radix2Network(v, Fft16Rotations<Inverse, C>{});
  return v;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
