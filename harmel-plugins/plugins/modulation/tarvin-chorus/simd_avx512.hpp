#pragma once
// Eight lanes of doubles in AVX-512 registers, for the block kernels.
// Include only in a unit built for that instruction set; everything here has internal linkage.

#include <immintrin.h>

#include <cstdint>

namespace tarvinchorus::detail {
namespace {

struct avx512 {
  static constexpr int lanes = 8;
  using D = __m512d;
  using F = __m256;
  using I = __m256i;

  static D load(const double* p) { return _mm512_load_pd(p); }
  static void store(double* p, D v) { _mm512_store_pd(p, v); }
  static D set1(double x) { return _mm512_set1_pd(x); }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D div(D a, D b) { return _mm512_div_pd(a, b); }
  static D min(D a, D b) { return _mm512_min_pd(a, b); }
  static D max(D a, D b) { return _mm512_max_pd(a, b); }
  static D abs(D x) {
    return _mm512_castsi512_pd(
        _mm512_and_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(0x7fffffffffffffff)));
  }
  static F narrow(D x) { return _mm512_cvtpd_ps(x); }
  static D widen(F x) { return _mm512_cvtps_pd(x); }
  // Rounds by the current mode: half to even by default, as std::nearbyint.
  static I roundToInt(D x) { return _mm512_cvtpd_epi32(x); }
  static D toDouble(I x) { return _mm512_cvtepi32_pd(x); }
  static D pow2(I n) {
    const I biased = _mm256_add_epi32(n, _mm256_set1_epi32(1023));
    return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_cvtepi32_epi64(biased), 52));
  }

  static I set1i(int x) { return _mm256_set1_epi32(x); }
  // a in the low four lanes, b in the high four.
  static I set1i2(int a, int b) { return _mm256_set_m128i(_mm_set1_epi32(b), _mm_set1_epi32(a)); }
  static I addi(I a, I b) { return _mm256_add_epi32(a, b); }
  static I subi(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I andi(I a, I b) { return _mm256_and_si256(a, b); }
  static I cmpgti(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static void storei(std::int32_t* p, I v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

  // Eight consecutive 4-cell windows to one lane each of xm1, x0, x1, x2.
  static void windows(const float* records, D& xm1, D& x0, D& x1, D& x2) {
    const __m512 a = _mm512_load_ps(records);       // windows 0..3
    const __m512 b = _mm512_load_ps(records + 16);  // windows 4..7
    // Cell k of every window into the low half, cell k + 1 into the high half.
    const __m512i first =
        _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
    const __m512i second =
        _mm512_setr_epi32(2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31);
    const __m512 cells01 = _mm512_permutex2var_ps(a, first, b);
    const __m512 cells23 = _mm512_permutex2var_ps(a, second, b);
    xm1 = _mm512_cvtps_pd(_mm512_castps512_ps256(cells01));
    x0 = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(cells01), 1)));
    x1 = _mm512_cvtps_pd(_mm512_castps512_ps256(cells23));
    x2 = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(cells23), 1)));
  }
  static void copy4(float* to, const float* from) { _mm_store_ps(to, _mm_loadu_ps(from)); }
  // Group g's lanes into the records of four voices at quads, quadStride floats apart.
  static void storeFraction(float* quads, int quadStride, int g, F v) {
    _mm_store_ps(quads + 2 * g * quadStride, _mm256_castps256_ps128(v));
    _mm_store_ps(quads + (2 * g + 1) * quadStride, _mm256_extractf128_ps(v, 1));
  }

  // The low four lanes to lo, the high four to hi.
  static void storeHalves(float* lo, float* hi, F v) {
    _mm_store_ps(lo, _mm256_castps256_ps128(v));
    _mm_store_ps(hi, _mm256_extractf128_ps(v, 1));
  }

  static F loadf(const float* p) { return _mm256_loadu_ps(p); }
  static void storef(float* p, F v) { _mm256_storeu_ps(p, v); }
  static F set1f(float x) { return _mm256_set1_ps(x); }
  static F absf(F x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
  static F andf(F a, F b) { return _mm256_and_ps(a, b); }
  static F orf(F a, F b) { return _mm256_or_ps(a, b); }
  static F cmpgef(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  static F cmpunordf(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
  static F selectf(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
};

}  // namespace
}  // namespace tarvinchorus::detail
