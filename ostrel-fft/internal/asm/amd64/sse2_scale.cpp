/*
 * Multiplies arrays of complex values in place by a real factor, viewing each array as a flat run
 * of alternating re and im numbers.
 */
#include "ostrel-fft/internal/asm/amd64/sse2_scale.hpp"

#include <emmintrin.h>

namespace ostrel::fft::amd64 {

void ScaleComplex64SSE2Asm(std::span<fftypes::Complex64> dst, float scale) {
  const std::size_t n = dst.size();
  if (n == 0) {
    return;
  }
  float* p = &dst.data()->re;
  const __m128 s = _mm_set1_ps(scale);
  std::size_t k = 0;
  for (; n - k >= 2; k += 2) {
    _mm_storeu_ps(p + 2 * k, _mm_mul_ps(_mm_loadu_ps(p + 2 * k), s));
  }
  // At most one element is left: with five, the loop takes k = 0 and k = 2, and k = 4 is done
  // here.
  if (k < n) {
    dst[k].re = dst[k].re * scale;
    dst[k].im = dst[k].im * scale;
  }
}

void ScaleComplex128SSE2Asm(std::span<fftypes::Complex128> dst, double scale) {
  const std::size_t n = dst.size();
  if (n == 0) {
    return;
  }
  double* p = &dst.data()->re;
  const __m128d s = _mm_set1_pd(scale);
  for (std::size_t k = 0; k < n; ++k) {
    _mm_storeu_pd(p + 2 * k, _mm_mul_pd(_mm_loadu_pd(p + 2 * k), s));
  }
}

}  // namespace ostrel::fft::amd64
