// The small-radix butterflies: exact values on unit impulses, accuracy, no scaling, and the
// constants and tables they read.

#include "ostrel-fft/internal/kernels/butterflies.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "ostrel-fft/internal/kernels/members_test.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels {
namespace {

using testing::ElementTypes;

template <class C>
class Butterflies : public testing::Initialised<C> {};
TYPED_TEST_SUITE(Butterflies, ElementTypes);

// Every exported butterfly behind one signature: R values in, R values out.
template <std::size_t R, class C>
std::array<C, R> run(const std::array<C, R>& a, bool inverse) {
  constexpr bool single = std::is_same_v<C, Complex64>;
  if constexpr (R == 3) {
    if constexpr (single) {
      return inverse ? Butterfly3InverseComplex64(a[0], a[1], a[2])
                     : Butterfly3ForwardComplex64(a[0], a[1], a[2]);
    } else {
      return inverse ? Butterfly3InverseComplex128(a[0], a[1], a[2])
                     : Butterfly3ForwardComplex128(a[0], a[1], a[2]);
    }
  } else if constexpr (R == 4) {
    if constexpr (single) {
      return inverse ? Butterfly4InverseComplex64(a[0], a[1], a[2], a[3])
                     : Butterfly4ForwardComplex64(a[0], a[1], a[2], a[3]);
    } else {
      return inverse ? Butterfly4InverseComplex128(a[0], a[1], a[2], a[3])
                     : Butterfly4ForwardComplex128(a[0], a[1], a[2], a[3]);
    }
  } else if constexpr (R == 5) {
    if constexpr (single) {
      return inverse ? Butterfly5InverseComplex64(a[0], a[1], a[2], a[3], a[4])
                     : Butterfly5ForwardComplex64(a[0], a[1], a[2], a[3], a[4]);
    } else {
      return inverse ? Butterfly5InverseComplex128(a[0], a[1], a[2], a[3], a[4])
                     : Butterfly5ForwardComplex128(a[0], a[1], a[2], a[3], a[4]);
    }
  } else if constexpr (R == 8) {
    if constexpr (single) {
      return inverse ? Butterfly8InverseComplex64(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])
                     : Butterfly8ForwardComplex64(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    } else {
      return inverse ? Butterfly8InverseComplex128(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7])
                     : Butterfly8ForwardComplex128(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    }
  } else {
    // Radix 7 and 11 leave their results in the caller's array.
    std::array<C, R> y = a;
    if constexpr (R == 7 && single) {
      inverse ? Butterfly7InverseComplex64(y) : Butterfly7ForwardComplex64(y);
    } else if constexpr (R == 7) {
      inverse ? Butterfly7InverseComplex128(y) : Butterfly7ForwardComplex128(y);
    } else if constexpr (single) {
      inverse ? Butterfly11InverseComplex64(y) : Butterfly11ForwardComplex64(y);
    } else {
      inverse ? Butterfly11InverseComplex128(y) : Butterfly11ForwardComplex128(y);
    }
    return y;
  }
}

// exp(-2 pi i u/R) as the butterfly's own rounded constants give it: the radix-3 coefficient,
// 1/sqrt(2) of radix 8, the cosine and sine tables of radix 5, 7 and 11.
template <std::size_t R, class C>
C root(std::size_t u) {
  using T = Real<C>;
  u %= R;
  if (u == 0) return {1, 0};
  if constexpr (R == 3) {
    const C coef = std::is_same_v<C, Complex64> ? C{0, static_cast<T>(radix3CoefFwd64.im)}
                                                : C{0, static_cast<T>(radix3CoefFwd128.im)};
    return {T(-0.5), u == 1 ? coef.im : -coef.im};
  } else if constexpr (R == 4 || R == 8) {
    const T r = detail::radix8Root<C>;
    const C eighth[8] = {{1, 0}, {r, -r}, {0, -1}, {-r, -r}, {-1, 0}, {-r, r}, {0, 1}, {r, r}};
    return eighth[u * (8 / R)];
  } else {
    const T* cosT;
    const T* sinT;
    if constexpr (std::is_same_v<C, Complex64>) {
      cosT = R == 5 ? radix5Cos64.data() : R == 7 ? radix7Cos64.data() : radix11Cos64.data();
      sinT = R == 5 ? radix5Sin64.data() : R == 7 ? radix7Sin64.data() : radix11Sin64.data();
    } else {
      cosT = R == 5 ? radix5Cos128.data() : R == 7 ? radix7Cos128.data() : radix11Cos128.data();
      sinT = R == 5 ? radix5Sin128.data() : R == 7 ? radix7Sin128.data() : radix11Sin128.data();
    }
    constexpr std::size_t P = (R - 1) / 2;
    return u <= P ? C{cosT[u - 1], -sinT[u - 1]} : C{cosT[R - u - 1], sinT[R - u - 1]};
  }
}

// A unit impulse at j gives exp(-+2 pi i jk/R) exactly: every product of the constants with 1,
// every sum with 0. This pins which constant and which sign each output takes.
template <std::size_t R, class C>
void checkImpulses() {
  SCOPED_TRACE(R);
  for (const bool inverse : {false, true}) {
    for (std::size_t j = 0; j < R; ++j) {
      std::array<C, R> a{};
      a[j] = C{1, 0};
      const std::array<C, R> y = run<R, C>(a, inverse);
      for (std::size_t k = 0; k < R; ++k) {
        C want = root<R, C>(j * k);
        if (inverse) want.im = -want.im;
        EXPECT_EQ(y[k].re, want.re) << "inverse " << inverse << " j " << j << " k " << k;
        EXPECT_EQ(y[k].im, want.im) << "inverse " << inverse << " j " << j << " k " << k;
      }
    }
  }
}

// Random input: forward and (scaled by 1/R) inverse within the bound against the reference, and
// inverse of forward gives R times the input: neither direction scales.
template <std::size_t R, class C>
void checkAccuracy() {
  SCOPED_TRACE(R);
  const std::vector<C> x = testkit::RandomInput<C>(R, 61);
  std::array<C, R> a;
  std::copy(x.begin(), x.end(), a.begin());
  const std::array<C, R> fwd = run<R, C>(a, false);
  EXPECT_TRUE(testkit::MatchesReference<C>(fwd, x, false));
  std::array<C, R> inv = run<R, C>(a, true);
  for (C& c : inv) c = scaleParts(c, Real<C>(1) / static_cast<Real<C>>(R));
  EXPECT_TRUE(testkit::MatchesReference<C>(inv, x, true));
  std::array<C, R> back = run<R, C>(fwd, true);
  for (C& c : back) c = scaleParts(c, Real<C>(1) / static_cast<Real<C>>(R));
  std::vector<testkit::LComplex> got = testkit::Widen<C>(back);
  EXPECT_LE(testkit::RelativeL2Error(got, testkit::Widen<C>(x)), testkit::ErrorBound<C>(R) * 2);
}

TYPED_TEST(Butterflies, ImpulsesGiveTheRootsExactly) {
  checkImpulses<3, TypeParam>();
  checkImpulses<4, TypeParam>();
  checkImpulses<5, TypeParam>();
  checkImpulses<7, TypeParam>();
  checkImpulses<8, TypeParam>();
  checkImpulses<11, TypeParam>();
}

TYPED_TEST(Butterflies, AccurateAndUnscaled) {
  checkAccuracy<3, TypeParam>();
  checkAccuracy<4, TypeParam>();
  checkAccuracy<5, TypeParam>();
  checkAccuracy<7, TypeParam>();
  checkAccuracy<8, TypeParam>();
  checkAccuracy<11, TypeParam>();
}

// Radix 5 written out: m1 = (Cos1·s1 + Cos2·s2) + a0, m2 = (Cos2·s1 + Cos1·s2) + a0,
// q1 = -i·(Sin1·d1 + Sin2·d2), q2 = -i·(Sin2·d1 - Sin1·d2), y0 = (a0 + s1) + s2; the products
// are summed before a0 is added, so the order shows in the bits on random input.
TYPED_TEST(Butterflies, Radix5SumsInPairOrder) {
  using C = TypeParam;
  using T = Real<C>;
  const T* cosT;
  const T* sinT;
  if constexpr (std::is_same_v<C, Complex64>) {
    cosT = radix5Cos64.data();
    sinT = radix5Sin64.data();
  } else {
    cosT = radix5Cos128.data();
    sinT = radix5Sin128.data();
  }
  for (std::uint64_t seed = 70; seed < 80; ++seed) {
    const std::vector<C> x = testkit::RandomInput<C>(5, seed);
    const std::array<C, 5> a{x[0], x[1], x[2], x[3], x[4]};
    const C s1 = add(a[1], a[4]), s2 = add(a[2], a[3]);
    const C d1 = sub(a[1], a[4]), d2 = sub(a[2], a[3]);
    const C m1{(cosT[0] * s1.re + cosT[1] * s2.re) + a[0].re,
               (cosT[0] * s1.im + cosT[1] * s2.im) + a[0].im};
    const C m2{(cosT[1] * s1.re + cosT[0] * s2.re) + a[0].re,
               (cosT[1] * s1.im + cosT[0] * s2.im) + a[0].im};
    const C q1{sinT[0] * d1.im + sinT[1] * d2.im, -(sinT[0] * d1.re + sinT[1] * d2.re)};
    const C q2{sinT[1] * d1.im - sinT[0] * d2.im, -(sinT[1] * d1.re - sinT[0] * d2.re)};
    const std::array<C, 5> fwd{add(add(a[0], s1), s2), add(m1, q1), add(m2, q2), sub(m2, q2),
                               sub(m1, q1)};
    const std::array<C, 5> inv{fwd[0], sub(m1, q1), sub(m2, q2), add(m2, q2), add(m1, q1)};
    const std::array<C, 5> gotF = run<5, C>(a, false);
    const std::array<C, 5> gotI = run<5, C>(a, true);
    EXPECT_EQ(std::memcmp(&gotF, &fwd, sizeof fwd), 0) << seed;
    EXPECT_EQ(std::memcmp(&gotI, &inv, sizeof inv), 0) << seed;
  }
}

// x_j = exp(2 pi i j/8): the forward radix 8 puts 8 in y1.
TYPED_TEST(Butterflies, Radix8OfEighthRootsPutsEightInY1) {
  using C = TypeParam;
  std::array<C, 8> x;
  for (std::size_t j = 0; j < 8; ++j) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(j) / 8;
    x[j] = C{static_cast<Real<C>>(std::cos(angle)), static_cast<Real<C>>(std::sin(angle))};
  }
  const std::array<C, 8> y = run<8, C>(x, false);
  const double tol = 16 * testkit::Epsilon<C>();
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(y[k].re, k == 1 ? 8 : 0, tol) << k;
    EXPECT_NEAR(y[k].im, 0, tol) << k;
  }
}

