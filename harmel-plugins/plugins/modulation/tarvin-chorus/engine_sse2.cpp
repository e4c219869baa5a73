// The block kernel for the x86-64 baseline.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/block_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/simd_sse2.hpp"

namespace tarvinchorus::detail {

void runChannelSSE2(channelRun& run, const float* in, float* out, std::size_t frames) noexcept {
  runChannel<sse2, sse2, sse2>(run, in, out, frames);
}

}  // namespace tarvinchorus::detail
