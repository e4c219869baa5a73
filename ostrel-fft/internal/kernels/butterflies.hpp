#pragma once
// The small-radix butterflies of the mixed-radix engine: unscaled DFTs of 3, 4, 5, 7, 8 and 11
// points, forward (exp(-2 pi i jk/R)) and inverse (exp(+2 pi i jk/R)), natural order in and
// out, every operation rounded by itself in the element's precision. Radix 7 and 11 overwrite
// the caller's array with the results. Radix 5, 7 and 11 read cosine and sine tables that
// initRadixTables fills at load; none may run before it.

#include <array>
#include <cstddef>
#include <type_traits>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"
#include "ostrel-fft/internal/kernels/radix3.hpp"

namespace ostrel::fft::kernels {

// cos(2 pi k/R) and sin(2 pi k/R) at entry k-1, from the angle (k·6.283185307179586)/R in
// double precision; the single tables hold the same doubles rounded.
extern std::array<float, 2> radix5Cos64, radix5Sin64;
extern std::array<double, 2> radix5Cos128, radix5Sin128;
extern std::array<float, 3> radix7Cos64, radix7Sin64;
extern std::array<double, 3> radix7Cos128, radix7Sin128;
extern std::array<float, 5> radix11Cos64, radix11Sin64;
extern std::array<double, 5> radix11Cos128, radix11Sin128;

// The three table initialisers, each filling its radix's tables in both precisions; run once at
// load in the order 11, 5, 7 by initRadixTables. [main-thread & loading]
void initRadix11Tables() noexcept;
void initRadix5Tables() noexcept;
void initRadix7Tables() noexcept;
void initRadixTables() noexcept;

std::array<Complex64, 4> Butterfly4ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3) noexcept;
std::array<Complex64, 4> Butterfly4InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3) noexcept;
std::array<Complex128, 4> Butterfly4ForwardComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3) noexcept;
std::array<Complex128, 4> Butterfly4InverseComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3) noexcept;

std::array<Complex64, 5> Butterfly5ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept;
std::array<Complex64, 5> Butterfly5InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept;
std::array<Complex128, 5> Butterfly5ForwardComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept;
std::array<Complex128, 5> Butterfly5InverseComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept;

void Butterfly7ForwardComplex64(std::array<Complex64, 7>& a) noexcept;
void Butterfly7InverseComplex64(std::array<Complex64, 7>& a) noexcept;
void Butterfly7ForwardComplex128(std::array<Complex128, 7>& a) noexcept;
void Butterfly7InverseComplex128(std::array<Complex128, 7>& a) noexcept;

std::array<Complex64, 8> Butterfly8ForwardComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                    Complex64 x3, Complex64 x4, Complex64 x5,
                                                    Complex64 x6, Complex64 x7) noexcept;
std::array<Complex64, 8> Butterfly8InverseComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                    Complex64 x3, Complex64 x4, Complex64 x5,
                                                    Complex64 x6, Complex64 x7) noexcept;
std::array<Complex128, 8> Butterfly8ForwardComplex128(Complex128 x0, Complex128 x1, Complex128 x2,
                                                      Complex128 x3, Complex128 x4, Complex128 x5,
                                                      Complex128 x6, Complex128 x7) noexcept;
std::array<Complex128, 8> Butterfly8InverseComplex128(Complex128 x0, Complex128 x1, Complex128 x2,
                                                      Complex128 x3, Complex128 x4, Complex128 x5,
                                                      Complex128 x6, Complex128 x7) noexcept;

void Butterfly11ForwardComplex64(std::array<Complex64, 11>& a) noexcept;
void Butterfly11InverseComplex64(std::array<Complex64, 11>& a) noexcept;
void Butterfly11ForwardComplex128(std::array<Complex128, 11>& a) noexcept;
void Butterfly11InverseComplex128(std::array<Complex128, 11>& a) noexcept;

