#include "ostrel-fft/internal/testkit/reference.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace ostrel::fft::testkit {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

std::vector<LComplex> randomL(std::int64_t n, std::uint64_t seed) {
  return Widen<Complex128>(RandomInput<Complex128>(n, seed));
}

// The FFT above the direct limit stands on this: it equals the direct DFT for powers of two,
// primes, mixed factors and sizes past 1024.
TEST(Reference, FFTMatchesDirectDFT) {
  for (std::int64_t n : {1, 2, 3, 7, 8, 12, 97, 384, 1155, 2048, 4096}) {
    for (bool inverse : {false, true}) {
      const auto x = randomL(n, static_cast<std::uint64_t>(n));
      const auto dft = ReferenceDFT(x, inverse);
      const auto fft = ReferenceFFT(x, inverse);
      EXPECT_LT(RelativeL2Error(fft, dft), 1e-16) << n << (inverse ? " inverse" : " forward");
    }
  }
}

TEST(Reference, KnownTransforms) {
  // Constant 1 -> N at bin 0; impulse at 1 -> exp(-2 pi i k/N) forward, conjugate inverse.
  const std::int64_t n = 8;
  std::vector<LComplex> ones(n, LComplex{1, 0});
  const auto c = Reference(ones, false);
  EXPECT_NEAR(static_cast<double>(c[0].re), 8.0, 1e-17);
  for (std::size_t k = 1; k < c.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(c[k].re), 0.0, 1e-17);
    EXPECT_NEAR(static_cast<double>(c[k].im), 0.0, 1e-17);
  }
  std::vector<LComplex> imp(n, LComplex{0, 0});
  imp[1] = {1, 0};
  const auto f = Reference(imp, false);
  const auto b = Reference(imp, true);
  EXPECT_NEAR(static_cast<double>(f[2].re), 0.0, 1e-17);
  EXPECT_NEAR(static_cast<double>(f[2].im), -1.0, 1e-17);
  EXPECT_NEAR(static_cast<double>(b[2].im), 1.0, 1e-17);
}

TEST(Reference, BoundAndMatch) {
  EXPECT_DOUBLE_EQ(ErrorBound<Complex64>(1024), 50.0 * 0x1p-24);
  EXPECT_DOUBLE_EQ(ErrorBound<Complex128>(16), 20.0 * 0x1p-53);
  // A forward transform rounded to single precision matches; an off-by-one-bin one does not;
  // an unscaled result is not accepted as the inverse.
  const auto in = RandomInput<Complex64>(64, 5);
  const auto ref = Reference(Widen<Complex64>(in), false);
  std::vector<Complex64> got(ref.size());
  for (std::size_t i = 0; i < ref.size(); ++i) {
    got[i] = {static_cast<float>(ref[i].re), static_cast<float>(ref[i].im)};
  }
  EXPECT_TRUE(MatchesReference<Complex64>(got, in, false));
  std::vector<Complex64> shifted(got.begin() + 1, got.end());
  shifted.push_back(got[0]);
  EXPECT_FALSE(MatchesReference<Complex64>(shifted, in, false));
  const auto inv = Reference(Widen<Complex64>(in), true);
  std::vector<Complex64> unscaled(inv.size());
  for (std::size_t i = 0; i < inv.size(); ++i) {
    unscaled[i] = {static_cast<float>(inv[i].re), static_cast<float>(inv[i].im)};
  }
  EXPECT_FALSE(MatchesReference<Complex64>(unscaled, in, true));
  EXPECT_FALSE(MatchesReference<Complex64>(std::span<const Complex64>(got).first(63), in, false));
}

TEST(Reference, RandomInputIsFixedPerSeed) {
  const auto a = RandomInput<Complex128>(100, 9);
  const auto b = RandomInput<Complex128>(100, 9);
  const auto c = RandomInput<Complex128>(100, 10);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex128)), 0);
  EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(Complex128)), 0);
  for (const auto& v : a) {
    ASSERT_TRUE(v.re >= -1.0 && v.re < 1.0 && v.im >= -1.0 && v.im < 1.0);
  }
}

}  // namespace
}  // namespace ostrel::fft::testkit
