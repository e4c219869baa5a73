#include "ostrel-dsp/dsp/filter/biquad/internal/arch/amd64/avx2/process_block.hpp"

#include <cstddef>
#include <mutex>

namespace ostrel::dsp::filter::biquad::arch::avx2 {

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
  for (; i + 4 <= n; i += 4) {
    step(x[i]);
    step(x[i + 1]);
    step(x[i + 2]);
    step(x[i + 3]);
  }
  for (; i < n; ++i) step(x[i]);
  return {d0, d1};
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::Global()->Register(
        {.Name = "avx2", .SIMDLevel = registry::SIMDAVX2, .Priority = 20,
         .ProcessBlock = processBlock});
  });
}

}  // namespace ostrel::dsp::filter::biquad::arch::avx2
