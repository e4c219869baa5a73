// The element-wise AVX2 kernels and the SSE2 scale kernels, bit for bit against scalar models:
// std::fma where a kernel fuses, separately rounded operations elsewhere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/elementwise_avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse2_scale.hpp"
#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using testkit::CanaryArray;

// Compares the stored bytes, so -0 and +0 count as different while two NaNs with the same payload
// count as equal, neither of which == would give. The size test comes first, so memcmp never runs
// past the shorter span, and the empty() test keeps a possibly null data() out of memcmp.
template <class C>
bool sameBits(std::span<const C> a, std::span<const C> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0);
}

// The single-element form, chosen when C is deduced from plain values. Array comparisons spell out
// sameBits<C>, because a vector argument cannot deduce the C of a span parameter.
template <class C>
bool sameBits(const C& a, const C& b) {
  return std::memcmp(&a, &b, sizeof(C)) == 0;
}

// dst (a, b) duplicated, src (c, d): re = a*c - rnd(b*d), im = a*d + rnd(b*c).
template <class C>
C fusedProduct(C x, C w) {
  using R = decltype(C::re);
  // The two products taken from x.im are rounded here, and each fma then adds the other product
  // unrounded, so a part is rounded twice in all. Negating bd is exact and adds no rounding.
  const R bd = x.im * w.im;
  const R bc = x.im * w.re;
  return {std::fma(x.re, w.re, -bd), std::fma(x.re, w.im, bc)};
}

// Each part is rounded three times: both products, then their sum or difference. This holds only
// while the compiler does not contract the expressions into fused operations.
template <class C>
C plainProduct(C x, C w) {
  return {x.re * w.re - x.im * w.im, x.re * w.im + x.im * w.re};
}

TEST(ComplexMulAVX2, SingleFusesFourAtATimeAndRoundsTheRest) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  // Find inputs on which the fused and the plain forms differ in element 4 and in one of 0..3,
  // so a kernel using the wrong form for either part fails.
  for (std::uint64_t seed = 1;; ++seed) {
    // The loop has no condition of its own. It ends at the break after the first usable seed, or
    // fails here once seeds 1 to 999 have all been rejected.
    ASSERT_LT(seed, 1000u) << "no distinguishing input found";
    const auto x = testkit::RandomInput<Complex64>(5, seed);
    // The offset keeps the seeds of w (5001 and up) apart from those of x (below 1000), so no
    // factor is drawn from a seed used for the other.
    const auto w = testkit::RandomInput<Complex64>(5, seed + 5000);
    bool headDiffers = false;
    for (int i = 0; i < 4; ++i) {
      headDiffers |= !sameBits(fusedProduct(x[i], w[i]), plainProduct(x[i], w[i]));
    }
    // Both conditions are needed: without a difference among elements 0 to 3 an unfused head would
    // pass, and without one in element 4 a fused tail would pass.
    if (!headDiffers || sameBits(fusedProduct(x[4], w[4]), plainProduct(x[4], w[4]))) {
      continue;
    }
    std::vector<Complex64> want(5);
    for (int i = 0; i < 5; ++i) {
      // Five elements are one group of four plus one left over, the shortest length that exercises
      // both rounding rules.
      want[i] = i < 4 ? fusedProduct(x[i], w[i]) : plainProduct(x[i], w[i]);
    }
    CanaryArray<Complex64> dst{std::span<const Complex64>(x)};
    CanaryArray<Complex64> src{std::span<const Complex64>(w)};
    ComplexMulArrayInPlaceComplex64AVX2Asm(dst.View(), src.ConstView());
    EXPECT_TRUE(sameBits<Complex64>(dst.ConstView(), want));
    EXPECT_TRUE(dst.GuardsIntact());
    break;
  }
}

