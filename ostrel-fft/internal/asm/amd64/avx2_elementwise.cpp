// Element-wise AVX2 kernels: complex multiply, real scale, and the 384-point helpers (radix-3
// butterflies across the three blocks of 128 and the twiddles of blocks 1 and 2, in place).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_elementwise_abi.hpp"

namespace ostrel::fft::amd64::avx2 {

namespace {

constexpr std::size_t kBlock = 128;
constexpr std::size_t kPoints = 3 * kBlock;

// Lanes: (re, im) pairs. Sign bits of the imaginary lanes (conjugation) and of the real lanes
// (after a swap: -i*d = (d.im, -d.re) needs the odd lane negated, +i*d the even one).
__m256 imagSign4() { return _mm256_castsi256_ps(_mm256_setr_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN)); }
__m256 realSign4() { return _mm256_castsi256_ps(_mm256_setr_epi32(INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0)); }
__m256d imagSign2() { return _mm256_castsi256_pd(_mm256_setr_epi64x(0, INT64_MIN, 0, INT64_MIN)); }
__m256d realSign2() { return _mm256_castsi256_pd(_mm256_setr_epi64x(INT64_MIN, 0, INT64_MIN, 0)); }

// Four single-precision products a*c - rnd(b*d), a*d + rnd(b*c), the a lanes duplicated.
__m256 mulFused4(__m256 x, __m256 w) {
  const __m256 re = _mm256_moveldup_ps(x);
  const __m256 im = _mm256_movehdup_ps(x);
  const __m256 swapped = _mm256_permute_ps(w, 0xB1);
  return _mm256_fmaddsub_ps(re, w, _mm256_mul_ps(im, swapped));
}

// Two double-precision products, same form.
__m256d mulFused2(__m256d x, __m256d w) {
  const __m256d re = _mm256_movedup_pd(x);
  const __m256d im = _mm256_permute_pd(x, 0xF);
  const __m256d swapped = _mm256_permute_pd(w, 0x5);
  return _mm256_fmaddsub_pd(re, w, _mm256_mul_pd(im, swapped));
}

}  // namespace

void complexMulInPlaceComplex64(float* dst, const float* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256 x = _mm256_loadu_ps(dst + 2 * i);
    const __m256 w = _mm256_loadu_ps(src + 2 * i);
    _mm256_storeu_ps(dst + 2 * i, mulFused4(x, w));
  }
  // One element at a time: both products rounded, then one alternating subtract-add.
  for (; i < n; ++i) {
    const __m128 x = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(dst + 2 * i));
    const __m128 w = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(src + 2 * i));
    const __m128 p = _mm_mul_ps(_mm_moveldup_ps(x), w);
    const __m128 q = _mm_mul_ps(_mm_movehdup_ps(x), _mm_permute_ps(w, 0xB1));
    _mm_storel_pi(reinterpret_cast<__m64*>(dst + 2 * i), _mm_addsub_ps(p, q));
  }
}

void complexMulInPlaceComplex128(double* dst, const double* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m256d x = _mm256_loadu_pd(dst + 2 * i);
    const __m256d w = _mm256_loadu_pd(src + 2 * i);
    _mm256_storeu_pd(dst + 2 * i, mulFused2(x, w));
  }
  if (i < n) {
    const __m128d x = _mm_loadu_pd(dst + 2 * i);
    const __m128d w = _mm_loadu_pd(src + 2 * i);
    const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(x, x), _mm_shuffle_pd(w, w, 1));
    _mm_storeu_pd(dst + 2 * i, _mm_fmaddsub_pd(_mm_movedup_pd(x), w, q));
  }
}

void scaleComplex64(float* dst, std::size_t n, float scale) {
  const __m256 s = _mm256_set1_ps(scale);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm256_storeu_ps(dst + 2 * i, _mm256_mul_ps(_mm256_loadu_ps(dst + 2 * i), s));
  }
  for (; i < n; ++i) {
    dst[2 * i] = dst[2 * i] * scale;
    dst[2 * i + 1] = dst[2 * i + 1] * scale;
  }
}

void scaleComplex128(double* dst, std::size_t n, double scale) {
  const __m256d s = _mm256_set1_pd(scale);
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    _mm256_storeu_pd(dst + 2 * i, _mm256_mul_pd(_mm256_loadu_pd(dst + 2 * i), s));
  }
  for (; i < n; ++i) {
    dst[2 * i] = dst[2 * i] * scale;
    dst[2 * i + 1] = dst[2 * i + 1] * scale;
  }
}

