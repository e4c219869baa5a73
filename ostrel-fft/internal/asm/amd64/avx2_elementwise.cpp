// Element-wise AVX2 kernels: complex multiply, real scale, and the 384-point helpers (radix-3
// butterflies across the three blocks of 128 and the twiddles of blocks 1 and 2, in place).
// Each is written once over the lane operations of its precision.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_elementwise_abi.hpp"

namespace ostrel::fft::amd64::avx2 {

namespace {

constexpr std::size_t kBlock = 128;
constexpr std::size_t kPoints = 3 * kBlock;

// Four single-precision complex values per register.
struct Single {
  using R = float;
  using V = __m256;
  static constexpr std::size_t kPerStep = 4;
  static V load(const R* p) { return _mm256_loadu_ps(p); }
  static void store(R* p, V v) { _mm256_storeu_ps(p, v); }
  static V set1(R x) { return _mm256_set1_ps(x); }
  static V zero() { return _mm256_setzero_ps(); }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V flip(V a, V mask) { return _mm256_xor_ps(a, mask); }
  static V swap(V a) { return _mm256_permute_ps(a, 0xB1); }
  static V dupRe(V a) { return _mm256_moveldup_ps(a); }
  static V dupIm(V a) { return _mm256_movehdup_ps(a); }
  static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_ps(a, b, c); }
  // Sign bits of the imaginary (odd) and of the real (even) lanes.
  static V imagSign() { return _mm256_castsi256_ps(_mm256_setr_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN)); }
  static V realSign() { return _mm256_castsi256_ps(_mm256_setr_epi32(INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0)); }
  static constexpr R kSqrt3Half = 0.8660254f;
  // tw[2k], tw[2k + 2], ..: the even entries one by one, so nothing past the last is read.
  static V loadEven(const R* tw, std::size_t k) {
    const R* e = tw + 4 * k;
    return _mm256_setr_ps(e[0], e[1], e[4], e[5], e[8], e[9], e[12], e[13]);
  }
};

// Two double-precision complex values per register.
struct Double {
  using R = double;
  using V = __m256d;
  static constexpr std::size_t kPerStep = 2;
  static V load(const R* p) { return _mm256_loadu_pd(p); }
  static void store(R* p, V v) { _mm256_storeu_pd(p, v); }
  static V set1(R x) { return _mm256_set1_pd(x); }
  static V zero() { return _mm256_setzero_pd(); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V flip(V a, V mask) { return _mm256_xor_pd(a, mask); }
  static V swap(V a) { return _mm256_permute_pd(a, 0x5); }
  static V dupRe(V a) { return _mm256_movedup_pd(a); }
  static V dupIm(V a) { return _mm256_permute_pd(a, 0xF); }
  static V fmaddsub(V a, V b, V c) { return _mm256_fmaddsub_pd(a, b, c); }
  static V imagSign() { return _mm256_castsi256_pd(_mm256_setr_epi64x(0, INT64_MIN, 0, INT64_MIN)); }
  static V realSign() { return _mm256_castsi256_pd(_mm256_setr_epi64x(INT64_MIN, 0, INT64_MIN, 0)); }
  static constexpr R kSqrt3Half = 0.8660254037844386;
  static V loadEven(const R* tw, std::size_t k) {
    return _mm256_set_m128d(_mm_loadu_pd(tw + 2 * (2 * k + 2)), _mm_loadu_pd(tw + 2 * (2 * k)));
  }
};

// x (a, b) duplicated, w (c, d): re = a*c - rnd(b*d), im = a*d + rnd(b*c).
template <class L>
typename L::V mulFused(typename L::V x, typename L::V w) {
  return L::fmaddsub(L::dupRe(x), w, L::mul(L::dupIm(x), L::swap(w)));
}

// The full steps of dst[i] *= src[i]; returns the first element not done.
template <class L>
std::size_t complexMulSteps(typename L::R* dst, const typename L::R* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + L::kPerStep <= n; i += L::kPerStep) {
    L::store(dst + 2 * i, mulFused<L>(L::load(dst + 2 * i), L::load(src + 2 * i)));
  }
  return i;
}

template <class L>
void scale(typename L::R* dst, std::size_t n, typename L::R scale) {
  const typename L::V s = L::set1(scale);
  std::size_t i = 0;
  for (; i + L::kPerStep <= n; i += L::kPerStep) {
    L::store(dst + 2 * i, L::mul(L::load(dst + 2 * i), s));
  }
  for (; i < n; ++i) {
    dst[2 * i] = dst[2 * i] * scale;
    dst[2 * i + 1] = dst[2 * i + 1] * scale;
  }
}

