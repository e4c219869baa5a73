// The vector routines of the AVX2 forms. Built with -mavx2 -mfma; it includes nothing but the
// intrinsics and the shared body, whose code is all internal, so the linker can never pick an
// AVX2-built copy of a function that baseline code calls. The compiler clears the upper vector
// halves (vzeroupper) on every return.

#include "ostrel-vecmath/arch/amd64/avx2/avx2_vector.hpp"

#include <immintrin.h>

#include "ostrel-vecmath/internal/registry/vector_body.hpp"

namespace ostrel::vecmath::avx2::detail {

namespace {

struct avx2Vector {
  static constexpr std::size_t lanes = 4;
  static constexpr std::size_t lanesF = 8;
  using D = __m256d;
  using F = __m256;

  static D load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
  static D set1(double x) { return _mm256_set1_pd(x); }
  static D zero() { return _mm256_setzero_pd(); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static D sqrt(D x) { return _mm256_sqrt_pd(x); }
  // ANDs with absMask: every bit but the sign bit of each lane.
  static D abs(D x) {
    return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
  }
  static D max(D m, D e) { return _mm256_max_pd(m, e); }  // m > e ? m : e, per lane
  static D fromInt32(const std::int32_t* v) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
  }
};

}  // namespace

constinit const registry::VectorRoutines routines = registry::vectorBody<avx2Vector>::routines();

}  // namespace ostrel::vecmath::avx2::detail
