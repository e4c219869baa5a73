#include "ostrel-dsp/dsp/effects/saturation.hpp"

#include <cmath>

namespace ostrel::dsp::effects {

float ZUVContinuousTanh4(float input) noexcept {
  const double x = input;
  if (std::isnan(x)) return input;
  if (std::fabs(x) >= 32.0) return x > 0 ? 1.0f : -1.0f;
  // 2/ln 2 and the quartic's coefficients are single-precision values used in double precision.
  const double y = static_cast<float>(2.885390043258667 * x);
  const double n = std::nearbyint(y);  // half to even under the default rounding mode
  const double f = y - n;
  const double q =
      ((((0.0096054058521986 * f + 0.05595384165644646) * f + 0.24023962020874023) * f +
        0.6931183338165283) *
       f) +
      1;
  // |n| <= 93 here, so the scaling is exact; only the narrowing rounds.
  const double e = static_cast<float>(std::ldexp(q, static_cast<int>(n)));
  return static_cast<float>((e - 1) / (1 + e));
}

}  // namespace ostrel::dsp::effects
