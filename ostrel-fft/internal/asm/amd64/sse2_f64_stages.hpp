#pragma once
// The building blocks of the SSE2 double-precision codelets (baseline code: SSE2 is part of
// x86-64). One complex value per register. Products round all four partial products, flip the
// sign of b·d with a mask and add: never fused, so each value equals the scalar steps.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "ostrel-fft/internal/asm/amd64/tables.hpp"
#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64::sse2detail {

using Index = std::ptrdiff_t;
using fftypes::Complex128;

inline __m128d ld(const double* p, Index i) { return _mm_loadu_pd(p + 2 * i); }
inline void st(double* p, Index i, __m128d v) { _mm_storeu_pd(p + 2 * i, v); }

// The shared 16-byte masks, whatever their element type.
template <typename Mask>
inline __m128d mask(const Mask& m) {
  static_assert(sizeof(m) == 16);
  __m128d v;
  std::memcpy(&v, &m, sizeof v);
  return v;
}
inline __m128d negHi() { return mask(maskNegHiPD); }
inline __m128d negLo() { return mask(maskNegLoPD); }

// x·w, the inverse with conj(w): (a·c, b·c) + (−(b·d), a·d).
template <bool Inv>
inline __m128d mul(__m128d x, __m128d w) {
  if constexpr (Inv) w = _mm_xor_pd(w, negHi());
  __m128d p = _mm_mul_pd(x, _mm_unpacklo_pd(w, w));
  __m128d q = _mm_mul_pd(_mm_shuffle_pd(x, x, 1), _mm_unpackhi_pd(w, w));
  return _mm_add_pd(p, _mm_xor_pd(q, negLo()));
}

// ×(−i) forward, ×(+i) inverse: a lane swap and one sign flip, exact.
template <bool Inv>
inline __m128d rot(__m128d x) {
  return _mm_xor_pd(_mm_shuffle_pd(x, x, 1), Inv ? negLo() : negHi());
}

// The 4-point transform in place: (x0 ± x2) combined with (x1 + x3) and the rotated (x1 − x3).
template <bool Inv>
inline void dft4(__m128d& x0, __m128d& x1, __m128d& x2, __m128d& x3) {
  __m128d a = _mm_add_pd(x0, x2), b = _mm_sub_pd(x0, x2);
  __m128d c = _mm_add_pd(x1, x3), e = rot<Inv>(_mm_sub_pd(x1, x3));
  x0 = _mm_add_pd(a, c);
  x1 = _mm_add_pd(b, e);
  x2 = _mm_sub_pd(a, c);
  x3 = _mm_sub_pd(b, e);
}

inline Index bitReverse(Index i, Index n) {
  Index r = 0;
  for (Index bit = n >> 1; bit != 0; bit >>= 1, i >>= 1) r = (r << 1) | (i & 1);
  return r;
}

// How a member brings its input into order and runs its untwiddled first stage.
enum class Lead : std::uint8_t {
  PermutedRadix2,  // radix-2 span 1 loading src[r(2p)] and src[r(2p) + N/2]
  GatherRadix2,    // gather through the table, then radix-2 span 1
  FusedLoads,      // radix-2 spans 1 and 2 on four bit-reversed loads at a time
  GatherFused,     // gather through the table, then radix-2 spans 1 and 2 on groups of four
  GatherRadix4,    // gather through the table, then the 4-point transform of each group of four
};

// Where an inverse applies 1/N: to the work buffer before the copy, or on the way into dst.
enum class Tail : std::uint8_t { ScaleInWork, ScaleToDst };

struct Plan {
  Index n;
  Lead lead;
  const std::int64_t* perm;
  Tail tail;
  double scale;
};

