// The block kernel for AVX-512: LFOs in four or eight lanes (up to four voices of both channels
// in one vector when they may run together), everything per sample in eight.
// Built with -mavx512f -mfma and reached only when the processor and the system run such units.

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

void runAVX512(channelRun* runs, const float* const* in, float* const* out, std::size_t frames,
               bool together) noexcept {
  runStereo<avx2, avx512, avx512, avx512>(runs, in, out, frames, together);
}

}  // namespace tarvinchorus::detail
