#pragma once
// Four lanes of doubles in AVX2 registers, for the block kernels.
// Include only in a unit built for that instruction set; everything here has internal linkage.

#include <immintrin.h>

#include <cstdint>

namespace tarvinchorus::detail {
namespace {

struct avx2 {
  static constexpr int lanes = 4;
  using D = __m256d;
  using F = __m128;
  using I = __m128i;

  static D load(const double* p) { return _mm256_load_pd(p); }
  static void store(double* p, D v) { _mm256_store_pd(p, v); }
  static D loadu(const double* p) { return _mm256_loadu_pd(p); }
  static void storeu(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D set1(double x) { return _mm256_set1_pd(x); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D div(D a, D b) { return _mm256_div_pd(a, b); }
  static D min(D a, D b) { return _mm256_min_pd(a, b); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }
  static D abs(D x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
  static F narrow(D x) { return _mm256_cvtpd_ps(x); }
  static D widen(F x) { return _mm256_cvtps_pd(x); }
  // Rounds by the current mode: half to even by default, as std::nearbyint.
  static I roundToInt(D x) { return _mm256_cvtpd_epi32(x); }
  static D toDouble(I x) { return _mm256_cvtepi32_pd(x); }
  static D pow2(I n) {
    const I biased = _mm_add_epi32(n, _mm_set1_epi32(1023));
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(biased), 52));
  }

  static I set1i(int x) { return _mm_set1_epi32(x); }
  static I addi(I a, I b) { return _mm_add_epi32(a, b); }
  static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
  static I andi(I a, I b) { return _mm_and_si128(a, b); }
  static I cmpgti(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static void storei(std::int32_t* p, I v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
  static I rampi() { return _mm_setr_epi32(0, 1, 2, 3); }
  static I shl2(I x) { return _mm_slli_epi32(x, 2); }

  // Rows r0..r3 of four doubles each to their columns a..d.
  static void transpose(const double* r0, const double* r1, const double* r2, const double* r3,
                        D& a, D& b, D& c, D& d) {
    const D low02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r0)),
                                         _mm_load_pd(r2), 1);
    const D low13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r1)),
                                         _mm_load_pd(r3), 1);
    const D high02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r0 + 2)),
                                          _mm_load_pd(r2 + 2), 1);
    const D high13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(r1 + 2)),
                                          _mm_load_pd(r3 + 2), 1);
    a = _mm256_unpacklo_pd(low02, low13);
    b = _mm256_unpackhi_pd(low02, low13);
    c = _mm256_unpacklo_pd(high02, high13);
    d = _mm256_unpackhi_pd(high02, high13);
  }
  // Four rows of four doubles at rows to one vector per column.
  static void columns(const double* rows, D (&out)[4]) {
    transpose(rows, rows + 4, rows + 8, rows + 12, out[0], out[1], out[2], out[3]);
  }
  // Four window records {c3, c2, c1, x0}: consecutive from p, or at records + at[lane].
  static void recordRun(const double* p, D& c3, D& c2, D& c1, D& x0) {
    transpose(p, p + 4, p + 8, p + 12, c3, c2, c1, x0);
  }
  static void recordsAt(const double* records, const std::int32_t* at, D& c3, D& c2, D& c1,
                        D& x0) {
    transpose(records + at[0], records + at[1], records + at[2], records + at[3], c3, c2, c1, x0);
  }
  // The records of four windows, one lane each, to four consecutive records at to.
  static void storeRecords(double* to, D c3, D c2, D c1, D x0) {
    const D a = _mm256_unpacklo_pd(c3, c2);
    const D b = _mm256_unpackhi_pd(c3, c2);
    const D c = _mm256_unpacklo_pd(c1, x0);
    const D d = _mm256_unpackhi_pd(c1, x0);
    _mm256_store_pd(to, _mm256_permute2f128_pd(a, c, 0x20));
    _mm256_store_pd(to + 4, _mm256_permute2f128_pd(b, d, 0x20));
    _mm256_store_pd(to + 8, _mm256_permute2f128_pd(a, c, 0x31));
    _mm256_store_pd(to + 12, _mm256_permute2f128_pd(b, d, 0x31));
  }

  // Four consecutive 4-cell windows to one lane each of xm1, x0, x1, x2.
  static void windows(const float* records, D& xm1, D& x0, D& x1, D& x2) {
    const __m256 ab = _mm256_load_ps(records);      // a0 a1 a2 a3 b0 b1 b2 b3
    const __m256 cd = _mm256_load_ps(records + 8);  // c0 c1 c2 c3 d0 d1 d2 d3
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // a0 c0 a1 c1 b0 d0 b1 d1 -> a0 b0 c0 d0 a1 b1 c1 d1
    const __m256 lo = _mm256_permutevar8x32_ps(_mm256_unpacklo_ps(ab, cd), order);
    const __m256 hi = _mm256_permutevar8x32_ps(_mm256_unpackhi_ps(ab, cd), order);
    xm1 = _mm256_cvtps_pd(_mm256_castps256_ps128(lo));
    x0 = _mm256_cvtps_pd(_mm256_extractf128_ps(lo, 1));
    x1 = _mm256_cvtps_pd(_mm256_castps256_ps128(hi));
    x2 = _mm256_cvtps_pd(_mm256_extractf128_ps(hi, 1));
  }
  static void copy4(float* to, const float* from) { _mm_store_ps(to, _mm_loadu_ps(from)); }
  // Group g's lanes into the records of four voices at quads, quadStride floats apart.
  static void storeFraction(float* quads, int quadStride, int g, F v) {
    _mm_store_ps(quads + g * quadStride, v);
  }

  static F loadf(const float* p) { return _mm_loadu_ps(p); }
  static void storef(float* p, F v) { _mm_storeu_ps(p, v); }
  static F set1f(float x) { return _mm_set1_ps(x); }
  static F absf(F x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
  static F andf(F a, F b) { return _mm_and_ps(a, b); }
  static F orf(F a, F b) { return _mm_or_ps(a, b); }
  static F cmpgef(F a, F b) { return _mm_cmpge_ps(a, b); }
  static F cmpunordf(F a, F b) { return _mm_cmpunord_ps(a, b); }
  static F selectf(F mask, F a, F b) { return _mm_blendv_ps(b, a, mask); }
};

}  // namespace
}  // namespace tarvinchorus::detail
