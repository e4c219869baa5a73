/*
 * Computes small discrete Fourier transforms of 4, 5, 7, 8 and 11 points in both precisions and
 * directions. The odd sizes share one path: symmetricCore folds the inputs into mirrored pairs and
 * weights them from cosine and sine tables, then combinePairs turns the result into outputs for
 * the chosen direction. Those tables are global and start as zeros, so initRadixTables, or the
 * init function for the radix in use, must finish before a 5, 7 or 11 point butterfly runs. The 4
 * and 8 point entry points forward to their lower-case counterparts.
 */
#include "ostrel-fft/internal/kernels/butterflies.hpp"

#include <cmath>

namespace ostrel::fft::kernels {

// Entry k - 1 holds the cosine or sine of k·2π/R for k = 1 .. (R - 1) / 2. constinit puts the
// zeros in place before any dynamic initialization, so values filled in by an early init call are
// not wiped later. The butterflies read these arrays without locking, so filling them must not
// overlap with use.
constinit std::array<float, 2> radix5Cos64{}, radix5Sin64{};
constinit std::array<double, 2> radix5Cos128{}, radix5Sin128{};
constinit std::array<float, 3> radix7Cos64{}, radix7Sin64{};
constinit std::array<double, 3> radix7Cos128{}, radix7Sin128{};
constinit std::array<float, 5> radix11Cos64{}, radix11Sin64{};
constinit std::array<double, 5> radix11Cos128{}, radix11Sin128{};

namespace {

// Each value once in double precision from the platform's cosine and sine; the product with k
// is formed before the division by R.
template <std::size_t R, std::size_t P>
void fillRadixTables(std::array<float, P>& cos64, std::array<float, P>& sin64,
                     std::array<double, P>& cos128, std::array<double, P>& sin128) noexcept {
  for (std::size_t k = 1; k <= P; ++k) {
    // For R = 5 and k = 1 the angle is about 1.2566, which gives a cosine near 0.3090 and a sine
    // near 0.9511.
    const double angle = (static_cast<double>(k) * 6.283185307179586) / static_cast<double>(R);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    cos128[k - 1] = c;
    sin128[k - 1] = s;
    // The float entries are rounded from the double results, so both precisions come from the same
    // cosine and sine call.
    cos64[k - 1] = static_cast<float>(c);
    sin64[k - 1] = static_cast<float>(s);
  }
}

// An odd R leaves R - 1 nonzero indices, which split into pairs (j, R - j): 2 pairs for 5, 3 for 7
// and 5 for 11, matching the table sizes. An even R would leave its middle index without a
// partner.
template <std::size_t R>
inline constexpr std::size_t pairsOf = (R - 1) / 2;

// y0 and, for k = 1 .. P, m_k = sum_j gamma(jk)·s_j + a0 and q_k = -i·sum_j sigma(jk)·d_j over the
// pairs s_j = a_j + a_(R-j), d_j = a_j - a_(R-j); the sums run in pair order.
template <std::size_t R, class C>
struct SymmetricPairs {
  C y0;
  // Entry k - 1 serves outputs k and R - k, so half the sums are enough for all nonzero outputs.
  std::array<C, pairsOf<R>> m;
  std::array<C, pairsOf<R>> q;
};

// R must be an odd prime. Then j·k is never a multiple of R for the j and k used here, so u stays
// in 1 .. R - 1; u = 0 would index before the start of the tables. The pointers carry no length,
// so each must lead to at least P entries.
template <std::size_t R, class C>
SymmetricPairs<R, C> symmetricCore(const std::array<C, R>& a, const Real<C>* cosT,
                                   const Real<C>* sinT) noexcept {
  constexpr std::size_t P = pairsOf<R>;
  // Slot 0 of both arrays stays unset and is never read; the extra element lets the index equal j.
  std::array<C, P + 1> s;
  std::array<C, P + 1> d;
  for (std::size_t j = 1; j <= P; ++j) {
    s[j] = add(a[j], a[R - j]);
    d[j] = sub(a[j], a[R - j]);
  }
  SymmetricPairs<R, C> out;
  out.y0 = a[0];
  for (std::size_t j = 1; j <= P; ++j) out.y0 = add(out.y0, s[j]);
  for (std::size_t k = 1; k <= P; ++k) {
    C sum{};
    Real<C> sr = 0;
    Real<C> si = 0;
    for (std::size_t j = 1; j <= P; ++j) {
      const std::size_t u = (j * k) % R;
      // The tables stop at P, so larger u use the mirrored angle: the cosine is equal and the sine
      // changes sign. With R = 5, j = 2 and k = 2, u is 4, so gamma is cosT[0] and sigma is
      // -sinT[0].
      const Real<C> gamma = u <= P ? cosT[u - 1] : cosT[R - u - 1];
      const Real<C> sigma = u <= P ? sinT[u - 1] : -sinT[R - u - 1];
      const C g = scaleParts(s[j], gamma);
      const Real<C> pr = sigma * d[j].re;
      const Real<C> pi = sigma * d[j].im;
      // The first product starts the sums instead of being added to zero, because 0 + (-0) gives
      // +0 and would lose the sign of a negative zero.
      if (j == 1) {
        sum = g;
        sr = pr;
        si = pi;
      } else {
        sum = add(sum, g);
        sr = sr + pr;
        si = si + pi;
      }
    }
    // a[0] joins last. Floating-point addition is not associative, so moving it to the front could
    // change the low bits.
    out.m[k - 1] = add(sum, a[0]);
    // Multiplying sr + i·si by -i gives si - i·sr, hence the swapped parts and the single
    // negation.
    out.q[k - 1] = C{si, -sr};
  }
  return out;
}

// Forward: y_k = m_k + q_k, y_(R-k) = m_k - q_k; the inverse exchanges the two.
template <bool Inverse, std::size_t R, class C>
void combinePairs(const SymmetricPairs<R, C>& p, std::array<C, R>& y) noexcept {
  y[0] = p.y0;
  for (std::size_t k = 1; k <= pairsOf<R>; ++k) {
    const C plus = add(p.m[k - 1], p.q[k - 1]);
    const C minus = sub(p.m[k - 1], p.q[k - 1]);
    y[k] = Inverse ? minus : plus;
    y[R - k] = Inverse ? plus : minus;
  }
}

// These wrappers tie each radix and precision to its own tables. The element type is checked by
// the compiler, but a table of another radix would compile and give wrong results.
SymmetricPairs<5, Complex64> butterfly5CoreComplex64(const std::array<Complex64, 5>& a) noexcept {
  return symmetricCore(a, radix5Cos64.data(), radix5Sin64.data());
}
SymmetricPairs<5, Complex128> butterfly5CoreComplex128(
    const std::array<Complex128, 5>& a) noexcept {
  return symmetricCore(a, radix5Cos128.data(), radix5Sin128.data());
}
SymmetricPairs<7, Complex64> butterfly7CoreComplex64(const std::array<Complex64, 7>& a) noexcept {
  return symmetricCore(a, radix7Cos64.data(), radix7Sin64.data());
}
SymmetricPairs<7, Complex128> butterfly7CoreComplex128(
    const std::array<Complex128, 7>& a) noexcept {
  return symmetricCore(a, radix7Cos128.data(), radix7Sin128.data());
}
SymmetricPairs<11, Complex64> butterfly11CoreComplex64(
    const std::array<Complex64, 11>& a) noexcept {
  return symmetricCore(a, radix11Cos64.data(), radix11Sin64.data());
}
SymmetricPairs<11, Complex128> butterfly11CoreComplex128(
    const std::array<Complex128, 11>& a) noexcept {
  return symmetricCore(a, radix11Cos128.data(), radix11Sin128.data());
}

template <bool Inverse, std::size_t R, class C>
std::array<C, R> fromPairs(const SymmetricPairs<R, C>& p) noexcept {
  // Needs no initial value: index 0 and the pairs k, R - k together cover every element.
  std::array<C, R> y;
  combinePairs<Inverse>(p, y);
  return y;
}

}  // namespace

// P is deduced from the array sizes, 5 here, while R has to be given and must match the arrays
// passed.
void initRadix11Tables() noexcept {
  fillRadixTables<11>(radix11Cos64, radix11Sin64, radix11Cos128, radix11Sin128);
}
void initRadix5Tables() noexcept {
  fillRadixTables<5>(radix5Cos64, radix5Sin64, radix5Cos128, radix5Sin128);
}
void initRadix7Tables() noexcept {
  fillRadixTables<7>(radix7Cos64, radix7Sin64, radix7Cos128, radix7Sin128);
}
// The three calls can run in any order, since each fills its own four arrays, and repeating them
// writes the same values again.
void initRadixTables() noexcept {
  initRadix11Tables();
  initRadix5Tables();
  initRadix7Tables();
}

std::array<Complex64, 4> Butterfly4ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3) noexcept {
  return butterfly4ForwardComplex64(a0, a1, a2, a3);
}
std::array<Complex64, 4> Butterfly4InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3) noexcept {
  return butterfly4InverseComplex64(a0, a1, a2, a3);
}
std::array<Complex128, 4> Butterfly4ForwardComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3) noexcept {
  return butterfly4ForwardComplex128(a0, a1, a2, a3);
}
std::array<Complex128, 4> Butterfly4InverseComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3) noexcept {
  return butterfly4InverseComplex128(a0, a1, a2, a3);
}