TEST(ComplexMulAVX2, DoubleFusesTheOddElementToo) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  for (std::uint64_t seed = 1;; ++seed) {
    ASSERT_LT(seed, 1000u) << "no distinguishing input found";
    const auto x = testkit::RandomInput<Complex128>(3, seed);
    const auto w = testkit::RandomInput<Complex128>(3, seed + 5000);
    // Only element 2 has to tell the forms apart, since it is the odd one out in both lengths
    // tried below.
    if (sameBits(fusedProduct(x[2], w[2]), plainProduct(x[2], w[2]))) {
      continue;
    }
    // Length 1 is an odd element alone, length 3 a pair followed by one. Both take the tail of x
    // and w, so the last element is always the distinguishing x[2]: for n = 1, i = 0 the index is
    // 3 - 1 + 0 = 2, and for n = 3, i = 2 it is 3 - 3 + 2 = 2.
    for (std::size_t n : {std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(n);
      std::vector<Complex128> want(n);
      for (std::size_t i = 0; i < n; ++i) {
        want[i] = fusedProduct(x[3 - n + i], w[3 - n + i]);
      }
      CanaryArray<Complex128> dst{std::span<const Complex128>(x).last(n)};
      CanaryArray<Complex128> src{std::span<const Complex128>(w).last(n)};
      ComplexMulArrayInPlaceComplex128AVX2Asm(dst.View(), src.ConstView());
      EXPECT_TRUE(sameBits<Complex128>(dst.ConstView(), want));
      EXPECT_TRUE(dst.GuardsIntact());
    }
    break;
  }
}

TEST(ComplexMulAVX2, EmptyWritesNothingAndShortSourceIsRefused) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  CanaryArray<Complex64> dst(0);
  CanaryArray<Complex64> src(0);
  const auto before = dst.Snapshot();
  ComplexMulArrayInPlaceComplex64AVX2Asm(dst.View(), src.ConstView());
  EXPECT_TRUE(dst.Unchanged(before));

  const auto x = testkit::RandomInput<Complex64>(8, 1);
  CanaryArray<Complex64> d8{std::span<const Complex64>(x)};
  // One element short of dst, with a full group of four available in both. A kernel that noticed
  // the shortage only on reaching the tail would already have changed d8, which the snapshot
  // comparison would show.
  CanaryArray<Complex64> s7{std::span<const Complex64>(x).first(7)};
  const auto d8before = d8.Snapshot();
  EXPECT_THROW(ComplexMulArrayInPlaceComplex64AVX2Asm(d8.View(), s7.ConstView()),
               fftypes::ContractViolation);
  EXPECT_TRUE(d8.Unchanged(d8before));
  std::vector<Complex128> d2(2), s1(1);
  EXPECT_THROW(ComplexMulArrayInPlaceComplex128AVX2Asm(d2, s1), fftypes::ContractViolation);
}

// Scale kernels of both families share one contract; each row is one kernel.
template <class C>
struct ScaleKernel {
  const char* name;
  void (*fn)(std::span<C>, decltype(C::re));
  // The instruction set fn needs. It must be checked before fn is called.
  fftypes::SIMDLevel level;
};

template <class C>
void checkScale(const ScaleKernel<C>& k) {
  using R = decltype(C::re);
  SCOPED_TRACE(k.name);
  const R inf = std::numeric_limits<R>::infinity();
  // Covers the empty span, lengths below four, exactly four, and one past four and eight, so full
  // groups and leftovers are both reached.
  for (std::size_t n : {0, 1, 3, 4, 5, 9}) {
    SCOPED_TRACE(n);
    const auto x = testkit::RandomInput<C>(static_cast<std::int64_t>(n), n + 1);
    // 0.37 has no exact binary form, so its products generally round; -3 also flips the sign of
    // every part.
    for (R s : {R(0.37), R(-3)}) {
      std::vector<C> want(n);
      for (std::size_t i = 0; i < n; ++i) {
        want[i] = {x[i].re * s, x[i].im * s};
      }
      CanaryArray<C> dst{std::span<const C>(x)};
      k.fn(dst.View(), s);
      EXPECT_TRUE(sameBits<C>(dst.ConstView(), want));
      EXPECT_TRUE(dst.GuardsIntact());
    }
  }
  // Scale 1 keeps every bit (NaN payloads and signed zeros); scale 0 turns inf into NaN and the
  // finite parts into zeros of the product's sign.
  std::vector<C> special(5, {R(-0.0), inf});
  special[1] = CanaryArray<C>::guardValue();
  special[2] = {R(-2), R(3)};
  // Index 4 lies beyond the first group of four, so an infinity also reaches the leftover element.
  special[4] = {-inf, R(1)};
  CanaryArray<C> one{std::span<const C>(special)};
  k.fn(one.View(), R(1));
  EXPECT_TRUE(sameBits<C>(one.ConstView(), special));
  CanaryArray<C> zero{std::span<const C>(special)};
  k.fn(zero.View(), R(0));
  const auto z = zero.ConstView();
  EXPECT_TRUE(std::isnan(z[0].im) && std::isnan(z[4].re));
  // -2 * 0 is -0 and 3 * 0 is +0. Since == treats the two zeros alike, signbit has to tell them
  // apart.
  EXPECT_TRUE(z[2].re == 0 && std::signbit(z[2].re) && z[2].im == 0 && !std::signbit(z[2].im));
  EXPECT_EQ(z[4].im, R(0));
}