namespace detail {

// 1/sqrt(2) of the radix-8 butterfly: 0x3f3504f3 in single precision.
template <class C>
inline constexpr Real<C> radix8Root = Real<C>(0.7071067811865476);

// y_k = e_k + t_k and y_(k+4) = e_k - t_k, t_k the odd 4-point results rotated by the k-th
// power of exp(-i pi/4) (forward) or exp(+i pi/4) (inverse), the eighth roots as sums
// and differences of the parts times 1/sqrt(2).
template <bool Inverse, class C>
[[gnu::always_inline]] inline std::array<C, 8> butterfly8(
    C x0, C x1, C x2, C x3, C x4, C x5, C x6, C x7) noexcept {
  constexpr Real<C> r = radix8Root<C>;
  const std::array<C, 4> e = fourPoint<Inverse>(x0, x2, x4, x6);
  const std::array<C, 4> o = fourPoint<Inverse>(x1, x3, x5, x7);
  std::array<C, 4> t;
  t[0] = o[0];
  if constexpr (Inverse) {
    t[1] = {r * (o[1].re - o[1].im), r * (o[1].re + o[1].im)};
    t[2] = mulI(o[2]);
    t[3] = {r * -(o[3].re + o[3].im), r * (o[3].re - o[3].im)};
  } else {
    t[1] = {r * (o[1].re + o[1].im), r * (o[1].im - o[1].re)};
    t[2] = mulNegI(o[2]);
    t[3] = {r * (o[3].im - o[3].re), r * -(o[3].re + o[3].im)};
  }
  std::array<C, 8> y;
  // Unrolled: as a loop, e, t and y went through the stack.
#pragma GCC unroll 4
  for (std::size_t k = 0; k < 4; ++k) {
    y[k] = add(e[k], t[k]);
    y[k + 4] = sub(e[k], t[k]);
  }
  return y;
}

}  // namespace detail

// The radix-4 butterfly: y0 = t0 + t2, y2 = t0 - t2 and, forward, y1 = t1 + (-i·t3),
// y3 = t1 + i·t3 (inverse the rotations exchanged), t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3,
// t3 = a1 - a3. t1 + i·t3 and t1 - (-i·t3) are the same operation, so this is the
// codelets' 4-point butterfly.
inline std::array<Complex64, 4> butterfly4ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3) noexcept {
  return detail::fourPoint<false>(a0, a1, a2, a3);
}
inline std::array<Complex64, 4> butterfly4InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                           Complex64 a3) noexcept {
  return detail::fourPoint<true>(a0, a1, a2, a3);
}
inline std::array<Complex128, 4> butterfly4ForwardComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2,
                                                             Complex128 a3) noexcept {
  return detail::fourPoint<false>(a0, a1, a2, a3);
}
inline std::array<Complex128, 4> butterfly4InverseComplex128(Complex128 a0, Complex128 a1,
                                                             Complex128 a2,
                                                             Complex128 a3) noexcept {
  return detail::fourPoint<true>(a0, a1, a2, a3);
}

// The radix-4 butterfly of either element type; any other type does not compile.
template <class C>
inline std::array<C, 4> butterfly4Forward(C a0, C a1, C a2, C a3) noexcept {
  if constexpr (std::is_same_v<C, Complex64>) {
    return butterfly4ForwardComplex64(a0, a1, a2, a3);
  } else if constexpr (std::is_same_v<C, Complex128>) {
    return butterfly4ForwardComplex128(a0, a1, a2, a3);
  } else {
    static_assert(sizeof(C) == 0, "unsupported complex type");
  }
}
template <class C>
inline std::array<C, 4> butterfly4Inverse(C a0, C a1, C a2, C a3) noexcept {
  if constexpr (std::is_same_v<C, Complex64>) {
    return butterfly4InverseComplex64(a0, a1, a2, a3);
  } else if constexpr (std::is_same_v<C, Complex128>) {
    return butterfly4InverseComplex128(a0, a1, a2, a3);
  } else {
    static_assert(sizeof(C) == 0, "unsupported complex type");
  }
}

std::array<Complex64, 5> butterfly5ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept;
std::array<Complex64, 5> butterfly5InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept;
std::array<Complex128, 5> butterfly5ForwardComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept;
std::array<Complex128, 5> butterfly5InverseComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept;

inline std::array<Complex64, 8> butterfly8ForwardComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                           Complex64 x3, Complex64 x4, Complex64 x5,
                                                           Complex64 x6, Complex64 x7) noexcept {
  return detail::butterfly8<false>(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex64, 8> butterfly8InverseComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                           Complex64 x3, Complex64 x4, Complex64 x5,
                                                           Complex64 x6, Complex64 x7) noexcept {
  return detail::butterfly8<true>(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex128, 8> butterfly8ForwardComplex128(Complex128 x0, Complex128 x1,
                                                             Complex128 x2, Complex128 x3,
                                                             Complex128 x4, Complex128 x5,
                                                             Complex128 x6,
                                                             Complex128 x7) noexcept {
  return detail::butterfly8<false>(x0, x1, x2, x3, x4, x5, x6, x7);
}
inline std::array<Complex128, 8> butterfly8InverseComplex128(Complex128 x0, Complex128 x1,
                                                             Complex128 x2, Complex128 x3,
                                                             Complex128 x4, Complex128 x5,
                                                             Complex128 x6,
                                                             Complex128 x7) noexcept {
  return detail::butterfly8<true>(x0, x1, x2, x3, x4, x5, x6, x7);
}

}  // namespace ostrel::fft::kernels
