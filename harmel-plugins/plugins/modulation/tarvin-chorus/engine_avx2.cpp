// The block kernel for AVX2. Built with -mavx2 and reached only when the processor has it.

#include "harmel-plugins/plugins/modulation/tarvin-chorus/block_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/simd_avx2.hpp"

namespace tarvinchorus::detail {

void runChannelAVX2(channelRun& run, const float* in, float* out, std::size_t frames) noexcept {
  runChannel<avx2, avx2, avx2>(run, in, out, frames);
}

}  // namespace tarvinchorus::detail