TEST(ScaleKernels, EveryPartIsOneRoundedProduct) {
  const ScaleKernel<Complex64> single[] = {
      {"ScaleComplex64SSE2Asm", ScaleComplex64SSE2Asm, fftypes::SIMDSSE2},
      {"ScaleComplex64AVX2Asm", ScaleComplex64AVX2Asm, fftypes::SIMDAVX2},
  };
  const ScaleKernel<Complex128> dbl[] = {
      {"ScaleComplex128SSE2Asm", ScaleComplex128SSE2Asm, fftypes::SIMDSSE2},
      {"ScaleComplex128AVX2Asm", ScaleComplex128AVX2Asm, fftypes::SIMDAVX2},
  };
  // Missing rows are only noted during the loops. GTEST_SKIP returns from the test at once, so
  // calling it there would drop the rows that can still run.
  bool skipped = false;
  for (const auto& k : single) {
    if (testkit::MissingLevel(k.level)) {
      skipped = true;
      continue;
    }
    checkScale(k);
  }
  for (const auto& k : dbl) {
    if (testkit::MissingLevel(k.level)) {
      skipped = true;
      continue;
    }
    checkScale(k);
  }
  if (skipped) {
    GTEST_SKIP() << "AVX2 rows skipped: " << *testkit::MissingLevel(fftypes::SIMDAVX2);
  }
}

// Scalar models of the 384-point helpers.
template <class C>
void radix3Model(std::vector<C>& d, bool inverse) {
  using R = decltype(C::re);
  const R half = R(-0.5);
  const R root = std::is_same_v<C, Complex64> ? R(0.8660254f) : R(0.8660254037844386);
  for (std::size_t k = 0; k < 128; ++k) {
    // All three inputs are copied first because the results go back into the same slots.
    const C x0 = d[k], x1 = d[128 + k], x2 = d[256 + k];
    const C s{x1.re + x2.re, x1.im + x2.im};
    const C df{x1.re - x2.re, x1.im - x2.im};
    // Half of the sum is a separately rounded product, not an fma. With inputs 1, 1, 1: s = 2, t =
    // 1 + 2 * -0.5 = 0 and u = 0, giving 3, 0, 0. The inverse of that has s = 0 and t = 3, giving
    // 3, 3, 3, three times the input, as nothing is scaled.
    const C t{x0.re + s.re * half, x0.im + s.im * half};
    // Multiplication by i (inverse) or -i (forward) is a swap and a sign change, so it is exact.
    const C rot = inverse ? C{-df.im, df.re} : C{df.im, -df.re};
    const C u{rot.re * root, rot.im * root};
    d[k] = {x0.re + s.re, x0.im + s.im};
    d[128 + k] = {t.re + u.re, t.im + u.im};
    d[256 + k] = {t.re - u.re, t.im - u.im};
  }
}

template <class C>
void twiddleModel(std::vector<C>& d, std::span<const C> tw, bool conj, bool fused = true) {
  for (std::size_t k = 0; k < 128; ++k) {
    for (std::size_t b = 1; b <= 2; ++b) {
      // The largest index is 2 * 127 = 254, which is why 255 entries are enough. b starts at 1, so
      // block 0 is left alone.
      C w = tw[b * k];
      if (conj) {
        // Negation is exact, so conjugating first gives the same roundings as exchanging the
        // additions and subtractions in the product.
        w.im = -w.im;
      }
      d[128 * b + k] = fused ? fusedProduct(d[128 * b + k], w) : plainProduct(d[128 * b + k], w);
    }
  }
}

// Filled by position. The members of each pair share a signature, so the compiler accepts them
// swapped; only the model comparisons in check384 would notice.
template <class C>
struct Helpers384 {
  void (*radix3Fwd)(std::span<C>);
  void (*radix3Inv)(std::span<C>);
  void (*twiddle)(std::span<C>, std::span<const C>);
  void (*conjTwiddle)(std::span<C>, std::span<const C>);
};

