/*
 * Evaluates a polynomial with one multiplication and one addition for each coefficient below the
 * last.
 */
#include "ostrel-dsp/dsp/effects/polynomial.hpp"

namespace ostrel::dsp::effects {

double EvaluatePowerPolynomial(std::span<const double> coefficients, double x) noexcept {
  // Must come first: for an empty list size() - 1 would wrap around.
  if (coefficients.empty()) return 0;
  std::size_t i = coefficients.size() - 1;
  double value = coefficients[i];
  while (i > 0) {
    --i;
    value = value * x + coefficients[i];
  }
  return value;
}

}  // namespace ostrel::dsp::effects
