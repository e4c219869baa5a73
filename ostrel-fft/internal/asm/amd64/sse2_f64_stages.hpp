#pragma once
// The building blocks of the SSE2 double-precision codelets (baseline code: SSE2 is part of
// x86-64). One complex value per register (Lane), or two per register pair for the staged roads
// (Pairs, sse_body.inc). Products round all four partial products and add −(b·d) (Lane: b times
// the negated d, Pairs: a subtract, the same operations): never fused, so each value equals the
// scalar steps.

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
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

// ×(−i) forward, ×(+i) inverse: a lane swap and one sign flip, exact.
template <bool Inv>
inline __m128d rot(__m128d x) {
  return _mm_xor_pd(_mm_shuffle_pd(x, x, 1), Inv ? negLo() : negHi());
}

// One complex value per register for the staged roads (the inverse conjugates by a sign flip).
struct Lane {
  using T = double;
  using V = __m128d;
  static constexpr Index L = 1;
  struct Tw {
    V re, im;
  };
  static V ld(const double* p) { return _mm_loadu_pd(p); }
  static void st(double* p, V v) { _mm_storeu_pd(p, v); }
  static V gat(const double* p, Index i0, Index) { return _mm_loadu_pd(p + 2 * i0); }
  static void pair(V a, V b, V& lo, V& hi) {
    lo = a;
    hi = b;
  }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V set1(double x) { return _mm_set1_pd(x); }
  template <bool Inv>
  static V rot(V x) {
    return sse2detail::rot<Inv>(x);
  }
  // The imaginary part held as (−d, d) (the inverse's conjugate: (d, −d)), so the product needs
  // no sign flip: b·(−d) is −(b·d).
  template <bool Inv>
  static Tw split(V w) {
    return Tw{_mm_unpacklo_pd(w, w), _mm_xor_pd(_mm_unpackhi_pd(w, w), Inv ? negHi() : negLo())};
  }
  // The swapped x by a dword shuffle: it writes a new register, where shufpd would first need a
  // copy of x (the same bits either way).
  static V cmul(V x, Tw t) {
    return _mm_add_pd(_mm_mul_pd(x, t.re), _mm_mul_pd(swap(x), t.im));
  }
  static V swap(V x) { return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(x), 0x4e)); }
};

