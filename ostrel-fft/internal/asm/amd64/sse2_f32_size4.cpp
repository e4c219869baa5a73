// The SSE2 single-precision 4-point pair: two complex values per register.

#include <emmintrin.h>

#include <cstring>

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/tables.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex64;

template <typename Mask>
__m128 mask(const Mask& m) {
  static_assert(sizeof(m) == 16);
  __m128 v;
  std::memcpy(&v, &m, sizeof v);
  return v;
}

// (x0, x1) ± (x2, x3) give (a, c) and (b, d); a ± c are outputs 0 and 2, b ± (∓i)·d outputs 1
// and 3.
template <bool Inv>
bool size4(std::span<Complex64> dst, std::span<const Complex64> src,
           std::span<const Complex64> twiddle, std::span<Complex64> scratch) {
  if (src.size() != 4 || dst.size() < 4 || twiddle.size() < 4 || scratch.size() < 4) return false;
  const float* s = reinterpret_cast<const float*>(src.data());
  const __m128 x01 = _mm_loadu_ps(s), x23 = _mm_loadu_ps(s + 4);
  const __m128 ac = _mm_add_ps(x01, x23), bd = _mm_sub_ps(x01, x23);
  // Sign of the upper complex value only, so that one add gives the sum and the difference.
  const __m128 negUpper = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, INT32_MIN, 0, 0));
  const __m128 out02 = _mm_add_ps(_mm_movelh_ps(ac, ac), _mm_xor_ps(_mm_movehl_ps(ac, ac), negUpper));
  const __m128 swapped = _mm_shuffle_ps(bd, bd, _MM_SHUFFLE(2, 3, 0, 1));
  const __m128 e = _mm_xor_ps(swapped, Inv ? mask(maskNegLoPS) : mask(maskNegHiPS));
  const __m128 out13 = _mm_add_ps(_mm_movelh_ps(bd, bd), _mm_xor_ps(_mm_movehl_ps(e, e), negUpper));
  __m128 y01 = _mm_movelh_ps(out02, out13), y23 = _mm_movehl_ps(out13, out02);
  if constexpr (Inv) {
    y01 = _mm_mul_ps(y01, _mm_set1_ps(quarter32));
    y23 = _mm_mul_ps(y23, _mm_set1_ps(quarter32));
  }
  float* d = reinterpret_cast<float*>(dst.data());
  _mm_storeu_ps(d, y01);
  _mm_storeu_ps(d + 4, y23);
  return true;
}

}  // namespace

bool ForwardSSE2Size4Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return size4<false>(dst, src, twiddle, scratch);
}
bool InverseSSE2Size4Radix4Complex64Asm(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) {
  return size4<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::amd64
