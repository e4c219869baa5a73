#include "ostrel-dsp/dsp/filter/biquad/internal/arch/generic/process_block.hpp"

#include <cstddef>
#include <mutex>

namespace ostrel::dsp::filter::biquad::arch::generic {

State processBlock(const Coefficients& c, double d0, double d1, std::span<double> buf) noexcept {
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
  for (; i + 2 <= n; i += 2) {
    step(x[i]);
    step(x[i + 1]);
  }
  if (i < n) step(x[i]);
  return {d0, d1};
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::Global()->Register(
        {.Name = "generic", .SIMDLevel = registry::SIMDGeneric, .Priority = 0,
         .ProcessBlock = processBlock});
  });
}

}  // namespace ostrel::dsp::filter::biquad::arch::generic
