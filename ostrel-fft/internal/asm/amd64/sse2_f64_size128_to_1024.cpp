// SSE2 double-precision staged codelets of 128 to 1024 points: the gathering members on the staged
// roads (sse_body.inc), the others a permutation pass (or permuted first-stage loads), then one
// loop per stage.

#include <iterator>

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse2_f64_stages.hpp"

namespace ostrel::fft::amd64 {

using namespace sse2detail;
using fftypes::Complex128;

static_assert(blockTable(bitrevSSE2Size128Radix2, 4) && blockTable(bitrevSSE2Size128Radix2, 16) &&
              blockTable(bitrevSSE2Size256Radix4, 16) &&
              blockTable(bitrevSSE2Size512Radix4Then2, 16) &&
              blockTable(bitrevSSE2Size1024Radix4, 16));

OSTREL_SSE2_PAIR(SSE2Size128Radix2Complex128Asm,
                 Plan{128, Lead::PermutedRadix2, nullptr, Tail::ScaleInWork, oneTwentyEighth64})
// Despite its name this pair gathers by bit reversal and runs the fused radix-2 × 2 pass.
OSTREL_SSE2_PAIR(SSE2Size128Radix4Then2Complex128Asm,
                 Plan{128, Lead::GatherFused, std::data(bitrevSSE2Size128Radix2), Tail::ScaleInWork,
                      oneTwentyEighth64})
OSTREL_SSE2_PAIR(SSE2Size256Radix2Complex128Asm,
                 Plan{256, Lead::PermutedRadix2, nullptr, Tail::ScaleInWork, twoFiftySixth64})
OSTREL_SSE2_PAIR(SSE2Size256Radix4Complex128Asm,
                 Plan{256, Lead::GatherRadix4, std::data(bitrevSSE2Size256Radix4), Tail::ScaleToDst,
                      twoFiftySixth64})
OSTREL_SSE2_PAIR(SSE2Size512Radix2Complex128Asm,
                 Plan{512, Lead::GatherRadix2, std::data(bitrevSSE2Size512Radix2), Tail::ScaleInWork,
                      fiveHundredTwelfth64})
OSTREL_SSE2_PAIR(SSE2Size512Radix4Then2Complex128Asm,
                 Plan{512, Lead::GatherRadix4, std::data(bitrevSSE2Size512Radix4Then2),
                      Tail::ScaleToDst, fiveHundredTwelfth64})
OSTREL_SSE2_PAIR(SSE2Size1024Radix4Complex128Asm,
                 Plan{1024, Lead::GatherRadix4, std::data(bitrevSSE2Size1024Radix4),
                      Tail::ScaleToDst, oneThousandTwentyFourth64})

}  // namespace ostrel::fft::amd64
