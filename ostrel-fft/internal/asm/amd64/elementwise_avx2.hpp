#pragma once
// Span-level entries of the element-wise AVX2 kernels. They run AVX2 and FMA instructions
// without testing the processor: callers reach them only when cpu::UsesAVX2 holds.

#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

// dst[i] = dst[i] * src[i] for i < len(dst), fused four (single) or two (double) at a time; the
// last len mod 4 single-precision elements round both products. An empty dst does nothing. A
// src shorter than dst is refused with ContractViolation before anything is written.
void ComplexMulArrayInPlaceComplex64AVX2Asm(std::span<fftypes::Complex64> dst,
                                            std::span<const fftypes::Complex64> src);
void ComplexMulArrayInPlaceComplex128AVX2Asm(std::span<fftypes::Complex128> dst,
                                             std::span<const fftypes::Complex128> src);

// Both parts of every element times scale.
void ScaleComplex64AVX2Asm(std::span<fftypes::Complex64> dst, float scale);
void ScaleComplex128AVX2Asm(std::span<fftypes::Complex128> dst, double scale);

// The 384-point helpers: data seen as three blocks of 128; fewer than 384 elements: nothing
// happens. The radix-3 butterflies never scale. The twiddle helpers multiply block 1 by
// twiddle[k] and block 2 by twiddle[2k] (conjugated by the Conj forms) and read twiddle[0, 255);
// a shorter twiddle is refused with ContractViolation.
void Radix3Butterflies384ForwardComplex64Asm(std::span<fftypes::Complex64> data);
void Radix3Butterflies384InverseComplex64Asm(std::span<fftypes::Complex64> data);
void Radix3Butterflies384ForwardComplex128Asm(std::span<fftypes::Complex128> data);
void Radix3Butterflies384InverseComplex128Asm(std::span<fftypes::Complex128> data);
void ApplyTwiddle384Complex64Asm(std::span<fftypes::Complex64> data,
                                 std::span<const fftypes::Complex64> twiddle);
void ApplyConjTwiddle384Complex64Asm(std::span<fftypes::Complex64> data,
                                     std::span<const fftypes::Complex64> twiddle);
void ApplyTwiddle384Complex128Asm(std::span<fftypes::Complex128> data,
                                  std::span<const fftypes::Complex128> twiddle);
void ApplyConjTwiddle384Complex128Asm(std::span<fftypes::Complex128> data,
                                      std::span<const fftypes::Complex128> twiddle);

}  // namespace ostrel::fft::amd64
