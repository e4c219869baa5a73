#pragma once
// Cubic Hermite (Catmull-Rom) interpolation between x0 and x1 from four equally spaced points.

namespace ostrel::dsp::interp {

// The value at fraction t in [0, 1] between x0 (t = 0) and x1 (t = 1), with xm1 before x0
// and x2 after x1. The evaluation order is fixed so results are reproducible bit for bit.
double Hermite4(double t, double xm1, double x0, double x1, double x2) noexcept;

}  // namespace ostrel::dsp::interp
