// SSE2 double-precision codelets of 4 to 64 points.

#include <iterator>

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse2_f64_stages.hpp"

namespace ostrel::fft::amd64 {
namespace {

using namespace sse2detail;
using fftypes::Complex128;

template <bool Inv>
bool size4(std::span<Complex128> dst, std::span<const Complex128> src,
           std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  if (!fits(4, dst, src, twiddle, scratch)) return false;
  const double* s = raw(src);
  __m128d x0 = ld(s, 0), x1 = ld(s, 1), x2 = ld(s, 2), x3 = ld(s, 3);
  dft4<Lane, Inv>(x0, x1, x2, x3);
  if constexpr (Inv) {
    const __m128d q = _mm_set1_pd(quarter64);
    x0 = _mm_mul_pd(x0, q);
    x1 = _mm_mul_pd(x1, q);
    x2 = _mm_mul_pd(x2, q);
    x3 = _mm_mul_pd(x3, q);
  }
  double* d = raw(dst);
  st(d, 0, x0);
  st(d, 1, x1);
  st(d, 2, x2);
  st(d, 3, x3);
  return true;
}

// The three 8-point schemes do the same operations: the 4-point transforms E of the even and O of
// the odd inputs (exact rotations), then X[k] = E[k] ± t with t = O[0], O[1]·w1, −i·O[2] (the
// radix-4 scheme: O[2]·w2) and O[3]·w3. Forward radix-2 and radix-8 store straight to dst; the
// radix-4 forward goes through the work buffer; every inverse builds in scratch and scales into dst.
enum class Eight { Rotation, TableMiddle };

template <bool Inv, Eight scheme>
bool size8(std::span<Complex128> dst, std::span<const Complex128> src,
           std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  if (!fits(8, dst, src, twiddle, scratch)) return false;
  const double* s = raw(src);
  const double* tw = raw(twiddle);
  double* d = raw(dst);
  __m128d e0 = ld(s, 0), e1 = ld(s, 2), e2 = ld(s, 4), e3 = ld(s, 6);
  __m128d o0 = ld(s, 1), o1 = ld(s, 3), o2 = ld(s, 5), o3 = ld(s, 7);
  dft4<Lane, Inv>(e0, e1, e2, e3);
  dft4<Lane, Inv>(o0, o1, o2, o3);
  o1 = mul<Inv>(o1, ld(tw, 1));
  o2 = scheme == Eight::TableMiddle ? mul<Inv>(o2, ld(tw, 2)) : rot<Inv>(o2);
  o3 = mul<Inv>(o3, ld(tw, 3));
  double* out = Inv ? raw(scratch) : scheme == Eight::TableMiddle && d == s ? raw(scratch) : d;
  st(out, 0, _mm_add_pd(e0, o0));
  st(out, 1, _mm_add_pd(e1, o1));
  st(out, 2, _mm_add_pd(e2, o2));
  st(out, 3, _mm_add_pd(e3, o3));
  st(out, 4, _mm_sub_pd(e0, o0));
  st(out, 5, _mm_sub_pd(e1, o1));
  st(out, 6, _mm_sub_pd(e2, o2));
  st(out, 7, _mm_sub_pd(e3, o3));
  if constexpr (Inv) {
    const __m128d k = _mm_set1_pd(eighth64);
    for (Index i = 0; i < 8; ++i) st(d, i, _mm_mul_pd(ld(out, i), k));
  } else if (out != d) {
    for (Index i = 0; i < 8; ++i) st(d, i, ld(out, i));
  }
  return true;
}

template <bool Inv>
constexpr auto* size8Rotation = &size8<Inv, Eight::Rotation>;
template <bool Inv>
constexpr auto* size8TableMiddle = &size8<Inv, Eight::TableMiddle>;

static_assert(blockTable(bitrevSSE2Size32Radix4Then2, 16) && blockTable(bitrevSSE2Size64Radix4, 16));

}  // namespace

OSTREL_SSE2_PAIR_OF(SSE2Size4Radix4Complex128Asm, size4)
OSTREL_SSE2_PAIR_OF(SSE2Size8Radix2Complex128Asm, size8Rotation)
OSTREL_SSE2_PAIR_OF(SSE2Size8Radix4Complex128Asm, size8TableMiddle)
// Radix-8 loads its inputs in the pairs (x0, x4), (x2, x6), (x1, x5), (x3, x7) and then runs the
// radix-2 member's operations in the same order: the same code gives the same bits.
OSTREL_SSE2_PAIR_OF(SSE2Size8Radix8Complex128Asm, size8Rotation)

OSTREL_SSE2_PAIR(SSE2Size16Radix2Complex128Asm,
                 Plan{16, Lead::FusedLoads, nullptr, Tail::ScaleInWork, sixteenth64})
OSTREL_SSE2_PAIR(SSE2Size16Radix4Complex128Asm,
                 Plan{16, Lead::GatherRadix4, std::data(bitrevSSE2Size16Radix4), Tail::ScaleToDst,
                      sixteenth64})
OSTREL_SSE2_PAIR(SSE2Size32Radix2Complex128Asm,
                 Plan{32, Lead::PermutedRadix2, nullptr, Tail::ScaleInWork, thirtySecond64})
OSTREL_SSE2_PAIR(SSE2Size32Radix4Then2Complex128Asm,
                 Plan{32, Lead::GatherRadix4, std::data(bitrevSSE2Size32Radix4Then2),
                      Tail::ScaleInWork, thirtySecond64})
OSTREL_SSE2_PAIR(SSE2Size64Radix2Complex128Asm,
                 Plan{64, Lead::PermutedRadix2, nullptr, Tail::ScaleInWork, sixtyFourth64})
OSTREL_SSE2_PAIR(SSE2Size64Radix4Complex128Asm,
                 Plan{64, Lead::GatherRadix4, std::data(bitrevSSE2Size64Radix4), Tail::ScaleToDst,
                      sixtyFourth64})

}  // namespace ostrel::fft::amd64