std::array<Complex64, 5> butterfly5ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept {
  return fromPairs<false>(butterfly5CoreComplex64({a0, a1, a2, a3, a4}));
}
// Unscaled: a forward call followed by this one returns about 5 times the input, so the caller has
// to divide by 5.
std::array<Complex64, 5> butterfly5InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept {
  return fromPairs<true>(butterfly5CoreComplex64({a0, a1, a2, a3, a4}));
}
std::array<Complex128, 5> butterfly5ForwardComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept {
  return fromPairs<false>(butterfly5CoreComplex128({a0, a1, a2, a3, a4}));
}
std::array<Complex128, 5> butterfly5InverseComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept {
  return fromPairs<true>(butterfly5CoreComplex128({a0, a1, a2, a3, a4}));
}

std::array<Complex64, 5> Butterfly5ForwardComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept {
  return butterfly5ForwardComplex64(a0, a1, a2, a3, a4);
}
std::array<Complex64, 5> Butterfly5InverseComplex64(Complex64 a0, Complex64 a1, Complex64 a2,
                                                    Complex64 a3, Complex64 a4) noexcept {
  return butterfly5InverseComplex64(a0, a1, a2, a3, a4);
}
std::array<Complex128, 5> Butterfly5ForwardComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept {
  return butterfly5ForwardComplex128(a0, a1, a2, a3, a4);
}
std::array<Complex128, 5> Butterfly5InverseComplex128(Complex128 a0, Complex128 a1, Complex128 a2,
                                                      Complex128 a3, Complex128 a4) noexcept {
  return butterfly5InverseComplex128(a0, a1, a2, a3, a4);
}

