#include "ostrel-dsp/dsp/interp/hermite.hpp"

#include <gtest/gtest.h>

namespace ostrel::dsp::interp {
namespace {

TEST(Hermite4, Values) {
  struct Case {
    double t, xm1, x0, x1, x2, want;
  } cases[] = {
      // The knots.
      {0.0, 3.5, -1.25, 7.0, 2.0, -1.25},
      {1.0, 3.5, -1.25, 7.0, 2.0, 7.0},
      // Lines and parabolas are reproduced exactly.
      {0.25, 0, 1, 2, 3, 1.25},
      {0.5, 1, 0, 1, 4, 0.25},
      {0.75, 1, 0, 1, 4, 0.5625},
      // A cubic is not: 3t^3 - 3t^2 + t for the samples of k^3.
      {0.25, -1, 0, 1, 8, 0.109375},
      // A lone impulse at x1.
      {0.5, 0, 0, 1, 0, 0.5625},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hermite4(c.t, c.xm1, c.x0, c.x1, c.x2), c.want)
        << c.t << " " << c.xm1 << " " << c.x0 << " " << c.x1 << " " << c.x2;
  }
}

}  // namespace
}  // namespace ostrel::dsp::interp