template <class C>
void check384(const Helpers384<C>& h) {
  const auto x = testkit::RandomInput<C>(384, 7);
  const auto tw = math::ComputeTwiddleFactors<C>(384);
  // Twiddles read only up to entry 254: the rest is NaN.
  CanaryArray<C> tw255{std::span<const C>(tw).first(255)};

  // Bit for bit against the models, each step.
  std::vector<C> model = x;
  CanaryArray<C> data{std::span<const C>(x)};
  radix3Model(model, false);
  h.radix3Fwd(data.View());
  EXPECT_TRUE(sameBits<C>(data.ConstView(), model)) << "forward radix-3";
  // Model and kernel both continue from their forward results, so this step also prepares the
  // round trip measured below.
  radix3Model(model, true);
  h.radix3Inv(data.View());
  EXPECT_TRUE(sameBits<C>(data.ConstView(), model)) << "inverse radix-3";
  // Forward then inverse gives 3x within rounding.
  double err = 0;
  for (std::size_t i = 0; i < 384; ++i) {
    err = std::max(err, std::abs(double(data.ConstView()[i].re) - 3.0 * x[i].re));
    err = std::max(err, std::abs(double(data.ConstView()[i].im) - 3.0 * x[i].im));
  }
  EXPECT_LT(err, 16 * testkit::Epsilon<C>());

  model = x;
  std::vector<C> plain = x;
  twiddleModel<C>(plain, tw, false, false);
  twiddleModel<C>(model, tw, false);
  // If both forms gave the same bits, the comparisons below would pass whichever rounding the
  // kernel used.
  ASSERT_FALSE(sameBits<C>(plain, model)) << "input does not tell fused from plain products";
  CanaryArray<C> t{std::span<const C>(x)};
  h.twiddle(t.View(), tw255.ConstView());
  EXPECT_TRUE(sameBits<C>(t.ConstView(), model)) << "twiddle";
  // Applied to the already twiddled data: w times its conjugate is 1 for a twiddle of modulus 1,
  // so the data returns to x within rounding, as checked below.
  twiddleModel<C>(model, tw, true);
  h.conjTwiddle(t.View(), tw255.ConstView());
  EXPECT_TRUE(sameBits<C>(t.ConstView(), model)) << "conjugate twiddle";
  EXPECT_TRUE(t.GuardsIntact() && data.GuardsIntact());
  for (std::size_t i = 0; i < 384; ++i) {
    EXPECT_NEAR(t.ConstView()[i].re, x[i].re, 8 * testkit::Epsilon<C>());
    EXPECT_NEAR(t.ConstView()[i].im, x[i].im, 8 * testkit::Epsilon<C>());
  }
  // Block 0 untouched by the twiddles.
  EXPECT_TRUE(sameBits<C>(t.ConstView().first(128), std::span<const C>(x).first(128)));

  // 383 elements: nothing happens.
  CanaryArray<C> shortData{std::span<const C>(x).first(383)};
  // One snapshot serves all four calls, because none of them may write. Short data is ignored
  // silently, while a short twiddle throws.
  const auto before = shortData.Snapshot();
  h.radix3Fwd(shortData.View());
  h.radix3Inv(shortData.View());
  h.twiddle(shortData.View(), tw255.ConstView());
  h.conjTwiddle(shortData.View(), tw255.ConstView());
  EXPECT_TRUE(shortData.Unchanged(before));

  // A twiddle table of 254 entries would be read past its end.
  std::vector<C> d384 = x;
  EXPECT_THROW(h.twiddle(d384, std::span<const C>(tw).first(254)), fftypes::ContractViolation);
  // The refusal has to come before the first product is stored.
  EXPECT_TRUE(sameBits<C>(d384, x));
}

TEST(Helpers384AVX2, MatchModelsAndInvertWithinRounding) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  {
    // The enclosing braces end this trace before the double-precision run, so a failure carries
    // only its own label.
    SCOPED_TRACE("single");
    check384<Complex64>({Radix3Butterflies384ForwardComplex64Asm, Radix3Butterflies384InverseComplex64Asm,
                         ApplyTwiddle384Complex64Asm, ApplyConjTwiddle384Complex64Asm});
  }
  {
    SCOPED_TRACE("double");
    check384<Complex128>({Radix3Butterflies384ForwardComplex128Asm, Radix3Butterflies384InverseComplex128Asm,
                          ApplyTwiddle384Complex128Asm, ApplyConjTwiddle384Complex128Asm});
  }
}

}  // namespace
}  // namespace ostrel::fft::amd64
