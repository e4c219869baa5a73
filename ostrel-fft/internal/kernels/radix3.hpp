#pragma once
// Radix-3 butterflies and their constants. The two products with the constants are full complex
// products, so the constants' zero parts take part in the arithmetic.

#include <array>

#include "ostrel-fft/internal/kernels/complex.hpp"

namespace ostrel::fft::kernels {

// (-0.5, 0): initial data.
extern const Complex64 radix3Half64;
extern const Complex128 radix3Half128;
// (0, -sqrt(3)/2) and (0, +sqrt(3)/2); zero until initKernelVariables stores them.
extern Complex64 radix3CoefFwd64;
extern Complex64 radix3CoefInv64;
extern Complex128 radix3CoefFwd128;
extern Complex128 radix3CoefInv128;

// Unscaled 3-point transforms, forward with exp(-2 pi i/3), inverse with exp(+2 pi i/3).
std::array<Complex64, 3> Butterfly3ForwardComplex64(Complex64 a0, Complex64 a1,
                                                    Complex64 a2) noexcept;
std::array<Complex64, 3> Butterfly3InverseComplex64(Complex64 a0, Complex64 a1,
                                                    Complex64 a2) noexcept;
std::array<Complex128, 3> Butterfly3ForwardComplex128(Complex128 a0, Complex128 a1,
                                                      Complex128 a2) noexcept;
std::array<Complex128, 3> Butterfly3InverseComplex128(Complex128 a0, Complex128 a1,
                                                      Complex128 a2) noexcept;

namespace detail {

// t1 = a1 + a2, t2 = a1 - a2, y0 = a0 + t1, base = a0 + h·t1, y1 = base + c·t2,
// y2 = base - c·t2.
template <class C>
inline std::array<C, 3> butterfly3(C a0, C a1, C a2, C h, C c) noexcept {
  const C t1 = add(a1, a2);
  const C t2 = sub(a1, a2);
  const C base = add(a0, mul(h, t1));
  const C u = mul(c, t2);
  return {add(a0, t1), add(base, u), sub(base, u)};
}

}  // namespace detail

inline std::array<Complex64, 3> butterfly3ForwardComplex64(Complex64 a0, Complex64 a1,
                                                           Complex64 a2) noexcept {
  return detail::butterfly3(a0, a1, a2, radix3Half64, radix3CoefFwd64);
}
inline std::array<Complex64, 3> butterfly3InverseComplex64(Complex64 a0, Complex64 a1,
                                                           Complex64 a2) noexcept {
  return detail::butterfly3(a0, a1, a2, radix3Half64, radix3CoefInv64);
}
inline std::array<Complex128, 3> butterfly3ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2) noexcept {
  return detail::butterfly3(a0, a1, a2, radix3Half128, radix3CoefFwd128);
}
inline std::array<Complex128, 3> butterfly3InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2) noexcept {
  return detail::butterfly3(a0, a1, a2, radix3Half128, radix3CoefInv128);
}

}  // namespace ostrel::fft::kernels
