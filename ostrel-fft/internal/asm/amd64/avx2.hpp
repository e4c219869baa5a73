#pragma once
// AVX2 kernels (256-bit, with FMA) in the codelet form. Complex products round the cross product
// first and fuse the rest: re = a·c − rnd(b·d), im = b·c + rnd(a·d). Each function tests its
// lengths before it touches an element and answers false, having written nothing, when they fail.
// Call only where the processor has AVX2 and FMA. `dst` may be `src`; `scratch` overlaps neither.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

using fftypes::Complex128;
using fftypes::Complex64;

// Fixed-size codelets: `src` exactly N values, `dst`, `twiddle` (the standard forward table of
// N entries) and `scratch` at least N. Inverses conjugate the twiddles and scale by 1/N.
#define OSTREL_AVX2_CODELET(name, C)                                                       \
  bool Forward##name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
                     std::span<C> scratch);                                                \
  bool Inverse##name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
                     std::span<C> scratch);
OSTREL_AVX2_CODELET(AVX2Size4Radix4Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size8Radix2Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size8Radix4Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size8Radix8Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size16Radix2Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size16Radix16Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size32Radix2Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size32Radix32Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size64Radix2Complex64Asm, Complex64)
OSTREL_AVX2_CODELET(AVX2Size8Radix2Complex128Asm, Complex128)
OSTREL_AVX2_CODELET(AVX2Size8Radix4Complex128Asm, Complex128)
OSTREL_AVX2_CODELET(AVX2Size8Radix8Complex128Asm, Complex128)
#undef OSTREL_AVX2_CODELET

// Any-size radix-4 transform of n = len(src) points (a power of two, the caller's duty) over the
// packed table and group indices that the front ends prepare: n ≥ 16, `dst` and `scratch` ≥ n,
// `twiddle` ≥ n + 4, `groups` ≥ n/4. `limit` is n (log2 n even) or n/2; `fused` merges the last
// radix-4 stage with the radix-2 stage (same result); `scale` multiplies the first stage's
// outputs; `inverse` picks the rotations (the table already carries the direction).
bool Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        bool fused, float scale);
bool Radix4Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         bool fused, double scale);

// Any-size radix-8 transform: n ≥ 32, `dst` and `scratch` ≥ n, `twiddle` ≥ n + 8, `groups` ≥ n/8;
// `limit` n, n/2 or n/4 by log2 n mod 3 (a radix-2 or radix-4 stage ends the last two).
bool Radix8Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                        std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                        std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                        float scale);
bool Radix8Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                         std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                         std::span<const std::int32_t> groups, std::int64_t limit, bool inverse,
                         double scale);

// One twiddled decimation-in-time stage of radix R over R blocks of `span` values, for the lanes
// below `span` rounded down to 4 (single) or 2 (double); the rest is the caller's. Nothing is
// tested: `dst`, `input` and `table` must hold R·span values. `dst` may be `input`. No scaling.
#define OSTREL_AVX2_STAGE(R)                                              \
  void MixedRadixStage##R##Complex64AVX2Asm(                              \
      std::span<Complex64> dst, std::span<const Complex64> input,         \
      std::span<const Complex64> table, std::int64_t span, bool inverse); \
  void MixedRadixStage##R##Complex128AVX2Asm(                             \
      std::span<Complex128> dst, std::span<const Complex128> input,       \
      std::span<const Complex128> table, std::int64_t span, bool inverse);
OSTREL_AVX2_STAGE(3)
OSTREL_AVX2_STAGE(5)
OSTREL_AVX2_STAGE(7)
OSTREL_AVX2_STAGE(11)
#undef OSTREL_AVX2_STAGE

}  // namespace ostrel::fft::amd64
