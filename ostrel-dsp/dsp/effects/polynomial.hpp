#pragma once
// Polynomials in the power basis.

#include <span>

namespace ostrel::dsp::effects {

// Horner evaluation of coefficients[0] + coefficients[1] x + ... (lowest power first): starts
// from the last coefficient and folds the others in from the second-highest down. An empty
// list is the zero polynomial.
double EvaluatePowerPolynomial(std::span<const double> coefficients, double x) noexcept;

}  // namespace ostrel::dsp::effects
