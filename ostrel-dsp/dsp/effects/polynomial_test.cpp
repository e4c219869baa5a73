#include "ostrel-dsp/dsp/effects/polynomial.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::dsp::effects {
namespace {

TEST(EvaluatePowerPolynomial, LowestPowerFirst) {
  struct Case {
    std::vector<double> coefficients;
    double x;
    double want;
  } cases[] = {
      {{}, 3.0, 0.0},
      {{7.5}, 100.0, 7.5},
      {{1, 2, 3, 4}, 0.0, 1.0},
      {{1, 2, 3, 4}, 2.0, 49.0},
      {{1, 2, 3, 4}, -1.0, -2.0},
      {{0, 0, 0, 1}, 0.5, 0.125},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluatePowerPolynomial(c.coefficients, c.x), c.want)
        << c.coefficients.size() << " coefficients at " << c.x;
  }
}

// Folding from the top keeps the cancellation exact: a power sum taken lowest power first would
// lose the 1 in 1 + 1e16 and give 0.
TEST(EvaluatePowerPolynomial, HornerOrder) {
  const double c[] = {1.0, 1e16, -1e16};
  EXPECT_EQ(EvaluatePowerPolynomial(c, 1.0), 1.0);
}

}  // namespace
}  // namespace ostrel::dsp::effects
