/*
 * Runs the shared recurrence two samples per step and enters it in the global registry at the
 * lowest level.
 */
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/generic/process_block.hpp"

#include <mutex>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/recurrence.hpp"

namespace ostrel::dsp::filter::biquad::arch::generic {

State processBlock(const Coefficients& c, double d0, double d1, std::span<double> buf) noexcept {
  // Pass the returned state to the next call so that consecutive blocks filter as one stream.
  return registry::ProcessBlockUnrolled<2>(c, d0, d1, buf);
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
