// The 256-bit fixed-size codelets: bit for bit their scalar models, and the codelet contract
// (accuracy, in place, refusals) over the whole member table.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/scalar_model.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::amd64 {
namespace {

using model::Cx;
using testkit::Routine;

template <class T>
using Vec = std::vector<Cx<T>>;

// Inverse transforms reuse the forward table with each entry conjugated on reading, so callers can
// then multiply by the result in either direction without another test.
template <class T>
Cx<T> twiddle(const Vec<T>& tw, std::int64_t k, bool inverse) {
  return inverse ? model::conj(tw[k]) : tw[k];
}

// The factor is the rounded 1/n, multiplied in rather than divided by; n is a power of two here,
// so 1/n is exact (0.125 for n = 8). `v` is taken by value, so the caller's vector stays unscaled.
template <class T>
Vec<T> scaled(Vec<T> v, bool inverse) {
  if (inverse) {
    for (auto& c : v) c = model::scale(c, T(1) / T(v.size()));
  }
  return v;
}

// Radix-2 on bit-reversed input; mulZero: column 0 of the later stages multiplied by tw[0].
template <class T>
Vec<T> radix2Model(const Vec<T>& x, const Vec<T>& tw, bool inverse, bool mulZero) {
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  // Ends as log2 n: 3 for n = 8.
  int bits = 0;
  while ((std::int64_t{1} << bits) < n) ++bits;
  Vec<T> y(x.size());
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t r = 0;
    // Bit b of i moves to bit bits − 1 − b. With n = 8, i = 3 (011) gives r = 6 (110), so y[3]
    // takes x[6].
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    y[i] = x[r];
  }
  // Each pass joins pairs of m-point transforms into 2m-point ones, so the spans must run upwards:
  // a pass reads what the one before left in y.
  for (std::int64_t m = 1; m < n; m *= 2) {
    for (std::int64_t b = 0; b < n; b += 2 * m) {
      for (std::int64_t j = 0; j < m; ++j) {
        const Cx<T> u = y[b + j];
        Cx<T> v = y[b + m + j];
        // The pass with m = 1 has no product even with mulZero. In later passes the choice matters
        // for a bitwise comparison: multiplying by 1 + 0i can still change the sign of a zero.
        if (m > 1 && (mulZero || j > 0)) {
          // The stride n/(2m) picks the 2m-point twiddles out of the n-point table. For n = 8, m =
          // 2 and j = 1 read tw[2], while m = 4 and j = 3 read tw[3]; the highest index is thus
          // n/2 − 1.
          const Cx<T> w = tw[j * n / (2 * m)];
          v = inverse ? model::mulConj(v, w) : model::mul(v, w);
        }
        y[b + j] = u + v;
        y[b + m + j] = u - v;
      }
    }
  }
  return scaled(y, inverse);
}

// The twiddle argument is unnamed because a 4-point butterfly needs none; it stays so that the
// signature fits ModelFn.
template <class T>
Vec<T> size4Model(const Vec<T>& x, const Vec<T>&, bool inverse) {
  Vec<T> y(4);
  model::bfly4(x[0], x[1], x[2], x[3], inverse, y.data());
  return scaled(y, inverse);
}

// Even/odd 4-point halves; tw[2]'s product rounded twice.
template <class T>
Vec<T> size8Radix4Model(const Vec<T>& x, const Vec<T>& tw, bool inverse) {
  Cx<T> e[4], o[4];
  model::bfly4(x[0], x[2], x[4], x[6], inverse, e);
  model::bfly4(x[1], x[3], x[5], x[7], inverse, o);
  Vec<T> y(8);
  for (int k = 0; k < 4; ++k) {
    const Cx<T> w = twiddle(tw, k, inverse);
    // Three cases: k = 0 passes o[0] on without a product, k = 2 uses mulPlain, and k = 1 and 3
    // use mul. Swapping the two kinds of product would change low bits.
    const Cx<T> t = k == 0 ? o[0] : k == 2 ? model::mulPlain(o[2], w) : model::mul(o[k], w);
    y[k] = e[k] + t;
    // tw[k + 4] is −tw[k], so the upper half reuses t and the table is read no further than tw[3].
    y[k + 4] = e[k] - t;
  }
  return scaled(y, inverse);
}