template <bool Inv>
void radix2Stage(double* w, const double* tw, Index n, Index m) {
  const Index stride = n / (2 * m);
  for (Index b = 0; b < n; b += 2 * m) {
    for (Index j = 0; j < m; ++j) {
      __m128d u = ld(w, b + j);
      __m128d t = mul<Inv>(ld(w, b + j + m), ld(tw, j * stride));
      st(w, b + j, _mm_add_pd(u, t));
      st(w, b + j + m, _mm_sub_pd(u, t));
    }
  }
}

template <bool Inv>
void radix4Stage(double* w, const double* tw, Index n, Index m) {
  const Index stride = n / (4 * m);
  for (Index b = 0; b < n; b += 4 * m) {
    for (Index j = 0; j < m; ++j) {
      double* p = w + 2 * (b + j);
      __m128d x0 = ld(p, 0);
      __m128d x1 = mul<Inv>(ld(p, m), ld(tw, j * stride));
      __m128d x2 = mul<Inv>(ld(p, 2 * m), ld(tw, 2 * j * stride));
      __m128d x3 = mul<Inv>(ld(p, 3 * m), ld(tw, 3 * j * stride));
      dft4<Inv>(x0, x1, x2, x3);
      st(p, 0, x0);
      st(p, m, x1);
      st(p, 2 * m, x2);
      st(p, 3 * m, x3);
    }
  }
}

// Groups of four (u0, u1, u2, u3): u0 ± u1 combined with u2 + u3 and the rotated u2 − u3, the two
// radix-2 stages of spans 1 and 2 in one pass.
template <bool Inv>
inline void fused4(double* w, Index g, __m128d u0, __m128d u1, __m128d u2, __m128d u3) {
  __m128d a0 = _mm_add_pd(u0, u1), a1 = _mm_sub_pd(u0, u1);
  __m128d b0 = _mm_add_pd(u2, u3), b1 = rot<Inv>(_mm_sub_pd(u2, u3));
  st(w, g, _mm_add_pd(a0, b0));
  st(w, g + 1, _mm_add_pd(a1, b1));
  st(w, g + 2, _mm_sub_pd(a0, b0));
  st(w, g + 3, _mm_sub_pd(a1, b1));
}

template <bool Inv>
void lead(const Plan& p, double* w, const double* src) {
  const Index n = p.n;
  switch (p.lead) {
    case Lead::PermutedRadix2:
      for (Index half = 0; half < 2; ++half) {
        for (Index q = 0; q < n / 4; ++q) {
          const Index r = bitReverse(2 * q, n) + half;
          __m128d a = ld(src, r), b = ld(src, r + n / 2);
          st(w, 2 * q + half * n / 2, _mm_add_pd(a, b));
          st(w, 2 * q + 1 + half * n / 2, _mm_sub_pd(a, b));
        }
      }
      return;
    case Lead::FusedLoads:
      for (Index g = 0; g < n; g += 4) {
        fused4<Inv>(w, g, ld(src, bitReverse(g, n)), ld(src, bitReverse(g + 1, n)),
                    ld(src, bitReverse(g + 2, n)), ld(src, bitReverse(g + 3, n)));
      }
      return;
    default:
      break;
  }
  for (Index i = 0; i < n; ++i) st(w, i, ld(src, p.perm[i]));
  if (p.lead == Lead::GatherRadix2) {
    for (Index i = 0; i < n; i += 2) {
      __m128d a = ld(w, i), b = ld(w, i + 1);
      st(w, i, _mm_add_pd(a, b));
      st(w, i + 1, _mm_sub_pd(a, b));
    }
  } else if (p.lead == Lead::GatherFused) {
    for (Index g = 0; g < n; g += 4) fused4<Inv>(w, g, ld(w, g), ld(w, g + 1), ld(w, g + 2), ld(w, g + 3));
  } else {
    for (Index g = 0; g < n; g += 4) {
      __m128d x0 = ld(w, g), x1 = ld(w, g + 1), x2 = ld(w, g + 2), x3 = ld(w, g + 3);
      dft4<Inv>(x0, x1, x2, x3);
      st(w, g, x0);
      st(w, g + 1, x1);
      st(w, g + 2, x2);
      st(w, g + 3, x3);
    }
  }
}

