#pragma once
// The any-size AVX2 radix-4 kernel as codelets of every power of two from 16 to 65536 points:
// size rule, stage limit, group indices, the packed twiddle table of n + 4 entries and the eight
// front ends (forward and inverse, plain and fused, single and double precision).
//
// The front ends read a table prepared for their size and direction (the kernel never conjugates
// twiddles: a table of the other direction gives a wrong result and true). They do not test the
// processor: reach them only where it has AVX2 and FMA.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::kernels {

// A power of two with 16 ≤ n ≤ 65536.
bool radix4AVX2SizeOK(std::int64_t n);
// n when log2 n is even, n/2 when odd (then a radix-2 stage ends the transform); valid n only.
std::int64_t radix4AVX2Limit(std::int64_t n);

// n + 4 for a valid n, else 0.
std::int64_t twiddleSizeRadix4AVX2(std::int64_t n);
std::int64_t twiddleSizeRadix4AVX2Complex128(std::int64_t n);

// Fills dst[0 .. n+4) with the packed table for the direction: per radix-4 stage after the first
// (quarter m = 4, 16, ... while 4m ≤ limit) three rows of m entries e^(σ2πi·rj/(4m)), then, when
// limit < n, n/2 entries e^(σ2πi·j/n); the last 8 entries zero (σ = +1 inverse, −1 forward).
// Writes nothing for an invalid n or a dst shorter than n + 4.
void prepareTwiddleRadix4AVX2(std::int64_t n, bool inverse, std::span<fftypes::Complex64> dst);
void prepareTwiddleRadix4AVX2Complex128(std::int64_t n, bool inverse,
                                        std::span<fftypes::Complex128> dst);

// One slot per log2 n: built once on first request, then read without locking.
struct radix4GroupIndexTable {
  std::once_flag once;
  std::vector<std::int32_t> idx;
  // idx's data once it is complete: a transform's lookup is one load, not a once-check.
  std::atomic<const std::int32_t*> ready{nullptr};
};
// Never destroyed: a codelet running while the process exits still reads them.
extern support::Immortal<std::array<radix4GroupIndexTable, 17>> radix4GroupIndexTables;

// The n/4 first-stage leg-0 source indices of a valid n: idx[g] = perm[4g] of the base-4 digit
// reversal (limit n) or the radix-4-then-2 permutation (limit n/2). Shared, read-only.
std::span<const std::int32_t> radix4GroupIndices(std::int64_t n);

#define OSTREL_RADIX4_FRONT_END(name, C)                                          \
  bool name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
            std::span<C> scratch);
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2Complex64, fftypes::Complex64)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2Complex64, fftypes::Complex64)
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2FusedComplex64, fftypes::Complex64)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2FusedComplex64, fftypes::Complex64)
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2Complex128, fftypes::Complex128)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2Complex128, fftypes::Complex128)
OSTREL_RADIX4_FRONT_END(forwardRadix4AVX2FusedComplex128, fftypes::Complex128)
OSTREL_RADIX4_FRONT_END(inverseRadix4AVX2FusedComplex128, fftypes::Complex128)
#undef OSTREL_RADIX4_FRONT_END

}  // namespace ostrel::fft::kernels