// The 8-point radix-8 scheme over x[0..7] with the four twiddles w (used unconjugated).
template <class T>
void radix8Scheme(const Cx<T>* x, const Cx<T>* w, bool inverse, bool mulZero, Cx<T>* y) {
  Cx<T> E[4], O[4], t[4];
  model::halves8(x, inverse, E, O);
  // `inverse` steers halves8 alone, so for an inverse transform the caller must pass w already
  // conjugated.
  for (int k = 0; k < 4; ++k) t[k] = (k == 0 && !mulZero) ? O[0] : model::mul(O[k], w[k]);
  model::join8(E, t, y);
}

template <class T>
Vec<T> size8Radix8Model(const Vec<T>& x, const Vec<T>& tw, bool inverse, bool mulZero) {
  Cx<T> w[4];
  for (int k = 0; k < 4; ++k) w[k] = twiddle(tw, k, inverse);
  Vec<T> y(8);
  radix8Scheme(x.data(), w, inverse, mulZero, y.data());
  return scaled(y, inverse);
}

// 4 × 4: columns, tw[k·j] with tw[9] = −tw[1], rows.
Vec<float> size16Radix16Model(const Vec<float>& x, const Vec<float>& tw, bool inverse) {
  // First index: output k of the column transform; second: column j.
  Cx<float> Y[4][4];
  for (int j = 0; j < 4; ++j) {
    Cx<float> y[4];
    model::bfly4(x[j], x[j + 4], x[j + 8], x[j + 12], inverse, y);
    for (int k = 0; k < 4; ++k) {
      // k·j reaches 9 only at k = j = 3. Half a turn of 16 points is 8 steps, so tw[9] equals
      // −tw[1], and the highest entry read is tw[6].
      Cx<float> w = k * j == 9 ? model::neg(tw[1]) : tw[k * j];
      if (inverse) w = model::conj(w);
      Y[k][j] = k == 0 ? y[0] : model::mul(y[k], w);
    }
  }
  Vec<float> X(16);
  for (int k = 0; k < 4; ++k) {
    Cx<float> z[4];
    model::bfly4(Y[k][0], Y[k][1], Y[k][2], Y[k][3], inverse, z);
    // Row k yields every fourth bin starting at k: k = 1, l = 2 lands in X[9].
    for (int l = 0; l < 4; ++l) X[k + 4 * l] = z[l];
  }
  return scaled(X, inverse);
}

// 4 × 8: column 4-point transforms with tw[j·k], then 8-point rows with tw[0, 4, 8, 12].
Vec<float> size32Radix32Model(const Vec<float>& x, const Vec<float>& tw, bool inverse) {
  Cx<float> s[32];
  for (int j = 0; j < 8; ++j) {
    Cx<float> y[4];
    model::bfly4(x[j], x[j + 8], x[j + 16], x[j + 24], inverse, y);
    // Row k of s starts at 8k. The largest index j·k is 7·3 = 21, the table's bound for this
    // codelet.
    for (int k = 0; k < 4; ++k)
      s[j + 8 * k] = k == 0 ? y[0] : model::mul(y[k], twiddle(tw, j * k, inverse));
  }
  Vec<float> X(32);
  for (int k = 0; k < 4; ++k) {
    Cx<float> w[4], y[8];
    // Every fourth entry of the 32-point table is an 8-point twiddle, so the rows read tw[0],
    // tw[4], tw[8] and tw[12].
    for (int q = 0; q < 4; ++q) w[q] = twiddle(tw, 4 * q, inverse);
    radix8Scheme(s + 8 * k, w, inverse, true, y);
    for (int l = 0; l < 8; ++l) X[k + 4 * l] = y[l];
  }
  return scaled(X, inverse);
}

