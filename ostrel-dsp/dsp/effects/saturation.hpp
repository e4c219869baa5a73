#pragma once
// Output saturation curves.

namespace ostrel::dsp::effects {

// A continuous tanh approximation in single precision: exp2 by rounding 2x/ln 2 to an integer
// and a quartic in the remaining fraction, then (e - 1) / (e + 1). NaN passes through
// unchanged; |input| >= 32 gives exactly +1 or -1. Results are fixed bit for bit.
float ZUVContinuousTanh4(float input) noexcept;

}  // namespace ostrel::dsp::effects
