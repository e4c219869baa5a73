/*
 * Builds the SSE2 kernels from thin intrinsic wrappers. vectorBody expands sse2Vector into a
 * constant table of routines, KernelEntries puts the length and pos tests in front of it, and
 * Entry() presents the outcome as one constant record. Nothing reaches the global registry until
 * Init() runs.
 */
#include "ostrel-vecmath/arch/amd64/sse2/kernels.hpp"

#include <emmintrin.h>

#include <mutex>

#include "ostrel-vecmath/internal/registry/kernel_entries.hpp"
#include "ostrel-vecmath/internal/registry/vector_body.hpp"

namespace ostrel::vecmath::sse2 {

namespace {

struct sse2Vector {
  static constexpr std::size_t lanes = 2;
  static constexpr std::size_t lanesF = 4;
  using D = __m128d;
  using F = __m128;

  // Loads and stores are the unaligned forms, because callers promise no alignment for their
  // blocks.
  static D load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, D v) { _mm_storeu_pd(p, v); }
  static F load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, F v) { _mm_storeu_ps(p, v); }
  static D set1(double x) { return _mm_set1_pd(x); }
  static D zero() { return _mm_setzero_pd(); }
  static D add(D a, D b) { return _mm_add_pd(a, b); }
  static D sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static D sqrt(D x) { return _mm_sqrt_pd(x); }
  // ANDs with absMask: every bit but the sign bit of each lane.
  static D abs(D x) { return _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF))); }
  // Operand order matters: MAXPD returns its second operand when either is NaN, so a NaN in e
  // stays and one in m is dropped.
  static D max(D m, D e) { return _mm_max_pd(m, e); }  // m > e ? m : e, per lane
  // Reads just the 8 bytes of v[0] and v[1]; a double holds every int32 exactly, so nothing is
  // rounded here.
  static D fromInt32(const std::int32_t* v) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
  }
};

constexpr registry::VectorRoutines routines = registry::vectorBody<sse2Vector>::routines();
using entries = registry::KernelEntries<routines>;

}  // namespace

const registry::OpEntry& Entry() noexcept {
  static constexpr registry::OpEntry entry = entries::Entry("sse2", registry::SIMDSSE2, 10, false);
  return entry;
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] { registry::Global()->Register(Entry()); });
}

}  // namespace ostrel::vecmath::sse2