// One codelet size and scheme in both directions, with the facts that expectContract turns into a
// testkit Routine.
template <class C>
struct Member {
  const char* name;
  int n;
  fftypes::CodeletFunc<C> forward, inverse;
  // Must be the largest table index the codelet reads, not the count of entries.
  std::int64_t highestTwiddle;  // -1: none read
  bool scratchAlways;
  bool fused;  // has fused twiddle products (the model's rounding must matter)
};

// Takes input, twiddles and the inverse flag; the real type comes from C::re, so one table type
// serves both precisions.
template <class C>
using ModelFn = std::vector<Cx<decltype(C::re)>> (*)(const std::vector<Cx<decltype(C::re)>>&,
                                                     const std::vector<Cx<decltype(C::re)>>&, bool);

template <class C>
struct Modelled {
  Member<C> m;
  ModelFn<C> model;
};

// This and the next three wrappers fix mulZero, which a plain function pointer of type ModelFn has
// no way to carry.
template <class T>
Vec<T> r2Mul(const Vec<T>& x, const Vec<T>& t, bool i) {
  return radix2Model(x, t, i, true);
}
template <class T>
Vec<T> r2Skip(const Vec<T>& x, const Vec<T>& t, bool i) {
  return radix2Model(x, t, i, false);
}
template <class T>
Vec<T> r8Mul(const Vec<T>& x, const Vec<T>& t, bool i) {
  return size8Radix8Model(x, t, i, true);
}
template <class T>
Vec<T> r8Skip(const Vec<T>& x, const Vec<T>& t, bool i) {
  return size8Radix8Model(x, t, i, false);
}

// The radix-2 rows read up to n/2 − 1. Size32Radix32 is the one row that needs scratch, as it
// keeps its column results there.
const Modelled<fftypes::Complex64> kSingle[] = {
    {{"Size4Radix4", 4, ForwardAVX2Size4Radix4Complex64Asm, InverseAVX2Size4Radix4Complex64Asm, -1,
      false, false},
     size4Model<float>},
    {{"Size8Radix2", 8, ForwardAVX2Size8Radix2Complex64Asm, InverseAVX2Size8Radix2Complex64Asm, 3,
      false, true},
     r2Mul<float>},
    {{"Size8Radix4", 8, ForwardAVX2Size8Radix4Complex64Asm, InverseAVX2Size8Radix4Complex64Asm, 3,
      false, true},
     size8Radix4Model<float>},
    {{"Size8Radix8", 8, ForwardAVX2Size8Radix8Complex64Asm, InverseAVX2Size8Radix8Complex64Asm, 3,
      false, true},
     r8Mul<float>},
    {{"Size16Radix2", 16, ForwardAVX2Size16Radix2Complex64Asm, InverseAVX2Size16Radix2Complex64Asm,
      7, false, true},
     r2Mul<float>},
    {{"Size16Radix16", 16, ForwardAVX2Size16Radix16Complex64Asm,
      InverseAVX2Size16Radix16Complex64Asm, 6, false, true},
     size16Radix16Model},
    {{"Size32Radix2", 32, ForwardAVX2Size32Radix2Complex64Asm, InverseAVX2Size32Radix2Complex64Asm,
      15, false, true},
     r2Mul<float>},
    {{"Size32Radix32", 32, ForwardAVX2Size32Radix32Complex64Asm,
      InverseAVX2Size32Radix32Complex64Asm, 21, true, true},
     size32Radix32Model},
    {{"Size64Radix2", 64, ForwardAVX2Size64Radix2Complex64Asm, InverseAVX2Size64Radix2Complex64Asm,
      31, false, true},
     r2Mul<float>},
};

// The double-precision radix-2 and radix-8 kernels leave column 0 unmultiplied, hence the Skip
// models where the single-precision rows use Mul.
const Modelled<fftypes::Complex128> kDouble[] = {
    {{"Size8Radix2", 8, ForwardAVX2Size8Radix2Complex128Asm, InverseAVX2Size8Radix2Complex128Asm, 3,
      false, true},
     r2Skip<double>},
    {{"Size8Radix4", 8, ForwardAVX2Size8Radix4Complex128Asm, InverseAVX2Size8Radix4Complex128Asm, 3,
      false, true},
     size8Radix4Model<double>},
    {{"Size8Radix8", 8, ForwardAVX2Size8Radix8Complex128Asm, InverseAVX2Size8Radix8Complex128Asm, 3,
      false, true},
     r8Skip<double>},
};

