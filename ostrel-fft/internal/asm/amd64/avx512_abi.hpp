#pragma once
// Raw entries of the 512-bit (AVX-512F with FMA) units. Arrays are interleaved complex values of
// the element's real type; lengths are the callers' duty (avx512.hpp tests them). Call only where
// the processor has AVX-512F.

#include <cstdint>

namespace ostrel::fft::amd64::avx512 {

// Radix-2 transform of n ≥ 16 points (a power of two) through the caller's bit-reversal table
// over the plain n-entry twiddle table; the inverse conjugates and scales by 1/n.
void radix2Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int64_t* bitrev, std::int64_t n, bool inverse);

// Any-size radix-8 transforms over the packed table and the group indices.
void radix8Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                     float scale);
void radix8Complex128(double* dst, const double* src, const double* tw, double* scratch,
                      const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                      double scale);

// Fixed-size codelets, both directions; `tw` is the standard forward table of N entries (some
// read nothing from it).
void size8Radix8Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size16Radix16Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size32Radix4Then2Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size64Radix2Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size64Radix4Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size128Radix8Then2Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size256Radix8Then2Complex64(float* dst, const float* src, const float* tw, bool inverse);
void size4Radix4Complex128(double* dst, const double* src, const double* tw, bool inverse);
void size8Radix8Complex128(double* dst, const double* src, const double* tw, bool inverse);
void size16Radix4Complex128(double* dst, const double* src, const double* tw, bool inverse);
void size32Radix4Then2Complex128(double* dst, const double* src, const double* tw, bool inverse);
void size64Radix4Complex128(double* dst, const double* src, const double* tw, bool inverse);
void size128Radix4Then2Complex128(double* dst, const double* src, const double* tw, bool inverse);

// The built-in twiddles the codelets use: W256^k (single) and W128^k (double) as interleaved
// values, k < 256 (128); every table of the codelets is a part of these.
const float* rootsComplex64();
const double* rootsComplex128();

}  // namespace ostrel::fft::amd64::avx512
