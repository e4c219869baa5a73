#pragma once
// Four lanes of doubles in AVX2 registers, for the block kernels.
// Include only in a unit built for that instruction set; everything here has internal linkage.

#include <immintrin.h>

#include <cstddef>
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
  // Fused multiply-adds, one rounding each: the kernels use them only where the product is
  // exact, so that the bits are those of a multiply and an add.
  static constexpr bool fuses = true;
  static D fmadd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }   // a b + c
  static D fmsub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }   // a b - c
  static D fnmadd(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); } // c - a b
  static F narrow(D x) { return _mm256_cvtpd_ps(x); }
  static D widen(F x) { return _mm256_cvtps_pd(x); }
  // Rounds by the current mode: half to even by default, as std::nearbyint.
  static I roundToInt(D x) { return _mm256_cvtpd_epi32(x); }
  static D toDouble(I x) { return _mm256_cvtepi32_pd(x); }
  static D pow2(I n) {
    const I biased = _mm_add_epi32(n, _mm_set1_epi32(1023));
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(biased), 52));
  }

  // 2^n for x = 1.5 2^52 + n, |n| < 1023: the exponent field from x's low bits.
  static D pow2Low(D x) {
    return _mm256_castsi256_pd(_mm256_slli_epi64(
        _mm256_add_epi64(_mm256_castpd_si256(x), _mm256_set1_epi64x(1023)), 52));
  }

  static I set1i(int x) { return _mm_set1_epi32(x); }
  static I addi(I a, I b) { return _mm_add_epi32(a, b); }
  static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
  static I andi(I a, I b) { return _mm_and_si128(a, b); }
  static I cmpgti(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static void storei(std::int32_t* p, I v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
  static I rampi() { return _mm_setr_epi32(0, 1, 2, 3); }

  // For the records' readers.
  // Bit l set where a < b in lane l (false for NaN).
  static int lessMask(D a, D b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ)); }
  static constexpr bool blends = true;
  // Rounds to an integral double by the current mode, as toDouble(roundToInt(x)) in range.
  static D roundd(D x) { return _mm256_round_pd(x, _MM_FROUND_CUR_DIRECTION); }
  static constexpr bool transposesTaps = true;
  static D broadcastFirst(D x) { return _mm256_permute4x64_pd(x, 0x00); }
  static D broadcastLast(D x) { return _mm256_permute4x64_pd(x, 0xFF); }
  // *p in every lane: a load, which takes no vector operation.
  static D broadcastFrom(const double* p) { return _mm256_broadcast_sd(p); }
  // The least lane, in every lane.
  static D hmin(D x) {
    const D pairs = _mm256_min_pd(x, _mm256_permute2f128_pd(x, x, 1));
    return _mm256_min_pd(pairs, _mm256_permute_pd(pairs, 0b0101));
  }
  // b where mask's sign is set, otherwise a. Written out: GCC 12 turns the intrinsic into a
  // sign test it then spells as an extra compare.
  static D blend(D mask, D b, D a) {
    D r;
    __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b), "x"(mask));
    return r;
  }
  // Lane 0 of an integral x, |x| < 2^31, as an index: 1.5 2^52 added leaves x in the low 32
  // bits of the sum, which an add and a move give for less than a conversion.
  static std::ptrdiff_t firstIndex(D x) {
    const __m128d sum = _mm_add_sd(_mm256_castpd256_pd128(x), _mm_set_sd(6755399441055744.0));
    return static_cast<std::int32_t>(_mm_cvtsi128_si64(_mm_castpd_si128(sum)));
  }
  // The values one, two and three places on from a = v[0 .. 3], with b = v[4 .. 7].
  static void shifted(D a, D b, D& x0, D& x1, D& x2) {
    x1 = _mm256_permute2f128_pd(a, b, 0x21);  // a2 a3 b0 b1
    x0 = _mm256_shuffle_pd(a, x1, 0b0101);    // a1 a2 a3 b0
    x2 = _mm256_shuffle_pd(x1, b, 0b0101);    // a3 b0 b1 b2
  }
  // Lane l of a, b, c, d from pa[slot[l]], pb[slot[l]], ...
  static void gather(I slot, const double* pa, const double* pb, const double* pc,
                     const double* pd, D& a, D& b, D& c, D& d) {
    alignas(16) std::int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), slot);
    a = _mm256_setr_pd(pa[at[0]], pa[at[1]], pa[at[2]], pa[at[3]]);
    b = _mm256_setr_pd(pb[at[0]], pb[at[1]], pb[at[2]], pb[at[3]]);
    c = _mm256_setr_pd(pc[at[0]], pc[at[1]], pc[at[2]], pc[at[3]]);
    d = _mm256_setr_pd(pd[at[0]], pd[at[1]], pd[at[2]], pd[at[3]]);
  }
  // Lane l of a, b, c, d from pa[l + m[l]], pb[l + m[l]], ...
  static void gatherRun(I m, const double* pa, const double* pb, const double* pc,
                        const double* pd, D& a, D& b, D& c, D& d) {
    gather(_mm_add_epi32(m, rampi()), pa, pb, pc, pd, a, b, c, d);
  }
  // Whether the kernels form a run's window coefficients ahead of the voice pass.
  static constexpr bool formsAhead = true;
  // The phasors {sine, cosine, stepSine, stepCosine} of four voices at p, by lane.
  static void phasors(const double* p, D& sine, D& cosine, D& stepSine, D& stepCosine) {
    D x[4] = {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4), _mm256_loadu_pd(p + 8),
              _mm256_loadu_pd(p + 12)};
    transpose(x);
    sine = x[0];
    cosine = x[1];
    stepSine = x[2];
    stepCosine = x[3];
  }
  // Row k of x (lane l: sample k of voice l) to row l (lane k).
  static void transpose(D (&x)[4]) {
    const D a = _mm256_unpacklo_pd(x[0], x[1]);
    const D b = _mm256_unpackhi_pd(x[0], x[1]);
    const D c = _mm256_unpacklo_pd(x[2], x[3]);
    const D d = _mm256_unpackhi_pd(x[2], x[3]);
    x[0] = _mm256_permute2f128_pd(a, c, 0x20);
    x[1] = _mm256_permute2f128_pd(b, d, 0x20);
    x[2] = _mm256_permute2f128_pd(a, c, 0x31);
    x[3] = _mm256_permute2f128_pd(b, d, 0x31);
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
  // Not a < b: also true where either is NaN.
  static F cmpnltf(F a, F b) { return _mm_cmpnlt_ps(a, b); }
  // Whether any lane's sign is set.
  static bool anyf(F mask) { return _mm_movemask_ps(mask) != 0; }
  static F selectf(F mask, F a, F b) { return _mm_blendv_ps(b, a, mask); }
};

}  // namespace
}  // namespace tarvinchorus::detail
