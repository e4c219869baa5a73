/*
 * Checks the twiddle tables of both element types at exact points, on the unit circle and at sizes
 * that must give an empty table. The double table is compared with long double sines and cosines,
 * and the single table then only with the double one. Where allocation must fail, both calls run
 * inside the failing scope and the results are judged after it has ended.
 */
#include "ostrel-fft/internal/math/twiddles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

#include "ostrel-fft/internal/testkit/alloc/counter.hpp"

namespace ostrel::fft::math {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

TEST(ComputeTwiddleFactors, FourPointsDouble) {
  const auto w = ComputeTwiddleFactors<Complex128>(4);
  ASSERT_EQ(w.size(), 4u);
  // Entry 0 is (1, -0): the angle is -0, not +0.
  EXPECT_EQ(w[0].re, 1.0);
  EXPECT_EQ(w[0].im, 0.0);
  // The equality above holds for +0 and -0 alike, so only the sign bit tells them apart.
  EXPECT_TRUE(std::signbit(w[0].im));
  // The others are computed values, not exact zeros.
  EXPECT_NE(w[1].re, 0.0);
  EXPECT_NEAR(w[1].re, 0.0, 1e-15);
  // For k = 1 the angle is -2*pi/4 = -pi/2, whose sine is -1: the table runs clockwise.
  EXPECT_EQ(w[1].im, -1.0);
  EXPECT_EQ(w[2].re, -1.0);
  EXPECT_NE(w[2].im, 0.0);
  EXPECT_NEAR(w[2].im, 0.0, 1e-15);
  EXPECT_NEAR(w[3].re, 0.0, 1e-15);
  EXPECT_EQ(w[3].im, 1.0);
}

// A table that cannot be had is refused like any other bad size: empty, no exception.
TEST(ComputeTwiddleFactors, EmptyWhenTheTableCannotBeAllocated) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // 2^61 elements of 8 bytes make 2^64 bytes, which would wrap to 0 in 64 bits; the element count
  // is refused before any byte size is formed.
  for (std::int64_t n : {kMax, std::int64_t{1} << 61}) {
    EXPECT_TRUE(ComputeTwiddleFactors<Complex64>(n).empty()) << n;
    EXPECT_TRUE(ComputeTwiddleFactors<Complex128>(n).empty()) << n;
  }
  // The same wrap for 16-byte elements: 2^60 * 16 = 2^64.
  EXPECT_TRUE(ComputeTwiddleFactors<Complex128>(std::int64_t{1} << 60).empty());
  // Held in an optional so that reset() can end the failure before the expectations, which may
  // allocate when they report.
  std::optional<testkit::ScopedFailingAllocations> failing(std::in_place);
  const auto s = ComputeTwiddleFactors<Complex64>(1000);
  const auto d = ComputeTwiddleFactors<Complex128>(1000);
  failing.reset();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(d.empty());
}

TEST(ComputeTwiddleFactors, MatchesTheUnitCircle) {
  for (std::int64_t n : {1, 3, 5, 16, 384, 1000, 4096}) {
    const auto d = ComputeTwiddleFactors<Complex128>(n);
    const auto s = ComputeTwiddleFactors<Complex64>(n);
    ASSERT_EQ(d.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(s.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(std::signbit(d[0].im) && std::signbit(s[0].im)) << n;
    for (std::int64_t k = 0; k < n; ++k) {
      const long double a = -2.0L * std::numbers::pi_v<long double> * static_cast<long double>(k) /
                            static_cast<long double>(n);
      const auto i = static_cast<std::size_t>(k);
      ASSERT_NEAR(d[i].re, static_cast<double>(std::cos(a)), 1e-15) << n << " " << k;
      ASSERT_NEAR(d[i].im, static_cast<double>(std::sin(a)), 1e-15) << n << " " << k;
      // Single precision is the double value rounded once.
      ASSERT_EQ(s[i].re, static_cast<float>(d[i].re)) << n << " " << k;
      ASSERT_EQ(s[i].im, static_cast<float>(d[i].im)) << n << " " << k;
    }
  }
}

TEST(ComputeTwiddleFactors, EmptyBelowOne) {
  EXPECT_TRUE(ComputeTwiddleFactors<Complex64>(0).empty());
  EXPECT_TRUE(ComputeTwiddleFactors<Complex128>(-3).empty());
}

}  // namespace
}  // namespace ostrel::fft::math