template <class L>
void radix3Butterflies384(typename L::R* data, std::size_t n, bool inverse) {
  if (n < kPoints) {
    return;
  }
  using V = typename L::V;
  const V half = L::set1(-0.5);
  const V root = L::set1(L::kSqrt3Half);
  // After the swap, -i*d needs the new imaginary part negated, +i*d the new real part.
  const V rotSign = inverse ? L::realSign() : L::imagSign();
  for (std::size_t k = 0; k < kBlock; k += L::kPerStep) {
    typename L::R* p0 = data + 2 * k;
    typename L::R* p1 = data + 2 * (kBlock + k);
    typename L::R* p2 = data + 2 * (2 * kBlock + k);
    const V x0 = L::load(p0);
    const V x1 = L::load(p1);
    const V x2 = L::load(p2);
    const V s = L::add(x1, x2);
    const V d = L::sub(x1, x2);
    const V t = L::add(x0, L::mul(s, half));  // not fused
    const V u = L::mul(L::flip(L::swap(d), rotSign), root);
    L::store(p0, L::add(x0, s));
    L::store(p1, L::add(t, u));
    L::store(p2, L::sub(t, u));
  }
}

template <class L>
void applyTwiddle384(typename L::R* data, std::size_t n, const typename L::R* tw, bool conj) {
  if (n < kPoints) {
    return;
  }
  using V = typename L::V;
  const V sign = conj ? L::imagSign() : L::zero();
  typename L::R* b1 = data + 2 * kBlock;
  for (std::size_t k = 0; k < kBlock; k += L::kPerStep) {
    const V w = L::flip(L::load(tw + 2 * k), sign);
    L::store(b1 + 2 * k, mulFused<L>(L::load(b1 + 2 * k), w));
  }
  typename L::R* b2 = data + 2 * 2 * kBlock;
  for (std::size_t k = 0; k < kBlock; k += L::kPerStep) {
    const V w = L::flip(L::loadEven(tw, k), sign);
    L::store(b2 + 2 * k, mulFused<L>(L::load(b2 + 2 * k), w));
  }
}

}  // namespace

void complexMulInPlaceComplex64(float* dst, const float* src, std::size_t n) {
  // The last n mod 4 one at a time: both products rounded, then one alternating subtract-add.
  for (std::size_t i = complexMulSteps<Single>(dst, src, n); i < n; ++i) {
    const __m128 x = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(dst + 2 * i));
    const __m128 w = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(src + 2 * i));
    const __m128 p = _mm_mul_ps(_mm_moveldup_ps(x), w);
    const __m128 q = _mm_mul_ps(_mm_movehdup_ps(x), _mm_permute_ps(w, 0xB1));
    _mm_storel_pi(reinterpret_cast<__m64*>(dst + 2 * i), _mm_addsub_ps(p, q));
  }
}

void complexMulInPlaceComplex128(double* dst, const double* src, std::size_t n) {
  // The odd last element is fused too.
  const std::size_t i = complexMulSteps<Double>(dst, src, n);
  if (i < n) {
    const __m128d x = _mm_loadu_pd(dst + 2 * i);
    const __m128d w = _mm_loadu_pd(src + 2 * i);
    const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(x, x), _mm_shuffle_pd(w, w, 1));
    _mm_storeu_pd(dst + 2 * i, _mm_fmaddsub_pd(_mm_movedup_pd(x), w, q));
  }
}

void scaleComplex64(float* dst, std::size_t n, float s) { scale<Single>(dst, n, s); }
void scaleComplex128(double* dst, std::size_t n, double s) { scale<Double>(dst, n, s); }

void radix3Butterflies384Complex64(float* data, std::size_t n, bool inverse) {
  radix3Butterflies384<Single>(data, n, inverse);
}
void radix3Butterflies384Complex128(double* data, std::size_t n, bool inverse) {
  radix3Butterflies384<Double>(data, n, inverse);
}

void applyTwiddle384Complex64(float* data, std::size_t n, const float* tw, bool conj) {
  applyTwiddle384<Single>(data, n, tw, conj);
}
void applyTwiddle384Complex128(double* data, std::size_t n, const double* tw, bool conj) {
  applyTwiddle384<Double>(data, n, tw, conj);
}

}  // namespace ostrel::fft::amd64::avx2
