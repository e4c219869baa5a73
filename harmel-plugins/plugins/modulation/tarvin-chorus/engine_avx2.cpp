// The block kernel for AVX2: four lanes of doubles. Built with -mavx2 and reached only when
// the processor has it; it holds nothing the baseline code could share.

#include <immintrin.h>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/block_kernel.hpp"

namespace tarvinchorus::detail {
namespace {

struct avx2 {
  static constexpr int lanes = 4;
  using D = __m256d;
  using F = __m128;
  using I = __m128i;

  static D load(const double* p) { return _mm256_load_pd(p); }
  static void store(double* p, D v) { _mm256_store_pd(p, v); }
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

  // The 4-cell windows before at[0..3], one lane each.
  static void windows(const float* buffer, const std::int32_t* at, D& xm1, D& x0, D& x1, D& x2) {
    F a = _mm_loadu_ps(buffer + at[0] - 4);
    F b = _mm_loadu_ps(buffer + at[1] - 4);
    F c = _mm_loadu_ps(buffer + at[2] - 4);
    F d = _mm_loadu_ps(buffer + at[3] - 4);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    xm1 = _mm256_cvtps_pd(a);
    x0 = _mm256_cvtps_pd(b);
    x1 = _mm256_cvtps_pd(c);
    x2 = _mm256_cvtps_pd(d);
  }
  // Four rows of four voices to four columns of four samples.
  static void columns(const double* row, int stride, D* column) {
    const D r0 = _mm256_load_pd(row);
    const D r1 = _mm256_load_pd(row + stride);
    const D r2 = _mm256_load_pd(row + 2 * stride);
    const D r3 = _mm256_load_pd(row + 3 * stride);
    const D t0 = _mm256_unpacklo_pd(r0, r1);
    const D t1 = _mm256_unpackhi_pd(r0, r1);
    const D t2 = _mm256_unpacklo_pd(r2, r3);
    const D t3 = _mm256_unpackhi_pd(r2, r3);
    column[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    column[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    column[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    column[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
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

void runChannelAVX2(channelRun& run, const float* in, float* out, std::size_t frames) noexcept {
  runChannel<avx2>(run, in, out, frames);
}

}  // namespace tarvinchorus::detail
