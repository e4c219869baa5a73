#pragma once
// Raw entry points of the SSE3 single-precision codelets (built with -msse3). Reach them only
// through sse3.hpp, which tests the lengths, and only on a processor with SSE3.
//
// Every routine has one form: dst, src, twiddle and scratch are interleaved (re, im) floats of at
// least N complex values each (src exactly N); perm is the routine's gather table of N entries
// (unused by the routines that load in a fixed order); inverse selects the direction; scale is the
// inverse factor 1/N. The work buffer is scratch when dst == src, dst otherwise.

#include <cstdint>

namespace ostrel::fft::amd64::sse3 {

using RawCodelet = void (*)(float* dst, const float* src, const float* twiddle, float* scratch,
                            const std::int64_t* perm, bool inverse, float scale);

void Size8Radix2(float* dst, const float* src, const float* twiddle, float* scratch,
                 const std::int64_t* perm, bool inverse, float scale);
void Size8Radix8(float* dst, const float* src, const float* twiddle, float* scratch,
                 const std::int64_t* perm, bool inverse, float scale);
void Size16Radix16(float* dst, const float* src, const float* twiddle, float* scratch,
                   const std::int64_t* perm, bool inverse, float scale);
void Size16Radix2(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale);
void Size16Radix4(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale);
void Size32Radix2(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale);
void Size32Radix4Then2(float* dst, const float* src, const float* twiddle, float* scratch,
                       const std::int64_t* perm, bool inverse, float scale);
void Size64Radix2(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale);
void Size64Radix4(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale);
void Size128Radix2(float* dst, const float* src, const float* twiddle, float* scratch,
                   const std::int64_t* perm, bool inverse, float scale);
void Size128Radix4Then2(float* dst, const float* src, const float* twiddle, float* scratch,
                        const std::int64_t* perm, bool inverse, float scale);

// The looping members: one routine per scheme for every size; n is the size (a power of two, and
// 2·4^k for the radix-4-then-2 scheme).
void StagedRadix2(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, std::int64_t n, bool inverse, float scale);
void StagedRadix4(float* dst, const float* src, const float* twiddle, float* scratch,
                  const std::int64_t* perm, std::int64_t n, bool inverse, float scale);
void StagedRadix4Then2(float* dst, const float* src, const float* twiddle, float* scratch,
                       const std::int64_t* perm, std::int64_t n, bool inverse, float scale);

}  // namespace ostrel::fft::amd64::sse3
