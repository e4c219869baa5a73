#pragma once
// Raw entries of the element-wise 256-bit units (AVX2 with FMA): in-place complex multiply and
// real scale of any length, and the radix-3 and twiddle passes of the 384-point transforms.
// Arrays are interleaved complex values (real, imaginary); counts are in complex elements.
// Lengths are the callers' duty (elementwise_avx2.hpp tests them). Call only where the
// processor has AVX2 and FMA.

#include <cstddef>

namespace ostrel::fft::amd64::avx2 {

// dst[i] = dst[i] * src[i] for i < n, dst the duplicated operand: re = a*c - rnd(b*d),
// im = a*d + rnd(b*c) for dst (a, b) and src (c, d). Single precision fuses four elements per
// step and rounds both products of the last n mod 4; double precision fuses every element.
void complexMulInPlaceComplex64(float* dst, const float* src, std::size_t n);
void complexMulInPlaceComplex128(double* dst, const double* src, std::size_t n);

// Both parts of dst[i], i < n, times scale: one rounded product each.
void scaleComplex64(float* dst, std::size_t n, float scale);
void scaleComplex128(double* dst, std::size_t n, double scale);

// In-place 3-point DFTs of (data[k], data[128 + k], data[256 + k]), k < 128, unscaled; inverse
// rotates by +i. Nothing happens when n < 384.
void radix3Butterflies384Complex64(float* data, std::size_t n, bool inverse);
void radix3Butterflies384Complex128(double* data, std::size_t n, bool inverse);

// data[128 + k] *= tw[k], then data[256 + k] *= tw[2k], k < 128; each twiddle conjugated when
// conj is set. tw must hold 255 elements. Nothing happens when n < 384.
void applyTwiddle384Complex64(float* data, std::size_t n, const float* tw, bool conj);
void applyTwiddle384Complex128(double* data, std::size_t n, const double* tw, bool conj);

}  // namespace ostrel::fft::amd64::avx2
