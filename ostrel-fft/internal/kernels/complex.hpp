#pragma once
// Scalar complex arithmetic of the portable kernels. Every operation is rounded by itself in the
// element's own precision (the build keeps contraction off), so results are fixed to the bit by
// the order in which a kernel calls these. Baseline code only: instruction-set units never
// include this header.

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

using fftypes::Complex128;
using fftypes::Complex64;

// The real type of an element: float for Complex64, double for Complex128.
template <class C>
using Real = std::remove_cvref_t<decltype(C{}.re)>;

// Four products, one difference, one sum, each rounded on its own; never fused.
inline Complex64 MulComplex64(Complex64 a, Complex64 b) noexcept {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Complex128 MulComplex128(Complex128 a, Complex128 b) noexcept {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline Complex64 Conj(Complex64 a) noexcept { return {a.re, -a.im}; }
inline Complex128 Conj(Complex128 a) noexcept { return {a.re, -a.im}; }

// Exact rotations: -i·x and i·x swap the parts and change one sign; nothing is multiplied.
template <class C>
constexpr C mulNegI(C x) noexcept {
  return {x.im, -x.re};
}
template <class C>
constexpr C mulI(C x) noexcept {
  return {-x.im, x.re};
}

template <class C>
constexpr C add(C a, C b) noexcept {
  return {a.re + b.re, a.im + b.im};
}
template <class C>
constexpr C sub(C a, C b) noexcept {
  return {a.re - b.re, a.im - b.im};
}

// The full complex product of the element type.
template <class C>
inline C mul(C a, C b) noexcept {
  if constexpr (std::is_same_v<C, Complex64>) {
    return MulComplex64(a, b);
  } else {
    return MulComplex128(a, b);
  }
}

// Stores v part by part: a whole-element copy of a value built from parts made GCC assemble it
// on the stack and reload it as one vector (a store-forwarding stall per element).
template <class C>
[[gnu::always_inline]] inline void store(C* p, C v) noexcept {
  p->re = v.re;
  p->im = v.im;
}

// Both parts times one real factor.
template <class C>
constexpr C scaleParts(C a, Real<C> s) noexcept {
  return {a.re * s, a.im * s};
}

// The table entry as a direction reads it: conjugated in an inverse transform.
template <bool Inverse, class C>
constexpr C twiddleFor(C w) noexcept {
  if constexpr (Inverse) {
    return {w.re, -w.im};
  } else {
    return w;
  }
}

// The fixed rotation of a 4-point butterfly: -i forward, +i inverse.
template <bool Inverse, class C>
constexpr C rotateQuarter(C x) noexcept {
  if constexpr (Inverse) {
    return mulI(x);
  } else {
    return mulNegI(x);
  }
}

// True when both views have the same length and either both are empty or both start at the
// same element.
template <class C>
constexpr bool sameSlice(std::span<const C> a, std::span<const C> b) noexcept {
  return a.size() == b.size() && (a.empty() || a.data() == b.data());
}
inline bool SameSlice(std::span<const Complex64> a, std::span<const Complex64> b) noexcept {
  return sameSlice(a, b);
}
inline bool SameSlice(std::span<const Complex128> a, std::span<const Complex128> b) noexcept {
  return sameSlice(a, b);
}

// (a + t, a - t) with t = w·b.
inline std::array<Complex64, 2> butterfly2Complex64(Complex64 a, Complex64 b,
                                                    Complex64 w) noexcept {
  const Complex64 t = MulComplex64(w, b);
  return {add(a, t), sub(a, t)};
}
inline std::array<Complex128, 2> butterfly2Complex128(Complex128 a, Complex128 b,
                                                      Complex128 w) noexcept {
  const Complex128 t = MulComplex128(w, b);
  return {add(a, t), sub(a, t)};
}

}  // namespace ostrel::fft::kernels
