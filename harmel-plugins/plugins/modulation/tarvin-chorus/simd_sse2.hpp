#pragma once
// Two lanes of doubles in SSE2 registers, for the block kernels.
// Include only in a unit built for that instruction set; everything here has internal linkage.

#include <emmintrin.h>

#include <cstdint>

namespace tarvinchorus::detail {
namespace {

struct sse2 {
  static constexpr int lanes = 2;
  using D = __m128d;
  using F = __m128;   // the low two lanes
  using I = __m128i;  // the low two lanes

  static D load(const double* p) { return _mm_load_pd(p); }
  static void store(double* p, D v) { _mm_store_pd(p, v); }
  static D loadu(const double* p) { return _mm_loadu_pd(p); }
  static void storeu(double* p, D v) { _mm_storeu_pd(p, v); }
  static D set1(double x) { return _mm_set1_pd(x); }
  static D add(D a, D b) { return _mm_add_pd(a, b); }
  static D sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  static D div(D a, D b) { return _mm_div_pd(a, b); }
  static D min(D a, D b) { return _mm_min_pd(a, b); }
  static D max(D a, D b) { return _mm_max_pd(a, b); }
  static D abs(D x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
  static constexpr bool fuses = false;
  static F narrow(D x) { return _mm_cvtpd_ps(x); }
  static D widen(F x) { return _mm_cvtps_pd(x); }
  // Rounds by the current mode: half to even by default, as std::nearbyint.
  static I roundToInt(D x) { return _mm_cvtpd_epi32(x); }
  static D toDouble(I x) { return _mm_cvtepi32_pd(x); }
  static D pow2(I n) {
    const I biased = _mm_add_epi32(n, _mm_set1_epi32(1023));
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(biased, _mm_setzero_si128()), 52));
  }

  // 2^n for x = 1.5 2^52 + n, |n| < 1023: the exponent field from x's low bits.
  static D pow2Low(D x) {
    return _mm_castsi128_pd(
        _mm_slli_epi64(_mm_add_epi64(_mm_castpd_si128(x), _mm_set1_epi64x(1023)), 52));
  }

  static I set1i(int x) { return _mm_set1_epi32(x); }
  static I addi(I a, I b) { return _mm_add_epi32(a, b); }
  static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
  static I andi(I a, I b) { return _mm_and_si128(a, b); }
  static I cmpgti(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static void storei(std::int32_t* p, I v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
  static I rampi() { return _mm_setr_epi32(0, 1, 0, 0); }

  // For the records' readers.
  // Bit l set where a < b in lane l (false for NaN).
  static int lessMask(D a, D b) { return _mm_movemask_pd(_mm_cmplt_pd(a, b)); }
  static constexpr bool blends = false;
  static constexpr bool transposesTaps = false;
  // {p[0], p[lanes]}: one voice's h at two samples, from the LFOs' layout.
  static D column(const double* p) { return _mm_loadh_pd(_mm_load_sd(p), p + lanes); }
  // Lane l of a, b, c, d from pa[slot[l]], pb[slot[l]], ...
  static void gather(I slot, const double* pa, const double* pb, const double* pc,
                     const double* pd, D& a, D& b, D& c, D& d) {
    gatherRun(_mm_sub_epi32(slot, rampi()), pa, pb, pc, pd, a, b, c, d);
  }
  // Lane l of a, b, c, d from pa[l + m[l]], pb[l + m[l]], ...
  static void gatherRun(I m, const double* pa, const double* pb, const double* pc,
                        const double* pd, D& a, D& b, D& c, D& d) {
    const long long both = _mm_cvtsi128_si64(m);
    const auto first = static_cast<std::int32_t>(both);
    const auto second = static_cast<std::int32_t>(both >> 32);
    a = _mm_setr_pd(pa[first], (pa + 1)[second]);
    b = _mm_setr_pd(pb[first], (pb + 1)[second]);
    c = _mm_setr_pd(pc[first], (pc + 1)[second]);
    d = _mm_setr_pd(pd[first], (pd + 1)[second]);
  }
  // Whether the kernels form a run's window coefficients ahead of the voice pass.
  static constexpr bool formsAhead = false;
  // Lane l of xm1, x0, x1, x2: the 4-cell window at cells + l + m[l].
  static void windowsAt(const float* cells, I m, D& xm1, D& x0, D& x1, D& x2) {
    const long long both = _mm_cvtsi128_si64(m);
    widenWindows(_mm_loadu_ps(cells + static_cast<std::int32_t>(both)),
                 _mm_loadu_ps(cells + 1 + static_cast<std::int32_t>(both >> 32)), xm1, x0, x1,
                 x2);
  }
  // Windows a and b (four cells each) to lanes 0 and 1 of xm1, x0, x1, x2.
  static void widenWindows(F a, F b, D& xm1, D& x0, D& x1, D& x2) {
    const F lo = _mm_unpacklo_ps(a, b);
    const F hi = _mm_unpackhi_ps(a, b);
    xm1 = _mm_cvtps_pd(lo);
    x0 = _mm_cvtps_pd(_mm_movehl_ps(lo, lo));
    x1 = _mm_cvtps_pd(hi);
    x2 = _mm_cvtps_pd(_mm_movehl_ps(hi, hi));
  }

  // The phasors {sine, cosine, stepSine, stepCosine} of two voices at p, by lane.
  static void phasors(const double* p, D& sine, D& cosine, D& stepSine, D& stepCosine) {
    const D a = _mm_loadu_pd(p);
    const D b = _mm_loadu_pd(p + 4);
    const D c = _mm_loadu_pd(p + 2);
    const D d = _mm_loadu_pd(p + 6);
    sine = _mm_unpacklo_pd(a, b);
    cosine = _mm_unpackhi_pd(a, b);
    stepSine = _mm_unpacklo_pd(c, d);
    stepCosine = _mm_unpackhi_pd(c, d);
  }
  // Row k of x (lane l: sample k of voice l) to row l (lane k).
  static void transpose(D (&x)[2]) {
    const D a = _mm_unpacklo_pd(x[0], x[1]);
    x[1] = _mm_unpackhi_pd(x[0], x[1]);
    x[0] = a;
  }

  // Two consecutive 4-cell windows to one lane each of xm1, x0, x1, x2.
  static void windows(const float* records, D& xm1, D& x0, D& x1, D& x2) {
    widenWindows(_mm_load_ps(records), _mm_load_ps(records + 4), xm1, x0, x1, x2);
  }
  static void copy4(float* to, const float* from) { _mm_store_ps(to, _mm_loadu_ps(from)); }
  // Group g's lanes into the records of four voices at quads, quadStride floats apart.
  static void storeFraction(float* quads, int quadStride, int g, F v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(quads + (g >> 1) * quadStride + (g & 1) * 2),
                     _mm_castps_si128(v));
  }

  static F loadf(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static void storef(float* p, F v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
  }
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
  static F selectf(F mask, F a, F b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  }
};

}  // namespace
}  // namespace tarvinchorus::detail
