#pragma once
// The biquad recurrence every block kernel runs, unrolled by Unroll samples per loop step.
// Unrolling changes the schedule, never the result: each operation is rounded on its own, in
// the same order, in every form.

#include <cstddef>
#include <span>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"

namespace ostrel::dsp::filter::biquad::arch::registry {

template <std::size_t Unroll>
State ProcessBlockUnrolled(const Coefficients& c, double d0, double d1,
                           std::span<double> buf) noexcept {
  const double b0 = c.B0, b1 = c.B1, b2 = c.B2, a1 = c.A1, a2 = c.A2;
  double* x = buf.data();
  const std::size_t n = buf.size();
  auto step = [&](double& s) {
    const double in = s;
    const double y = b0 * in + d0;
    d0 = d1 + (b1 * in - a1 * y);
    d1 = b2 * in - a2 * y;
    s = y;
  };
  std::size_t i = 0;
  for (; i + Unroll <= n; i += Unroll) {
    for (std::size_t k = 0; k < Unroll; ++k) step(x[i + k]);
  }
  for (; i < n; ++i) step(x[i]);
  return {d0, d1};
}

}  // namespace ostrel::dsp::filter::biquad::arch::registry
