#pragma once
// AVX-512 kernels (512-bit) in the codelet form, products fused as in the AVX2 kernels. Each
// function tests its lengths before it touches an element and answers false, having written
// nothing, when they fail. Call only where the processor has AVX-512F.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

using fftypes::Complex128;
using fftypes::Complex64;

// Radix-2 transform of n = len(src) points through `bitrev` (entry i: the source of work
// element i) over the plain n-entry table. n = 0: true at once. Then `dst`, `twiddle`, `scratch`
// and `bitrev` must each hold n; n = 1 copies the value (unscaled); otherwise n must be a power
// of two ≥ 16. The inverse conjugates the twiddles and multiplies every output by 1/n.
bool ForwardAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev);
bool InverseAVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                               std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                               std::span<const std::int64_t> bitrev);

// Any-size radix-8 transforms as the AVX2 ones (same table, groups, limit and scale), with
// n ≥ 64 in single and n ≥ 32 in double precision.
bool Radix8AVX512Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                              std::span<const Complex64> twiddle, std::span<Complex64> scratch,
                              std::span<const std::int32_t> groups, std::int64_t limit,
                              bool inverse, float scale);
bool Radix8AVX512Complex128Asm(std::span<Complex128> dst, std::span<const Complex128> src,
                               std::span<const Complex128> twiddle, std::span<Complex128> scratch,
                               std::span<const std::int32_t> groups, std::int64_t limit,
                               bool inverse, double scale);

// Fixed-size codelets: `src` exactly N values, `dst`, `twiddle` and `scratch` at least N (also
// where a codelet reads nothing from them). `twiddle` is the standard forward table; the
// inverses conjugate and scale by 1/N. Built-in twiddles are compile-time constants.
#define OSTREL_AVX512_CODELET(name, C)                                                     \
  bool Forward##name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
                     std::span<C> scratch);                                                \
  bool Inverse##name(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, \
                     std::span<C> scratch);
OSTREL_AVX512_CODELET(AVX512Size8Radix8Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size16Radix16Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size32Radix4Then2Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size64Radix2Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size64Radix4Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size128Radix8Then2Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size256Radix8Then2Complex64Asm, Complex64)
OSTREL_AVX512_CODELET(AVX512Size4Radix4Complex128Asm, Complex128)
OSTREL_AVX512_CODELET(AVX512Size8Radix8Complex128Asm, Complex128)
OSTREL_AVX512_CODELET(AVX512Size16Radix4Complex128Asm, Complex128)
OSTREL_AVX512_CODELET(AVX512Size32Radix4Then2Complex128Asm, Complex128)
OSTREL_AVX512_CODELET(AVX512Size64Radix4Complex128Asm, Complex128)
OSTREL_AVX512_CODELET(AVX512Size128Radix4Then2Complex128Asm, Complex128)
#undef OSTREL_AVX512_CODELET

}  // namespace ostrel::fft::amd64
