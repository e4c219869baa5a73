#pragma once
// In-place complex multiply and real scale of the mixed-radix engine. Each call reads the
// processor's features and takes the AVX2 kernel (AVX2 with FMA, and at least 4 single or 2
// double elements), the SSE2 scale kernel, or a portable loop; the portable loops round every
// operation by itself, so results may differ from the fused AVX2 products in the last bit.
// Reentrant on arrays that do not overlap. [any-thread, real-time]

#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::fft {

// dst[i] = dst[i] * src[i], i < len(dst). src must hold at least len(dst) elements: a shorter
// one is a caller's breach and raises ContractViolation before anything is written.
// ForceGeneric does not apply: the multiply has no generic-only form.
void ComplexMulArrayInPlaceComplex64(std::span<fftypes::Complex64> dst,
                                     std::span<const fftypes::Complex64> src);
void ComplexMulArrayInPlaceComplex128(std::span<fftypes::Complex128> dst,
                                      std::span<const fftypes::Complex128> src);

// Both parts of every element times scale; a scale of exactly 1 returns at once (NaN is not 1).
// With ForceGeneric the portable loop runs: the single one multiplies each part, the double one
// forms the complex product by (scale, 0), so an infinite part makes the other part NaN.
void ScaleComplex64InPlace(std::span<fftypes::Complex64> dst, float scale);
void ScaleComplex128InPlace(std::span<fftypes::Complex128> dst, double scale);

// The SIMD halves: true when a kernel did the work (for the scale, also when dst is empty).
bool complexMulArrayInPlaceComplex64SIMD(std::span<fftypes::Complex64> dst,
                                         std::span<const fftypes::Complex64> src);
bool complexMulArrayInPlaceComplex128SIMD(std::span<fftypes::Complex128> dst,
                                          std::span<const fftypes::Complex128> src);
bool scaleComplex64SIMD(std::span<fftypes::Complex64> dst, float scale);
bool scaleComplex128SIMD(std::span<fftypes::Complex128> dst, double scale);

namespace testing {

// Test only: what the calls of this thread ran, counted per road.
struct PathCounts {
  int portable = 0;
  int avx2 = 0;
  int sse2 = 0;
  friend bool operator==(const PathCounts&, const PathCounts&) = default;
};
PathCounts& ThreadPathCounts();

}  // namespace testing
}  // namespace ostrel::fft::fft
