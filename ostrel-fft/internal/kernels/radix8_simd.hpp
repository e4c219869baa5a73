#pragma once
// SIMD forms of the radix-8 ladder as codelets (AVX2 and AVX-512, single and double precision),
// and the AVX-512 single-precision radix-2 wrappers of 1024, 4096, 8192 and 16384 points.
//
// The radix-8 front ends read the ladder's prepared table of n + 8 entries for their size and
// direction (the kernels never conjugate it) and gather through the ladder's group indices; the
// radix-2 wrappers read the plain n-entry table and conjugate it in the inverse. None tests the
// processor: reach the AVX2 ones only where it has AVX2 and FMA, the AVX-512 ones only where it
// has AVX-512F.

#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

// Size rules: the stage limit (n, n/2 or n/4 by log2 n mod 3) of a power of two from the minimum
// to 65536, else 0; minimum 32 (AVX2, AVX-512 double) or 64 (AVX-512 single).
std::int64_t radix8AVX2Limit(std::int64_t n);
std::int64_t radix8AVX512Limit64(std::int64_t n);
std::int64_t radix8AVX512Limit128(std::int64_t n);

#define OSTREL_SIMD_FRONT_END(name, C)                                            \
  bool name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
            std::span<C> scratch);
OSTREL_SIMD_FRONT_END(forwardRadix8AVX2Complex64, fftypes::Complex64)
OSTREL_SIMD_FRONT_END(inverseRadix8AVX2Complex64, fftypes::Complex64)
OSTREL_SIMD_FRONT_END(forwardRadix8AVX2Complex128, fftypes::Complex128)
OSTREL_SIMD_FRONT_END(inverseRadix8AVX2Complex128, fftypes::Complex128)
OSTREL_SIMD_FRONT_END(forwardRadix8AVX512Complex64, fftypes::Complex64)
OSTREL_SIMD_FRONT_END(inverseRadix8AVX512Complex64, fftypes::Complex64)
OSTREL_SIMD_FRONT_END(forwardRadix8AVX512Complex128, fftypes::Complex128)
OSTREL_SIMD_FRONT_END(inverseRadix8AVX512Complex128, fftypes::Complex128)
OSTREL_SIMD_FRONT_END(forwardAVX512Radix2Complex64, fftypes::Complex64)
OSTREL_SIMD_FRONT_END(inverseAVX512Radix2Complex64, fftypes::Complex64)
#undef OSTREL_SIMD_FRONT_END

// Bit-reversal tables of the radix-2 wrappers, filled by the kernels module's load-time
// initialisation; a wrapper refuses while its table is empty. Never destroyed: a codelet running
// while the process exits still reads them.
extern std::vector<std::int64_t>& bitrevSize1024Radix2;
extern std::vector<std::int64_t>& bitrevSize4096Radix2;
extern std::vector<std::int64_t>& bitrevSize8192Radix2;
extern std::vector<std::int64_t>& bitrevSize16384Radix2;

// The table of a wrapper's size, or an empty view for any other n.
std::span<const std::int64_t> avx512CodeletBitrev(std::int64_t n);

}  // namespace ostrel::fft::kernels
