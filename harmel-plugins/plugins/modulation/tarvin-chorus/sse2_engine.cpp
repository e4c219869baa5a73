// The block kernel for the x86-64 baseline.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/record_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/simd_sse2.hpp"

namespace tarvinchorus::detail {

void runSSE2(channelRun* runs, const float* const* in, float* const* out, std::size_t frames,
             bool together) noexcept {
  runStereoRecords<sse2, 1, false>(runs, in, out, frames, together);
}

}  // namespace tarvinchorus::detail