// The whole frame: work buffer, lead, twiddled stages by increasing span, inverse factor, copy.
template <bool Inv>
void run(const Plan& p, double* dst, const double* src, const double* tw, double* scratch) {
  const Index n = p.n;
  double* w = dst == src ? scratch : dst;
  lead<Inv>(p, w, src);
  Index m = 2;
  if (p.lead == Lead::GatherRadix4) {
    for (m = 4; 4 * m <= n; m *= 4) radix4Stage<Inv>(w, tw, n, m);
  } else if (p.lead == Lead::FusedLoads || p.lead == Lead::GatherFused) {
    m = 4;
  }
  for (; m < n; m *= 2) radix2Stage<Inv>(w, tw, n, m);
  if constexpr (Inv) {
    const __m128d s = _mm_set1_pd(p.scale);
    double* to = p.tail == Tail::ScaleToDst ? dst : w;
    for (Index i = 0; i < n; ++i) st(to, i, _mm_mul_pd(ld(w, i), s));
    if (to == dst) return;
  }
  if (w != dst) {
    for (Index i = 0; i < n; ++i) st(dst, i, ld(w, i));
  }
}

inline bool fits(std::size_t n, std::span<Complex128> dst, std::span<const Complex128> src,
                 std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  return src.size() == n && dst.size() >= n && twiddle.size() >= n && scratch.size() >= n;
}

inline double* raw(std::span<Complex128> s) { return reinterpret_cast<double*>(s.data()); }
inline const double* raw(std::span<const Complex128> s) {
  return reinterpret_cast<const double*>(s.data());
}

template <bool Inv>
bool transform(const Plan& p, std::span<Complex128> dst, std::span<const Complex128> src,
               std::span<const Complex128> twiddle, std::span<Complex128> scratch) {
  if (!fits(static_cast<std::size_t>(p.n), dst, src, twiddle, scratch)) return false;
  run<Inv>(p, raw(dst), raw(src), raw(twiddle), raw(scratch));
  return true;
}

}  // namespace ostrel::fft::amd64::sse2detail

// One forward and one inverse definition per row of a plan.
#define OSTREL_SSE2_PAIR(Name, ...)                                                           \
  bool Forward##Name(std::span<fftypes::Complex128> dst,                                       \
                     std::span<const fftypes::Complex128> src,                                 \
                     std::span<const fftypes::Complex128> twiddle,                             \
                     std::span<fftypes::Complex128> scratch) {                                 \
    return sse2detail::transform<false>(__VA_ARGS__, dst, src, twiddle, scratch);              \
  }                                                                                            \
  bool Inverse##Name(std::span<fftypes::Complex128> dst,                                       \
                     std::span<const fftypes::Complex128> src,                                 \
                     std::span<const fftypes::Complex128> twiddle,                             \
                     std::span<fftypes::Complex128> scratch) {                                 \
    return sse2detail::transform<true>(__VA_ARGS__, dst, src, twiddle, scratch);               \
  }

// The same for a member written as template <bool Inv> bool member(dst, src, twiddle, scratch).
#define OSTREL_SSE2_PAIR_OF(Name, member)                                                     \
  bool Forward##Name(std::span<fftypes::Complex128> dst,                                       \
                     std::span<const fftypes::Complex128> src,                                 \
                     std::span<const fftypes::Complex128> twiddle,                             \
                     std::span<fftypes::Complex128> scratch) {                                 \
    return member<false>(dst, src, twiddle, scratch);                                          \
  }                                                                                            \
  bool Inverse##Name(std::span<fftypes::Complex128> dst,                                       \
                     std::span<const fftypes::Complex128> src,                                 \
                     std::span<const fftypes::Complex128> twiddle,                             \
                     std::span<fftypes::Complex128> scratch) {                                 \
    return member<true>(dst, src, twiddle, scratch);                                           \
  }