// The generic radix-4 pair is the per-type routine, bit for bit.
TYPED_TEST(Butterflies, GenericRadix4IsThePerTypeRoutine) {
  using C = TypeParam;
  const std::vector<C> x = testkit::RandomInput<C>(4, 62);
  const std::array<C, 4> a{x[0], x[1], x[2], x[3]};
  const auto f = butterfly4Forward(x[0], x[1], x[2], x[3]);
  const auto i = butterfly4Inverse(x[0], x[1], x[2], x[3]);
  const auto wantF = run<4, C>(a, false);
  const auto wantI = run<4, C>(a, true);
  EXPECT_EQ(std::memcmp(&f, &wantF, sizeof f), 0);
  EXPECT_EQ(std::memcmp(&i, &wantI, sizeof i), 0);
}

// The radix-3 products with (-0.5, 0) and (0, -+sqrt(3)/2) are full complex products: an infinite
// input meets their zero parts and leaves NaN in y1 and y2, while y0 is a plain sum.
TYPED_TEST(Butterflies, Radix3ConstantsMultiplyInFull) {
  using C = TypeParam;
  const std::array<C, 3> a{C{0, 0}, C{std::numeric_limits<Real<C>>::infinity(), 0}, C{0, 0}};
  for (const bool inverse : {false, true}) {
    const std::array<C, 3> y = run<3, C>(a, inverse);
    EXPECT_EQ(y[0].re, std::numeric_limits<Real<C>>::infinity());
    EXPECT_EQ(y[0].im, 0);
    EXPECT_TRUE(std::isnan(y[1].im) && std::isnan(y[2].im));
  }
}