// Two complex values per register pair for the staged roads, their real parts in one register
// and their imaginary parts in the other; between stages the work buffer holds each even-odd pair
// of values that way (re, re, im, im). Each lane does what Lane does to one value.
struct Pairs {
  using T = double;
  struct V {
    __m128d re, im;
  };
  static constexpr Index L = 2;
  using First = Lane;
  using Tw = V;
  // The members' own tables (digit and bit reversal orders) have the block structure the first
  // passes use (blockTables in sse_body.inc); the 32768-point member's table comes from the caller.
  static constexpr bool kBlockTables = true;
  static V ld(const double* p) { return V{_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
  static void st(double* p, V v) {
    _mm_storeu_pd(p, v.re);
    _mm_storeu_pd(p + 2, v.im);
  }
  static void stOut(double* p, V v) {
    _mm_storeu_pd(p, _mm_unpacklo_pd(v.re, v.im));
    _mm_storeu_pd(p + 2, _mm_unpackhi_pd(v.re, v.im));
  }
  static V join(__m128d a, __m128d b) { return V{_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b)}; }
  static V gat(const double* p, Index i0, Index i1) {
    return join(_mm_loadu_pd(p + 2 * i0), _mm_loadu_pd(p + 2 * i1));
  }
  static void pair(V a, V b, V& lo, V& hi) {
    lo = V{_mm_unpacklo_pd(a.re, b.re), _mm_unpacklo_pd(a.im, b.im)};
    hi = V{_mm_unpackhi_pd(a.re, b.re), _mm_unpackhi_pd(a.im, b.im)};
  }
  static V add(V a, V b) { return V{_mm_add_pd(a.re, b.re), _mm_add_pd(a.im, b.im)}; }
  static V sub(V a, V b) { return V{_mm_sub_pd(a.re, b.re), _mm_sub_pd(a.im, b.im)}; }
  static V mul(V a, V b) { return V{_mm_mul_pd(a.re, b.re), _mm_mul_pd(a.im, b.im)}; }
  static V set1(double x) { return V{_mm_set1_pd(x), _mm_set1_pd(x)}; }
  static __m128d neg(__m128d x) { return _mm_xor_pd(x, _mm_set1_pd(-0.0)); }
  template <bool Inv>
  static V rot(V x) {
    return Inv ? V{neg(x.im), x.re} : V{x.im, neg(x.re)};
  }
  // The inverse's conjugate is taken by the product: with d negated, a·c − b·(−d) is a·c + b·d
  // and b·c + a·(−d) is b·c − a·d.
  template <bool>
  static Tw split(V w) {
    return w;
  }
  // a + rot(d) and a − rot(d), the rotation's sign flip taken by the add and the sub (a + (−b)
  // is a − b); the inverse's rotation is the negated forward one, so the two trade places.
  template <bool Inv>
  static void addSubRot(V a, V d, V& plus, V& minus) {
    const V p{_mm_add_pd(a.re, d.im), _mm_sub_pd(a.im, d.re)};
    const V q{_mm_sub_pd(a.re, d.im), _mm_add_pd(a.im, d.re)};
    plus = Inv ? q : p;
    minus = Inv ? p : q;
  }
  // a·c − b·d: the same operations as adding the negated b·d.
  template <bool Inv>
  static V cmul(V x, Tw t) {
    const __m128d ac = _mm_mul_pd(x.re, t.re), bd = _mm_mul_pd(x.im, t.im);
    const __m128d bc = _mm_mul_pd(x.im, t.re), ad = _mm_mul_pd(x.re, t.im);
    if constexpr (Inv) return V{_mm_add_pd(ac, bd), _mm_sub_pd(bc, ad)};
    return V{_mm_sub_pd(ac, bd), _mm_add_pd(bc, ad)};
  }
};

#include "ostrel-fft/internal/asm/amd64/sse_body.inc"

// Pairs for a table given at run time: each entry read from it.
struct PairsAnyTable : Pairs {
  static constexpr bool kBlockTables = false;
};

// The structure Pairs relies on: entry b + i is entry b plus entry i for blocks of k.
template <std::size_t N>
constexpr bool blockTable(const std::array<std::int64_t, N>& t, std::size_t k) {
  for (std::size_t b = 0; b < N; b += k) {
    for (std::size_t i = 0; i < k; ++i) {
      if (t[b + i] != t[b] + t[i]) return false;
    }
  }
  return true;
}

// Two values of the first pass side by side, one register each. A 16-point transform is a single
// block of that pass, so its values go to the result as they are, without the two transposes
// (Pairs::join, then Pairs::stOut) that would bring them through the work buffer's layout.
struct Joined {
  using T = double;
  using First = Lane;
  struct V {
    __m128d a, b;
  };
  static V join(__m128d a, __m128d b) { return V{a, b}; }
  static void stOut(double* p, V v) {
    _mm_storeu_pd(p, v.a);
    _mm_storeu_pd(p + 2, v.b);
  }
  static V mul(V x, V s) { return V{_mm_mul_pd(x.a, s.a), _mm_mul_pd(x.b, s.b)}; }
  static V set1(double x) { return V{_mm_set1_pd(x), _mm_set1_pd(x)}; }
};

// The 16-point radix-4 road: its first pass writes the result (and, in place, scratch) as the
// road's last stage would.
template <bool Inv, bool InPlace>
void firstPassOnly(double* dst, const double* src, const double* tw, double* scratch,
                   const std::int64_t* perm, Ending<double> end) {
  const ToResult<Joined, Inv, InPlace> last{InPlace ? scratch : dst, dst, Joined::set1(end.scale),
                                            end.unscaledInWork};
  firstPass16<Joined, Inv>(src, tw, perm, 16, false, last);
}

// x·w, the inverse with conj(w): (a·c, b·c) + (−(b·d), a·d).
template <bool Inv>
inline __m128d mul(__m128d x, __m128d w) {
  return Lane::cmul(x, Lane::split<Inv>(w));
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
  for (Index i = 0; i < n; i += 2) {
    __m128d a = ld(w, i), b = ld(w, i + 1);
    st(w, i, _mm_add_pd(a, b));
    st(w, i + 1, _mm_sub_pd(a, b));
  }
}

// The whole frame: the radix-4 and the gathered fused radix-2 members take the staged roads; the
// others run work buffer, lead, twiddled stages by increasing span, inverse factor, copy.
template <bool Inv, class Tr = Pairs>
void run(const Plan& p, double* dst, const double* src, const double* tw, double* scratch) {
  const Index n = p.n;
  const Ending<double> end{p.scale, p.tail == Tail::ScaleToDst};
  if (p.lead == Lead::GatherRadix4 && n == 16) {
    if (dst == src) {
      firstPassOnly<Inv, true>(dst, src, tw, scratch, p.perm, end);
    } else {
      firstPassOnly<Inv, false>(dst, src, tw, scratch, p.perm, end);
    }
    return;
  }
  if (p.lead == Lead::GatherRadix4) {
    radix4Road<Tr, Inv>(dst, src, tw, scratch, p.perm, n, false, end);
    return;
  }
  if (p.lead == Lead::GatherFused) {
    radix2Road<Tr, Inv>(dst, src, tw, scratch, p.perm, n, end);
    return;
  }
  double* w = dst == src ? scratch : dst;
  lead<Inv>(p, w, src);
  Index m = p.lead == Lead::FusedLoads ? 4 : 2;
  for (; m < n; m *= 2) radix2Stage<Lane, Inv>(w, tw, n, m, ToWork<Lane>{w});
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

// One forward and one inverse definition per row of a plan, each with the whole road inlined so
// that the plan's size, table and scale are constants in its code.
#define OSTREL_SSE2_PAIR(Name, ...)                                                           \
  [[gnu::flatten]] bool Forward##Name(std::span<fftypes::Complex128> dst,                      \
                     std::span<const fftypes::Complex128> src,                                 \
                     std::span<const fftypes::Complex128> twiddle,                             \
                     std::span<fftypes::Complex128> scratch) {                                 \
    return sse2detail::transform<false>(__VA_ARGS__, dst, src, twiddle, scratch);              \
  }                                                                                            \
  [[gnu::flatten]] bool Inverse##Name(std::span<fftypes::Complex128> dst,                      \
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
