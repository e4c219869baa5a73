#pragma once
// The portable radix-8 ladder: forward and inverse transforms of any power of two from 8 to
// 65536 points, natural order in and out. A first stage gathers its inputs in digit-reversed
// order through the size's group indices and applies radix-8 butterflies; radix-8 stages follow
// while the block size fits the limit, then one radix-2 or radix-4 stage when log2 n is not a
// multiple of 3. The table is the prepared one of n + 8 entries (it carries the direction's
// sign: the inverse does not conjugate and cannot tell a forward table). The inverse scales the
// inputs by 1/n. Work buffer: scratch when dst and src start at the same element, else dst;
// scratch must overlap neither. No allocation; reentrant. The SIMD radix-8 front ends share
// the size rule, the table and the group indices.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

// A power of two with 8 <= n <= 65536.
bool radix8SizeOK(std::int64_t n);

struct Radix8Shape {
  std::int64_t limit = 0;  // the largest block the radix-8 stages combine
  std::int64_t tail = 0;   // 1 none, 2 one radix-2 stage, 4 one radix-4 stage
  bool ok = false;
};
// (limit, tail) by log2 n mod 3: 0 (n, 1), 1 (n/2, 2), 2 (n/4, 4); ok false for an invalid n.
Radix8Shape radix8Limit(std::int64_t n);

// n + 8 for a valid n, else 0.
std::int64_t twiddleSizeRadix8(std::int64_t n);

// Fills dst[0, n + 8): the stage blocks (seven rows of m entries per radix-8 stage after the
// first), the tail rows, zeros in the rest. Nothing is written for an invalid n or a dst
// shorter than n + 8.
void prepareTwiddleRadix8Complex64(std::int64_t n, bool inverse, std::span<fftypes::Complex64> dst);
void prepareTwiddleRadix8Complex128(std::int64_t n, bool inverse, std::span<fftypes::Complex128> dst);

// One start index per first-stage butterfly (n/8 entries), built once per size and shared
// read-only; empty for an invalid n. [any-thread]
std::span<const std::int32_t> radix8GroupIndices(std::int64_t n);

// False and nothing written unless n = len(src) is valid, dst and scratch hold n, twiddle holds
// n + 8 and the group indices exist; only dst[0, n) is written.
bool forwardRadix8Complex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                            std::span<const fftypes::Complex64> twiddle,
                            std::span<fftypes::Complex64> scratch);
bool inverseRadix8Complex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                            std::span<const fftypes::Complex64> twiddle,
                            std::span<fftypes::Complex64> scratch);
bool forwardRadix8Complex128(std::span<fftypes::Complex128> dst,
                             std::span<const fftypes::Complex128> src,
                             std::span<const fftypes::Complex128> twiddle,
                             std::span<fftypes::Complex128> scratch);
bool inverseRadix8Complex128(std::span<fftypes::Complex128> dst,
                             std::span<const fftypes::Complex128> src,
                             std::span<const fftypes::Complex128> twiddle,
                             std::span<fftypes::Complex128> scratch);

}  // namespace ostrel::fft::kernels
