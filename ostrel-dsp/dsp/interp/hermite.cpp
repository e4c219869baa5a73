/*
 * Turns four samples into the coefficients c1 to c3 and evaluates the cubic by Horner's scheme,
 * with x0 as constant term.
 */
#include "ostrel-dsp/dsp/interp/hermite.hpp"

namespace ostrel::dsp::interp {

double Hermite4(double t, double xm1, double x0, double x1, double x2) noexcept {
  const double c1 = (x1 - xm1) * 0.5;
  const double c2 = ((x1 + x1) + (xm1 - 2.5 * x0)) - 0.5 * x2;
  const double c3 = (x0 - x1) * 1.5 + (x2 - xm1) * 0.5;
  return ((c3 * t + c2) * t + c1) * t + x0;
}

}  // namespace ostrel::dsp::interp
