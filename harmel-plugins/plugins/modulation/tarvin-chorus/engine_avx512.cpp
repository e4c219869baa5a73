// The block kernel for AVX-512: LFOs in four or eight lanes, everything per sample in eight.
// Built with -mavx512f and reached only when the processor and the system have it.

// GCC 12 takes the AVX-512 intrinsics' deliberately undefined pass-through operands for
// uninitialized variables; the state must be set before the intrinsic headers are read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "harmel-plugins/plugins/modulation/tarvin-chorus/block_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/simd_avx2.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/simd_avx512.hpp"

namespace tarvinchorus::detail {

void runChannelAVX512(channelRun& run, const float* in, float* out, std::size_t frames) noexcept {
  runChannel<avx2, avx512, avx512>(run, in, out, frames);
}

}  // namespace tarvinchorus::detail
