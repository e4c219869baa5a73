/*
 * Runs the shared recurrence four samples per step and enters it in the global registry as a
 * kernel.
 */
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/amd64/avx2/process_block.hpp"

#include <mutex>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/recurrence.hpp"

namespace ostrel::dsp::filter::biquad::arch::avx2 {

State processBlock(const Coefficients& c, double d0, double d1, std::span<double> buf) noexcept {
  // Ten samples take two steps of four, then two single ones.
  return registry::ProcessBlockUnrolled<4>(c, d0, d1, buf);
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