// The core reads the whole array before the direction overwrites it.
void Butterfly7ForwardComplex64(std::array<Complex64, 7>& a) noexcept {
  combinePairs<false>(butterfly7CoreComplex64(a), a);
}
// Also unscaled, so a round trip through the forward version multiplies the values by about 7.
void Butterfly7InverseComplex64(std::array<Complex64, 7>& a) noexcept {
  combinePairs<true>(butterfly7CoreComplex64(a), a);
}
void Butterfly7ForwardComplex128(std::array<Complex128, 7>& a) noexcept {
  combinePairs<false>(butterfly7CoreComplex128(a), a);
}
void Butterfly7InverseComplex128(std::array<Complex128, 7>& a) noexcept {
  combinePairs<true>(butterfly7CoreComplex128(a), a);
}

std::array<Complex64, 8> Butterfly8ForwardComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                    Complex64 x3, Complex64 x4, Complex64 x5,
                                                    Complex64 x6, Complex64 x7) noexcept {
  return butterfly8ForwardComplex64(x0, x1, x2, x3, x4, x5, x6, x7);
}
std::array<Complex64, 8> Butterfly8InverseComplex64(Complex64 x0, Complex64 x1, Complex64 x2,
                                                    Complex64 x3, Complex64 x4, Complex64 x5,
                                                    Complex64 x6, Complex64 x7) noexcept {
  return butterfly8InverseComplex64(x0, x1, x2, x3, x4, x5, x6, x7);
}
std::array<Complex128, 8> Butterfly8ForwardComplex128(Complex128 x0, Complex128 x1, Complex128 x2,
                                                      Complex128 x3, Complex128 x4, Complex128 x5,
                                                      Complex128 x6, Complex128 x7) noexcept {
  return butterfly8ForwardComplex128(x0, x1, x2, x3, x4, x5, x6, x7);
}
std::array<Complex128, 8> Butterfly8InverseComplex128(Complex128 x0, Complex128 x1, Complex128 x2,
                                                      Complex128 x3, Complex128 x4, Complex128 x5,
                                                      Complex128 x6, Complex128 x7) noexcept {
  return butterfly8InverseComplex128(x0, x1, x2, x3, x4, x5, x6, x7);
}

// Works in place like the radix-7 version: the core returns its sums by value, so no input is
// needed once combinePairs starts storing. The last step, k = 5, writes a[5] and a[6].
void Butterfly11ForwardComplex64(std::array<Complex64, 11>& a) noexcept {
  combinePairs<false>(butterfly11CoreComplex64(a), a);
}
void Butterfly11InverseComplex64(std::array<Complex64, 11>& a) noexcept {
  combinePairs<true>(butterfly11CoreComplex64(a), a);
}
void Butterfly11ForwardComplex128(std::array<Complex128, 11>& a) noexcept {
  combinePairs<false>(butterfly11CoreComplex128(a), a);
}
void Butterfly11InverseComplex128(std::array<Complex128, 11>& a) noexcept {
  combinePairs<true>(butterfly11CoreComplex128(a), a);
}

}  // namespace ostrel::fft::kernels