TEST(ButterflyConstants, BitPatterns) {
  InitCodeletRegistration();
  EXPECT_EQ(std::bit_cast<std::uint32_t>(radix3CoefFwd64.im), 0xbf5db3d7u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(radix3CoefInv64.im), 0x3f5db3d7u);
  EXPECT_EQ(radix3CoefFwd64.re, 0.0F);
  EXPECT_EQ(radix3CoefFwd128.im, -0.8660254037844386);
  EXPECT_EQ(radix3CoefInv128.im, 0.8660254037844386);
  EXPECT_EQ(radix3Half64.re, -0.5F);
  EXPECT_EQ(radix3Half128.re, -0.5);
  EXPECT_EQ(radix3Half64.im, 0.0F);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(detail::radix8Root<Complex64>), 0x3f3504f3u);
  EXPECT_EQ(detail::radix8Root<Complex128>, 0.7071067811865476);
}

// The tables hold the platform's cosine and sine of (k·6.283185307179586)/R in double
// precision, the single tables those doubles rounded.
TEST(ButterflyConstants, RadixTablesFromTheDoubleAngles) {
  InitCodeletRegistration();
  auto check = [](std::size_t R, const float* c64, const float* s64, const double* c128,
                  const double* s128) {
    for (std::size_t k = 1; k <= (R - 1) / 2; ++k) {
      const double angle = (static_cast<double>(k) * 6.283185307179586) / static_cast<double>(R);
      EXPECT_EQ(c128[k - 1], std::cos(angle)) << R << " " << k;
      EXPECT_EQ(s128[k - 1], std::sin(angle)) << R << " " << k;
      EXPECT_EQ(c64[k - 1], static_cast<float>(std::cos(angle))) << R << " " << k;
      EXPECT_EQ(s64[k - 1], static_cast<float>(std::sin(angle))) << R << " " << k;
    }
  };
  check(5, radix5Cos64.data(), radix5Sin64.data(), radix5Cos128.data(), radix5Sin128.data());
  check(7, radix7Cos64.data(), radix7Sin64.data(), radix7Cos128.data(), radix7Sin128.data());
  check(11, radix11Cos64.data(), radix11Sin64.data(), radix11Cos128.data(), radix11Sin128.data());
}

}  // namespace
}  // namespace ostrel::fft::kernels
