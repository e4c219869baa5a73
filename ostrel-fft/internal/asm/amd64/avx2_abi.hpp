#pragma once
// Raw entries of the 256-bit (AVX2 with FMA) units. Arrays are interleaved complex values
// (real, imaginary) of the element's real type; lengths are the callers' duty: the span-level
// functions of avx2.hpp test them. Call only where the processor has AVX2 and FMA.

#include <cstdint>

namespace ostrel::fft::amd64::avx2 {

// Fixed-size codelets, both directions; `scratch` is read or written only by the 32-point
// radix-32 scheme.
void size4Radix4Complex64(float* dst, const float* src, const float* tw, float* scratch,
                          bool inverse);
void size8Radix2Complex64(float* dst, const float* src, const float* tw, float* scratch,
                          bool inverse);
void size8Radix4Complex64(float* dst, const float* src, const float* tw, float* scratch,
                          bool inverse);
void size8Radix8Complex64(float* dst, const float* src, const float* tw, float* scratch,
                          bool inverse);
void size16Radix2Complex64(float* dst, const float* src, const float* tw, float* scratch,
                           bool inverse);
void size16Radix16Complex64(float* dst, const float* src, const float* tw, float* scratch,
                            bool inverse);
void size32Radix2Complex64(float* dst, const float* src, const float* tw, float* scratch,
                           bool inverse);
void size32Radix32Complex64(float* dst, const float* src, const float* tw, float* scratch,
                            bool inverse);
void size64Radix2Complex64(float* dst, const float* src, const float* tw, float* scratch,
                           bool inverse);
void size8Radix2Complex128(double* dst, const double* src, const double* tw, double* scratch,
                           bool inverse);
void size8Radix4Complex128(double* dst, const double* src, const double* tw, double* scratch,
                           bool inverse);
void size8Radix8Complex128(double* dst, const double* src, const double* tw, double* scratch,
                           bool inverse);

// Any-size transforms of n points over the packed twiddle table and the group indices. The
// radix-4 ones return true and take no more stack arguments than the span entries, so that a
// span entry can end in a jump to them.
bool radix4Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                     float scale);
bool radix4Complex128(double* dst, const double* src, const double* tw, double* scratch,
                      const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                      double scale);
// The same for one direction, the stage limit taken from n (n, or n/2 when log2 n is odd): every
// argument in a register, so a span entry's jump to them passes nothing on the stack.
bool radix4ForwardComplex64(float* dst, const float* src, const float* tw, float* scratch,
                            const std::int32_t* groups, std::int64_t n, float scale);
bool radix4InverseComplex64(float* dst, const float* src, const float* tw, float* scratch,
                            const std::int32_t* groups, std::int64_t n, float scale);
bool radix4ForwardComplex128(double* dst, const double* src, const double* tw, double* scratch,
                             const std::int32_t* groups, std::int64_t n, double scale);
bool radix4InverseComplex128(double* dst, const double* src, const double* tw, double* scratch,
                             const std::int32_t* groups, std::int64_t n, double scale);
// The inverse of radix4Complex128, which hands it to its own unit; not for other callers.
bool radix4InverseLimitComplex128(double* dst, const double* src, const double* tw,
                                  double* scratch, const std::int32_t* groups, std::int64_t n,
                                  std::int64_t limit, double scale);
void radix8Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                     float scale);
void radix8Complex128(double* dst, const double* src, const double* tw, double* scratch,
                      const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                      double scale);

// One twiddled odd-radix stage over the lanes below `span` rounded down to 4 (single) or 2
// (double) values; nothing is scaled.
void mixedRadixStage3Complex64(float* dst, const float* input, const float* table,
                               std::int64_t span, bool inverse);
void mixedRadixStage5Complex64(float* dst, const float* input, const float* table,
                               std::int64_t span, bool inverse);
void mixedRadixStage7Complex64(float* dst, const float* input, const float* table,
                               std::int64_t span, bool inverse);
void mixedRadixStage11Complex64(float* dst, const float* input, const float* table,
                                std::int64_t span, bool inverse);
void mixedRadixStage3Complex128(double* dst, const double* input, const double* table,
                                std::int64_t span, bool inverse);
void mixedRadixStage5Complex128(double* dst, const double* input, const double* table,
                                std::int64_t span, bool inverse);
void mixedRadixStage7Complex128(double* dst, const double* input, const double* table,
                                std::int64_t span, bool inverse);
void mixedRadixStage11Complex128(double* dst, const double* input, const double* table,
                                 std::int64_t span, bool inverse);

}  // namespace ostrel::fft::amd64::avx2
