// SSE2 double-precision staged codelets of 2048 to 32768 points, all on the staged radix-4 road
// (sse_body.inc) through their gather tables.

#include <iterator>

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse2_f64_stages.hpp"

namespace ostrel::fft::amd64 {

using namespace sse2detail;
using fftypes::Complex128;

// Pairs has kBlockTables set, so the first passes rely on entry b + i being entry b plus entry i
// within each block of 16; for example entry 17 has to equal entry 16 plus entry 1. A table that
// breaks this stops the build here instead of gathering inputs in the wrong order.
static_assert(blockTable(bitrevSSE2Size2048Radix4Then2, 16) && blockTable(bitrev4096_r4, 16) &&
              blockTable(bitrev8192_m24, 16) && blockTable(bitrev16384_r4, 16));

// Each row passes its size, table and factor together through one Plan, so the three have to
// agree: the length test uses only the size, and the table travels as a bare pointer without its
// length.
OSTREL_SSE2_PAIR(SSE2Size2048Radix4Then2Complex128Asm,
                 Plan{2048, Lead::GatherRadix4, std::data(bitrevSSE2Size2048Radix4Then2),
                      Tail::ScaleToDst, twoThousandFortyEighth64})
OSTREL_SSE2_PAIR(SSE2Size4096Radix4Complex128Asm,
                 Plan{4096, Lead::GatherRadix4, std::data(bitrev4096_r4), Tail::ScaleToDst,
                      oneFourThousandNinetySixth64})
OSTREL_SSE2_PAIR(SSE2Size8192Radix4Then2Complex128Asm,
                 Plan{8192, Lead::GatherRadix4, std::data(bitrev8192_m24), Tail::ScaleToDst,
                      eightThousandOneHundredThirtySecond64})
OSTREL_SSE2_PAIR(SSE2Size16384Radix4Complex128Asm,
                 Plan{16384, Lead::GatherRadix4, std::data(bitrev16384_r4), Tail::ScaleToDst,
                      oneSixteenThousandThreeHundredEightyFourth64})

namespace {

// The table is known only at run time, so blockTable cannot check it during compilation.
// PairsAnyTable turns kBlockTables off and has each entry read from the table.
template <bool Inv>
[[gnu::flatten]] bool size32768(std::span<Complex128> dst, std::span<const Complex128> src,
                                std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                                std::span<const std::int64_t> bitrev) {
  constexpr Index n = 32768;
  // A short table is refused along with unsuitable spans, before anything is written. A longer one
  // is accepted; its entries serve as indexes into src, so they must lie in 0 to 32767.
  if (!fits(n, dst, src, twiddle, scratch) || bitrev.size() < n) return false;
  const Plan p{n, Lead::GatherRadix4, bitrev.data(), Tail::ScaleToDst,
               oneThirtyTwoThousandSevenHundredSixtyEighth64};
  run<Inv, PairsAnyTable>(p, raw(dst), raw(src), raw(twiddle), raw(scratch));
  return true;
}

}  // namespace

bool ForwardSSE2Size32768Radix4Then2Complex128Asm(std::span<Complex128> dst,
                                                  std::span<const Complex128> src,
                                                  std::span<const Complex128> twiddle,
                                                  std::span<Complex128> scratch,
                                                  std::span<const std::int64_t> bitrev) {
  return size32768<false>(dst, src, twiddle, scratch, bitrev);
}
bool InverseSSE2Size32768Radix4Then2Complex128Asm(std::span<Complex128> dst,
                                                  std::span<const Complex128> src,
                                                  std::span<const Complex128> twiddle,
                                                  std::span<Complex128> scratch,
                                                  std::span<const std::int64_t> bitrev) {
  return size32768<true>(dst, src, twiddle, scratch, bitrev);
}

}  // namespace ostrel::fft::amd64