void radix3Butterflies384Complex64(float* data, std::size_t n, bool inverse) {
  if (n < kPoints) {
    return;
  }
  const __m256 half = _mm256_set1_ps(-0.5f);
  const __m256 root = _mm256_set1_ps(0.8660254f);
  // -i*d flips the new imaginary part, +i*d the new real part.
  const __m256 rotSign = inverse ? realSign4() : imagSign4();
  for (std::size_t k = 0; k < kBlock; k += 4) {
    float* p0 = data + 2 * k;
    float* p1 = data + 2 * (kBlock + k);
    float* p2 = data + 2 * (2 * kBlock + k);
    const __m256 x0 = _mm256_loadu_ps(p0);
    const __m256 x1 = _mm256_loadu_ps(p1);
    const __m256 x2 = _mm256_loadu_ps(p2);
    const __m256 s = _mm256_add_ps(x1, x2);
    const __m256 d = _mm256_sub_ps(x1, x2);
    const __m256 y0 = _mm256_add_ps(x0, s);
    const __m256 t = _mm256_add_ps(x0, _mm256_mul_ps(s, half));
    const __m256 rot = _mm256_xor_ps(_mm256_permute_ps(d, 0xB1), rotSign);
    const __m256 u = _mm256_mul_ps(rot, root);
    _mm256_storeu_ps(p0, y0);
    _mm256_storeu_ps(p1, _mm256_add_ps(t, u));
    _mm256_storeu_ps(p2, _mm256_sub_ps(t, u));
  }
}

void radix3Butterflies384Complex128(double* data, std::size_t n, bool inverse) {
  if (n < kPoints) {
    return;
  }
  const __m256d half = _mm256_set1_pd(-0.5);
  const __m256d root = _mm256_set1_pd(0.8660254037844386);
  const __m256d rotSign = inverse ? realSign2() : imagSign2();
  for (std::size_t k = 0; k < kBlock; k += 2) {
    double* p0 = data + 2 * k;
    double* p1 = data + 2 * (kBlock + k);
    double* p2 = data + 2 * (2 * kBlock + k);
    const __m256d x0 = _mm256_loadu_pd(p0);
    const __m256d x1 = _mm256_loadu_pd(p1);
    const __m256d x2 = _mm256_loadu_pd(p2);
    const __m256d s = _mm256_add_pd(x1, x2);
    const __m256d d = _mm256_sub_pd(x1, x2);
    const __m256d y0 = _mm256_add_pd(x0, s);
    const __m256d t = _mm256_add_pd(x0, _mm256_mul_pd(s, half));
    const __m256d rot = _mm256_xor_pd(_mm256_permute_pd(d, 0x5), rotSign);
    const __m256d u = _mm256_mul_pd(rot, root);
    _mm256_storeu_pd(p0, y0);
    _mm256_storeu_pd(p1, _mm256_add_pd(t, u));
    _mm256_storeu_pd(p2, _mm256_sub_pd(t, u));
  }
}

void applyTwiddle384Complex64(float* data, std::size_t n, const float* tw, bool conj) {
  if (n < kPoints) {
    return;
  }
  const __m256 sign = conj ? imagSign4() : _mm256_setzero_ps();
  float* b1 = data + 2 * kBlock;
  for (std::size_t k = 0; k < kBlock; k += 4) {
    const __m256 w = _mm256_xor_ps(_mm256_loadu_ps(tw + 2 * k), sign);
    _mm256_storeu_ps(b1 + 2 * k, mulFused4(_mm256_loadu_ps(b1 + 2 * k), w));
  }
  // Block 2 reads the even entries one by one, so nothing past twiddle[254] is touched.
  float* b2 = data + 2 * 2 * kBlock;
  for (std::size_t k = 0; k < kBlock; k += 4) {
    const float* e = tw + 4 * k;
    const __m256 g = _mm256_setr_ps(e[0], e[1], e[4], e[5], e[8], e[9], e[12], e[13]);
    const __m256 w = _mm256_xor_ps(g, sign);
    _mm256_storeu_ps(b2 + 2 * k, mulFused4(_mm256_loadu_ps(b2 + 2 * k), w));
  }
}

void applyTwiddle384Complex128(double* data, std::size_t n, const double* tw, bool conj) {
  if (n < kPoints) {
    return;
  }
  const __m256d sign = conj ? imagSign2() : _mm256_setzero_pd();
  double* b1 = data + 2 * kBlock;
  for (std::size_t k = 0; k < kBlock; k += 2) {
    const __m256d w = _mm256_xor_pd(_mm256_loadu_pd(tw + 2 * k), sign);
    _mm256_storeu_pd(b1 + 2 * k, mulFused2(_mm256_loadu_pd(b1 + 2 * k), w));
  }
  double* b2 = data + 2 * 2 * kBlock;
  for (std::size_t k = 0; k < kBlock; k += 2) {
    const __m256d g = _mm256_set_m128d(_mm_loadu_pd(tw + 2 * (2 * k + 2)), _mm_loadu_pd(tw + 2 * (2 * k)));
    const __m256d w = _mm256_xor_pd(g, sign);
    _mm256_storeu_pd(b2 + 2 * k, mulFused2(_mm256_loadu_pd(b2 + 2 * k), w));
  }
}

}  // namespace ostrel::fft::amd64::avx2