template <class C>
void expectModel(const Modelled<C>& e) {
  // One forward table serves both directions; codelet and model each conjugate for the inverse.
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(e.m.n);
  model::expectEqualsModel<C>(
      e.m.n,
      [&](const std::vector<C>& x, bool inverse, std::vector<C>& got) {
        std::vector<C> scratch(x.size());
        return (inverse ? e.m.inverse : e.m.forward)(got, x, tw, scratch);
      },
      [&](const auto& x, bool inverse) { return e.model(x, model::of(tw), inverse); }, e.m.fused,
      {7, 8, 9}, testkit::RandomInput<C>);
}

template <class C>
void expectContract(const Member<C>& m) {
  // Each direction gets a fresh Routine, and the checks are EXPECTs, so a failure in one still
  // lets the others run.
  for (bool inverse : {false, true}) {
    Routine<C> r;
    r.Name = m.name;
    r.Fn = inverse ? m.inverse : m.forward;
    r.N = m.n;
    r.Level = fftypes::SIMDAVX2;
    r.Inverse = inverse;
    r.Twiddle = m.highestTwiddle < 0 ? testkit::TwiddleKind::None : testkit::TwiddleKind::Plain;
    // The −1 marker becomes kind None with index 0, so it never reaches the testkit as an index.
    r.HighestTwiddleRead = m.highestTwiddle < 0 ? 0 : m.highestTwiddle;
    r.Scratch = m.scratchAlways ? testkit::ScratchRule::Always : testkit::ScratchRule::Unused;
    r.SrcExact = true;
    SCOPED_TRACE(inverse ? "inverse" : "forward");
    EXPECT_TRUE(testkit::CheckAccuracy(r));
    EXPECT_TRUE(testkit::CheckInPlace(r));
    EXPECT_TRUE(testkit::CheckRefusals(r));
  }
}

TEST(AVX2Codelets, EqualTheirScalarModelsBitForBit) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  for (const auto& e : kSingle) {
    SCOPED_TRACE(e.m.name);
    expectModel(e);
  }
  for (const auto& e : kDouble) {
    SCOPED_TRACE(e.m.name);
    expectModel(e);
  }
}

TEST(AVX2Codelets, KeepTheCodeletContract) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  for (const auto& e : kSingle) expectContract(e.m);
  for (const auto& e : kDouble) expectContract(e.m);
}

// An impulse at 1 gives tw[k] in bin k: the twiddle table is read as the transform's own.
TEST(AVX2Codelets, ImpulseAtOneGivesTheTwiddles) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  for (const auto& e : kSingle) {
    // The 4-point codelet reads no twiddles, so it would show nothing about the table.
    if (e.m.n < 8) continue;
    SCOPED_TRACE(e.m.name);
    std::vector<fftypes::Complex64> x(e.m.n, {0, 0}), got(e.m.n), scratch(e.m.n);
    x[1] = {1, 0};
    const auto tw = math::ComputeTwiddleFactors<fftypes::Complex64>(e.m.n);
    // An ASSERT, since after a refusal the bins in `got` would mean nothing.
    ASSERT_TRUE(e.m.forward(got, x, tw, scratch));
    for (int k = 0; k < e.m.n; ++k) {
      // A tolerance is needed because upper bins are derived, not read: for n = 8, bin 5 comes out
      // as −tw[1], which may differ from the stored tw[5] in the last bits.
      EXPECT_NEAR(got[k].re, tw[k].re, 1e-6) << k;
      EXPECT_NEAR(got[k].im, tw[k].im, 1e-6) << k;
    }
  }
}

}  // namespace
}  // namespace ostrel::fft::amd64
