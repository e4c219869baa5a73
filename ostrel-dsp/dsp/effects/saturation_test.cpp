#include "ostrel-dsp/dsp/effects/saturation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel::dsp::effects {
namespace {

TEST(ZUVContinuousTanh4, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    float want;
  } cases[] = {
      {0.0f, 0.0f},
      {-0.0f, 0.0f},  // the arithmetic yields +0 for both zeros
      {32.0f, 1.0f},
      {-32.0f, -1.0f},
      {1e30f, 1.0f},
      {-1e30f, -1.0f},
      {inf, 1.0f},
      {-inf, -1.0f},
      {std::nextafter(32.0f, 0.0f), 1.0f},  // just inside the clamp the curve has reached 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ZUVContinuousTanh4(c.in)),
              std::bit_cast<std::uint32_t>(c.want))
        << c.in;
  }
}

TEST(ZUVContinuousTanh4, NaNPassesUnchanged) {
  for (std::uint32_t bits : {0x7fc00000u, 0xffc00001u, 0x7fa12345u}) {
    const float in = std::bit_cast<float>(bits);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ZUVContinuousTanh4(in)), bits);
  }
}

// Where 2x/ln 2 rounds to an integer n the quartic contributes exactly 1, so the result is
// float((2^n - 1) / (2^n + 1)).
TEST(ZUVContinuousTanh4, ExactAtIntegerExponents) {
  const double halfLn2 = 0.34657359027997264;
  for (int n : {-3, -2, -1, 1, 2, 5}) {
    const float x = static_cast<float>(n * halfLn2);
    ASSERT_EQ(static_cast<float>(2.885390043258667 * x), static_cast<float>(n)) << n;
    const double e = std::ldexp(1.0, n);
    EXPECT_EQ(ZUVContinuousTanh4(x), static_cast<float>((e - 1) / (1 + e))) << n;
  }
}

TEST(ZUVContinuousTanh4, FollowsTanh) {
  for (float x = -40.0f; x <= 40.0f; x += 0.01f) {
    ASSERT_NEAR(ZUVContinuousTanh4(x), std::tanh(static_cast<double>(x)), 2e-5) << x;
  }
}

}  // namespace
}  // namespace ostrel::dsp::effects
