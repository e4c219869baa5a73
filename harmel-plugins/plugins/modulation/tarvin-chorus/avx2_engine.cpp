// The block kernel for AVX2. Built with -mavx2 -mfma and reached only when the processor runs
// such units.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/record_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/simd_avx2.hpp"

namespace tarvinchorus::detail {

void runAVX2(channelRun* runs, const float* const* in, float* const* out, std::size_t frames,
             bool together) noexcept {
  runStereoRecords<avx2, 4, true>(runs, in, out, frames, together);
}

}  // namespace tarvinchorus::detail
