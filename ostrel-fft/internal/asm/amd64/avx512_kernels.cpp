// 512-bit kernels: the any-size radix-2 and radix-8 transforms and the fixed-size codelets.
// Built with -mavx512f -mfma only: sign flips are integer xors, masks are __mmask16/__mmask8.

// g++ 12 reports the deliberately undefined pass-through operand inside its own 512-bit
// intrinsics as possibly uninitialised; the warning is about the header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ostrel-fft/internal/asm/amd64/avx512_abi.hpp"

// Everything of the unit, helpers included, lies in its kernel namespace.
namespace ostrel::fft::amd64::avx512 {

namespace {

struct VecF {
  using T = float;
  using V = __m512;
  static constexpr int L = 8;
  static V ld(const float* p) { return _mm512_loadu_ps(p); }
  static void st(float* p, V v) { _mm512_storeu_ps(p, v); }
  static V gat(const float* base, const std::int64_t* idx) {
    return _mm512_castpd_ps(_mm512_i64gather_pd(_mm512_loadu_si512(idx), base, 8));
  }
  static void sct(float* base, const std::int64_t* idx, V v) {
    _mm512_i64scatter_pd(base, _mm512_loadu_si512(idx), _mm512_castps_pd(v), 8);
  }
  // An 8 x 8 transpose of 64-bit values: pairs, then 128-bit blocks, then 256-bit halves.
  static void stRows8(float* const* rows, const V* y) {
    __m512d a[8], b[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; k += 2) {
      a[k] = _mm512_unpacklo_pd(_mm512_castps_pd(y[k]), _mm512_castps_pd(y[k + 1]));
      a[k + 1] = _mm512_unpackhi_pd(_mm512_castps_pd(y[k]), _mm512_castps_pd(y[k + 1]));
    }
    // b[0..3] from y0..y3, b[4..7] from y4..y7: rows {0,4}, {1,5}, {2,6}, {3,7}.
#pragma GCC unroll 8
    for (int h = 0; h < 8; h += 4) {
      b[h + 0] = _mm512_shuffle_f64x2(a[h + 0], a[h + 2], 0x88);
      b[h + 1] = _mm512_shuffle_f64x2(a[h + 1], a[h + 3], 0x88);
      b[h + 2] = _mm512_shuffle_f64x2(a[h + 0], a[h + 2], 0xDD);
      b[h + 3] = _mm512_shuffle_f64x2(a[h + 1], a[h + 3], 0xDD);
    }
#pragma GCC unroll 8
    for (int r = 0; r < 4; ++r) {
      _mm512_storeu_pd(reinterpret_cast<double*>(rows[r]),
                       _mm512_shuffle_f64x2(b[r], b[r + 4], 0x88));
      _mm512_storeu_pd(reinterpret_cast<double*>(rows[r + 4]),
                       _mm512_shuffle_f64x2(b[r], b[r + 4], 0xDD));
    }
  }
  static V add(V a, V b) { return _mm512_add_ps(a, b); }
  static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V fma(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
  static V set1(float s) { return _mm512_set1_ps(s); }
  static V swap(V a) { return _mm512_shuffle_ps(a, a, 0xB1); }
  static V dre(V a) { return _mm512_moveldup_ps(a); }
  static V dim(V a) { return _mm512_movehdup_ps(a); }
  static V fas(V a, V b, V c) { return _mm512_fmaddsub_ps(a, b, c); }
  static V fsa(V a, V b, V c) { return _mm512_fmsubadd_ps(a, b, c); }
  static V flip(V a, std::int64_t bits) {
    return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), _mm512_set1_epi64(bits)));
  }
  static V negIm(V a) { return flip(a, static_cast<std::int64_t>(0x8000000000000000ULL)); }
  static V negRe(V a) { return flip(a, 0x80000000LL); }
};

struct VecD {
  using T = double;
  using V = __m512d;
  static constexpr int L = 4;
  static V ld(const double* p) { return _mm512_loadu_pd(p); }
  static void st(double* p, V v) { _mm512_storeu_pd(p, v); }
  // Two 4 x 4 transposes of 128-bit values (y0..y3 and y4..y7): row l is two vectors.
  static void stRows8(double* const* rows, const V* y) {
#pragma GCC unroll 8
    for (int h = 0; h < 8; h += 4) {
      const V t0 = _mm512_shuffle_f64x2(y[h], y[h + 1], 0x44);
      const V t1 = _mm512_shuffle_f64x2(y[h], y[h + 1], 0xEE);
      const V t2 = _mm512_shuffle_f64x2(y[h + 2], y[h + 3], 0x44);
      const V t3 = _mm512_shuffle_f64x2(y[h + 2], y[h + 3], 0xEE);
      _mm512_storeu_pd(rows[0] + 2 * h, _mm512_shuffle_f64x2(t0, t2, 0x88));
      _mm512_storeu_pd(rows[1] + 2 * h, _mm512_shuffle_f64x2(t0, t2, 0xDD));
      _mm512_storeu_pd(rows[2] + 2 * h, _mm512_shuffle_f64x2(t1, t3, 0x88));
      _mm512_storeu_pd(rows[3] + 2 * h, _mm512_shuffle_f64x2(t1, t3, 0xDD));
    }
  }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V fma(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
  static V set1(double s) { return _mm512_set1_pd(s); }
  static V swap(V a) { return _mm512_shuffle_pd(a, a, 0x55); }
  static V dre(V a) { return _mm512_unpacklo_pd(a, a); }
  static V dim(V a) { return _mm512_shuffle_pd(a, a, 0xFF); }
  static V fas(V a, V b, V c) { return _mm512_fmaddsub_pd(a, b, c); }
  static V fsa(V a, V b, V c) { return _mm512_fmsubadd_pd(a, b, c); }
  static V flip(V a, std::int64_t re, std::int64_t im) {
    return _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set_epi64(im, re, im, re, im, re, im, re)));
  }
  static constexpr std::int64_t kSign = static_cast<std::int64_t>(0x8000000000000000ULL);
  static V negIm(V a) { return flip(a, 0, kSign); }
  static V negRe(V a) { return flip(a, kSign, 0); }
};

}  // namespace

#include "ostrel-fft/internal/asm/amd64/simd_body.inc"

namespace {

// Radix-2 decimation in time over the permuted work buffer: eight butterflies per step, their
// twiddles one contiguous load in the last stage and gathered at stride `step` before it; the
// stages of fewer than eight columns run eight butterflies of several blocks at once.
void radix2(float* dst, const float* src, const float* tw, float* scratch,
            const std::int64_t* bitrev, std::int64_t n, bool inverse) {
  using Tr = VecF;
  float* work = dst == src ? scratch : dst;
  for (std::int64_t i = 0; i < n; ++i) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(work + 2 * i),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * bitrev[i])));
  }
  for (std::int64_t size = 2; size <= n; size *= 2) {
    const std::int64_t half = size / 2, step = n / size;
    if (half >= 8) {
      for (std::int64_t base = 0; base < n; base += size) {
        for (std::int64_t j = 0; j < half; j += 8) {
          std::int64_t iw[8];
          for (int l = 0; l < 8; ++l) iw[l] = (j + l) * step;
          const __m512 a = Tr::ld(work + 2 * (base + j)), v = Tr::ld(work + 2 * (base + j + half));
          const __m512 w = step == 1 ? Tr::ld(tw + 2 * j) : Tr::gat(tw, iw);
          const __m512 p = inverse ? cmulc<Tr>(v, w) : cmul<Tr>(v, w);
          Tr::st(work + 2 * (base + j), Tr::add(a, p));
          Tr::st(work + 2 * (base + j + half), Tr::sub(a, p));
        }
      }
      continue;
    }
    // Spans of fewer than eight columns: eight butterflies of several blocks per step.
    for (std::int64_t t = 0; t < n / 2; t += 8) {
      std::int64_t iu[8], iv[8], iw[8];
      for (int l = 0; l < 8; ++l) {
        const std::int64_t j = (t + l) & (half - 1), b = 2 * ((t + l) - j);  // half: a power of two
        iu[l] = b + j;
        iv[l] = b + j + half;
        iw[l] = j * step;
      }
      const __m512 a = Tr::gat(work, iu), v = Tr::gat(work, iv), w = Tr::gat(tw, iw);
      const __m512 p = inverse ? cmulc<Tr>(v, w) : cmul<Tr>(v, w);
      Tr::sct(work, iu, Tr::add(a, p));
      Tr::sct(work, iv, Tr::sub(a, p));
    }
  }
  if (work != dst) copyOut<Tr>(dst, work, n);
  if (inverse) {
    const __m512 s = Tr::set1(1.0f / static_cast<float>(n));
    for (std::int64_t i = 0; i < n; i += 8) Tr::st(dst + 2 * i, Tr::mul(Tr::ld(dst + 2 * i), s));
  }
}

}  // namespace

namespace {

// Built-in twiddles, made when the unit is compiled: W_N^k = exp(−2πik/N) for k < N, from
// long-double series on the quarter-turn remainder.
constexpr long double sinSeries(long double x) {
  long double term = x, sum = x;
  for (int i = 1; i < 30; ++i) {
    term *= -x * x / static_cast<long double>((2 * i) * (2 * i + 1));
    sum += term;
  }
  return sum;
}
constexpr long double cosSeries(long double x) {
  long double term = 1, sum = 1;
  for (int i = 1; i < 30; ++i) {
    term *= -x * x / static_cast<long double>((2 * i - 1) * (2 * i));
    sum += term;
  }
  return sum;
}

template <class T, int N>
struct Roots {
  T v[2 * N];
};

// The angle is formed as the library's twiddle computation forms it, (k·(−2π)) / N in double
// precision, so each entry is within an ulp of that table; quarter turns are exact.
template <class T, int N>
consteval Roots<T, N> makeRoots() {
  constexpr long double halfPi = 1.570796326794896619231321691639751442L;
  Roots<T, N> r{};
  for (int k = 0; k < N; ++k) {
    T re, im;
    if ((4 * k) % N == 0) {
      const T exactRe[4] = {1, 0, -1, 0}, exactIm[4] = {0, -1, 0, 1};
      re = exactRe[4 * k / N];
      im = exactIm[4 * k / N];
    } else {
      const double angle = (static_cast<double>(k) * -6.283185307179586) / static_cast<double>(N);
      const long double theta = -static_cast<long double>(angle);
      const int q = static_cast<int>(theta / halfPi);
      const long double phi = theta - halfPi * static_cast<long double>(q);
      const long double s = sinSeries(phi), c = cosSeries(phi);
      const long double cs[4] = {c, -s, -c, s}, sn[4] = {s, c, -s, -c};
      re = static_cast<T>(static_cast<double>(cs[q]));
      im = static_cast<T>(static_cast<double>(-sn[q]));
    }
    r.v[2 * k] = re;
    r.v[2 * k + 1] = im;
  }
  return r;
}

// Every single-precision table is a part of W256, every double-precision one of W128.
constexpr Roots<float, 256> kRootsF = makeRoots<float, 256>();
constexpr Roots<double, 128> kRootsD = makeRoots<double, 128>();

template <class Tr>
constexpr const typename Tr::T* roots() {
  if constexpr (sizeof(typename Tr::T) == 4) {
    return kRootsF.v;
  } else {
    return kRootsD.v;
  }
}
template <class Tr>
constexpr int rootCount() {
  return sizeof(typename Tr::T) == 4 ? 256 : 128;
}

// Index of W_n^k in the built-in table.
template <class Tr>
constexpr std::int64_t rootOf(std::int64_t n, std::int64_t k) {
  return (k % n) * (rootCount<Tr>() / n);
}

// Rows of L positions, row r position l holding W_n^index(r, l) · fold with the real part and the
// imaginary part each duplicated, as the fused product uses them: two plain loads per row.
template <class T, int Rows, int L>
struct SplitRows {
  T re[Rows][2 * L], im[Rows][2 * L];
};
template <class Tr, int Rows, class F>
consteval SplitRows<typename Tr::T, Rows, Tr::L> makeSplit(F index, typename Tr::T fold = 1) {
  SplitRows<typename Tr::T, Rows, Tr::L> s{};
  for (int r = 0; r < Rows; ++r)
    for (int l = 0; l < Tr::L; ++l) {
      const std::int64_t i = index(r, l);
      s.re[r][2 * l] = s.re[r][2 * l + 1] = roots<Tr>()[2 * i] * fold;
      s.im[r][2 * l] = s.im[r][2 * l + 1] = roots<Tr>()[2 * i + 1] * fold;
    }
  return s;
}
// W_n^k for k < n/2, L per row.
template <class Tr, int N>
constexpr auto kHalfRoots = makeSplit<Tr, N / 2 / Tr::L>(
    [](int r, int l) { return rootOf<Tr>(N, Tr::L * r + l); });

// x times row r of a split table, or its conjugate.
template <class Tr, bool Inv>
typename Tr::V mulRow(typename Tr::V x, const auto& rows, int r) {
  return cmulSplit<Tr, Inv>(x, Tr::ld(rows.re[r]), Tr::ld(rows.im[r]));
}
// x times the interleaved twiddle w, or its conjugate.
template <class Tr, bool Inv>
typename Tr::V mulDir(typename Tr::V x, typename Tr::V w) {
  return Inv ? cmulc<Tr>(x, w) : cmul<Tr>(x, w);
}
// x times the one twiddle W_n^k in every position.
template <class Tr, bool Inv>
typename Tr::V mulRoot(typename Tr::V x, std::int64_t n, std::int64_t k) {
  const std::int64_t i = rootOf<Tr>(n, k);
  return cmulSplit<Tr, Inv>(x, Tr::set1(roots<Tr>()[2 * i]), Tr::set1(roots<Tr>()[2 * i + 1]));
}
template <class Tr, bool Inv, int N>
typename Tr::V scaleOut(typename Tr::V x) {
  return Inv ? Tr::mul(x, Tr::set1(typename Tr::T(1) / N)) : x;
}

// Entry k·S of the interleaved table t in 128-bit lane k (single precision: duplicated in both
// halves of the lane), picked by two-source permutes from the 64-bit elements of the table: the
// permute indices and masks of each group of sixteen elements made at compile time. Whole groups
// are loaded: each caller's table reaches past the last group it reads.
template <bool Dbl, int S>
struct LanePick {
  static constexpr int element(int q) { return Dbl ? 2 * (q / 2) * S + q % 2 : (q / 2) * S; }
  static constexpr int groups = element(7) / 16 + 1;
  std::int64_t idx[groups][8];
  unsigned mask[groups];
};
template <bool Dbl, int S>
consteval LanePick<Dbl, S> makeLanePick() {
  LanePick<Dbl, S> p{};
  for (int q = 0; q < 8; ++q) {
    const int e = LanePick<Dbl, S>::element(q);
    p.idx[e / 16][q] = e % 16;
    p.mask[e / 16] |= 1u << q;
  }
  return p;
}
template <class Tr, int S>
typename Tr::V lanesAt(const typename Tr::T* t) {
  constexpr bool dbl = sizeof(typename Tr::T) == 8;
  if constexpr (dbl && S == 1) {
    return Tr::ld(t);
  } else {
    static constexpr LanePick<dbl, S> pick = makeLanePick<dbl, S>();
    const double* e = reinterpret_cast<const double*>(t);
    __m512d r = _mm512_setzero_pd();
#pragma GCC unroll 4
    for (int g = 0; g < pick.groups; ++g) {
      const __m512d v =
          _mm512_permutex2var_pd(_mm512_loadu_pd(e + 16 * g), _mm512_loadu_si512(pick.idx[g]),
                                 _mm512_loadu_pd(e + 16 * g + 8));
      r = _mm512_mask_mov_pd(r, static_cast<__mmask8>(pick.mask[g]), v);
    }
    if constexpr (dbl) {
      return r;
    } else {
      return _mm512_castpd_ps(r);
    }
  }
}

// Transposes four registers of four 128-bit lanes in place.
void transpose4x4(__m512d& r0, __m512d& r1, __m512d& r2, __m512d& r3) {
  const __m512d t0 = _mm512_shuffle_f64x2(r0, r1, 0x44), t1 = _mm512_shuffle_f64x2(r0, r1, 0xEE);
  const __m512d t2 = _mm512_shuffle_f64x2(r2, r3, 0x44), t3 = _mm512_shuffle_f64x2(r2, r3, 0xEE);
  r0 = _mm512_shuffle_f64x2(t0, t2, 0x88);
  r1 = _mm512_shuffle_f64x2(t0, t2, 0xDD);
  r2 = _mm512_shuffle_f64x2(t1, t3, 0x88);
  r3 = _mm512_shuffle_f64x2(t1, t3, 0xDD);
}
void transpose4x4(__m512& r0, __m512& r1, __m512& r2, __m512& r3) {
  __m512d d[4] = {_mm512_castps_pd(r0), _mm512_castps_pd(r1), _mm512_castps_pd(r2),
                  _mm512_castps_pd(r3)};
  transpose4x4(d[0], d[1], d[2], d[3]);
  r0 = _mm512_castpd_ps(d[0]);
  r1 = _mm512_castpd_ps(d[1]);
  r2 = _mm512_castpd_ps(d[2]);
  r3 = _mm512_castpd_ps(d[3]);
}

// The even and the odd values of two registers of consecutive values: 128-bit lanes 0 and 2,
// and 1 and 3, in double precision, even and odd 64-bit elements in single.
void deinterleave(__m512d a, __m512d b, __m512d& even, __m512d& odd) {
  even = _mm512_shuffle_f64x2(a, b, 0x88);
  odd = _mm512_shuffle_f64x2(a, b, 0xDD);
}
void deinterleave(__m512 a, __m512 b, __m512& even, __m512& odd) {
  const __m512d x = _mm512_castps_pd(a), y = _mm512_castps_pd(b);
  even =
      _mm512_castpd_ps(_mm512_permutex2var_pd(x, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), y));
  odd = _mm512_castpd_ps(_mm512_permutex2var_pd(x, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), y));
}

// The 16-point transform as 4 × 4 over four registers whose 128-bit lane j holds input j + 4m in
// register m (in single precision a lane holds one value of each of two sequences, transformed
// side by side): column butterflies, a 4 × 4 transpose of 128-bit lanes, register j ≥ 1 times tw[Ts·j·k] in lane k,
// row butterflies; register c then holds outputs 4c + k in lane k.
template <class Tr, bool Inv, int Ts>
void dft16(typename Tr::V* R, const typename Tr::T* tw) {
  typename Tr::V y[4];
  bfly4<Tr>(R[0], R[1], R[2], R[3], Inv, y);
  transpose4x4(y[0], y[1], y[2], y[3]);
  y[1] = mulDir<Tr, Inv>(y[1], lanesAt<Tr, Ts>(tw));
  y[2] = mulDir<Tr, Inv>(y[2], lanesAt<Tr, 2 * Ts>(tw));
  y[3] = mulDir<Tr, Inv>(y[3], lanesAt<Tr, 3 * Ts>(tw));
  bfly4<Tr>(y[0], y[1], y[2], y[3], Inv, R);
}

// All lanes read value k; put0 stores lane 0 only.
__m512 bcast(const float* p, std::int64_t k) {
  return _mm512_castpd_ps(_mm512_broadcastsd_pd(
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * k)))));
}
__m512d bcast(const double* p, std::int64_t k) {
  return _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(p + 2 * k))));
}
void put0(double* p, __m512d v) { _mm_storeu_pd(p, _mm512_castpd512_pd128(v)); }

constexpr int rev(int i, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// ---- single precision ----

// Complex values of a, or of a and b (positions 8..15), by position.
__m512 pick(__m512 a, __m512i idx) {
  return _mm512_castpd_ps(_mm512_permutexvar_pd(idx, _mm512_castps_pd(a)));
}
__m512 pick(__m512 a, __m512i idx, __m512 b) {
  return _mm512_castpd_ps(_mm512_permutex2var_pd(_mm512_castps_pd(a), idx, _mm512_castps_pd(b)));
}

// 8 points in one register: the sums a and differences b of the halves, then
// (E0, O0, E2, O2, E1, O1, E3, O3) from (a0, a1, a0, a1, b0, b1, b0, b1) ± (a2, a3, a2, a3, J·b2,
// J·b3, J·b2, J·b3); X = A + B·c in one fused step with A = (E, E), B = (O0, O1 + J·O1, J·O2,
// J·O3 − O3) and its negation, c = 1 or √½ (the inverse with A/8 and c/8).
template <bool Inv>
void size8F(float* dst, const float* src) {
  using Tr = VecF;
  // (a0..a3, b0..b3): x + the swapped halves below, the swapped halves − x above.
  const __m512 x = Tr::ld(src), h = _mm512_shuffle_f32x4(x, x, 0x4E);
  const __m512 l = _mm512_mask_sub_ps(Tr::add(x, h), 0xFF00, h, x);
  const __m512 u = pick(l, _mm512_setr_epi64(0, 1, 0, 1, 4, 5, 4, 5));
  const __m512 w = pick(l, _mm512_setr_epi64(2, 3, 2, 3, 14, 15, 14, 15), rotDir<Tr>(l, Inv));
  const __m512 y = _mm512_mask_sub_ps(Tr::add(u, w), 0xF0F0, u, w);
  // B in the lower half (positions 1 and 3 summed; the upper half of the sum unused), then B and
  // its negation.
  const __m512 jy = rotDir<Tr>(y, Inv);
  const __m512 base = pick(y, _mm512_setr_epi64(1, 5, 11, 15, 1, 5, 11, 15), jy);
  const __m512 partner =
      pick(jy, _mm512_setr_epi64(5, 5, 5, 15, 5, 5, 5, 15), Tr::negRe(Tr::negIm(y)));
  const __m512 b = _mm512_mask_add_ps(base, 0xCCCC, base, partner);
  const __m512 bb = _mm512_castsi512_ps(_mm512_mask_xor_epi32(
      _mm512_castps_si512(b), 0xFF00, _mm512_castps_si512(_mm512_shuffle_f32x4(b, b, 0x44)),
      _mm512_set1_epi32(static_cast<int>(0x80000000u))));
  __m512 a = pick(y, _mm512_setr_epi64(0, 4, 2, 6, 0, 4, 2, 6));
  const float root2 = 0.70710677f;
  const float one = Inv ? 0.125f : 1.0f, odd = Inv ? root2 * 0.125f : root2;
  if (Inv) a = Tr::mul(a, Tr::set1(0.125f));
  const __m512 c = _mm512_setr_ps(one, one, odd, odd, one, one, odd, odd, one, one, odd, odd, one,
                                  one, odd, odd);
  Tr::st(dst, Tr::fma(bb, c, a));
}

// The twiddles of the 16-point layers of spans 4 and 2 in the order the layers hold their values.
constexpr auto kSpan4F =
    makeSplit<VecF, 1>([](int, int l) { return rootOf<VecF>(16, 2 * (l % 4)); });
constexpr auto kSpan2F =
    makeSplit<VecF, 1>([](int, int l) { return rootOf<VecF>(16, 4 * (l % 2)); });

// 16 points by decimation in frequency in two registers: each layer s + t and (s − t)·w on the
// register pair, then 128-bit-lane shuffles pair the next span; the last layer's even and odd
// values land in natural order.
template <bool Inv>
void size16F(float* dst, const float* src) {
  using Tr = VecF;
  const __m512 a = Tr::ld(src), b = Tr::ld(src + 16);
  __m512 s = Tr::add(a, b), d = mulRow<Tr, Inv>(Tr::sub(a, b), kHalfRoots<Tr, 16>, 0);
  // (0..3 | 8..11) against (4..7 | 12..15).
  __m512 f = _mm512_shuffle_f32x4(s, d, 0x44), g = _mm512_shuffle_f32x4(s, d, 0xEE);
  s = Tr::add(f, g);
  d = mulRow<Tr, Inv>(Tr::sub(f, g), kSpan4F, 0);
  // (0 1 | 8 9 | 4 5 | 12 13) against (2 3 | 10 11 | 6 7 | 14 15).
  f = _mm512_shuffle_f32x4(s, d, 0x88);
  g = _mm512_shuffle_f32x4(s, d, 0xDD);
  s = Tr::add(f, g);
  d = mulRow<Tr, Inv>(Tr::sub(f, g), kSpan2F, 0);
  // Values 0, 8, 4, 12, 2, 10, 6, 14 against their neighbours: outputs 0..7 and 8..15.
  deinterleave(s, d, f, g);
  Tr::st(dst, scaleOut<Tr, Inv, 16>(Tr::add(f, g)));
  Tr::st(dst + 16, scaleOut<Tr, Inv, 16>(Tr::sub(f, g)));
}

// 32 points: each 128-bit lane of the four input registers holds an (even, odd) pair, so one
// 16-point network transforms both halves at once; even 64-bit elements then give E, odd ones O,
// and X[k] = E[k] ± O[k]·tw[k].
template <bool Inv>
void size32F(float* dst, const float* src, const float* tw) {
  using Tr = VecF;
  __m512 R[4];
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) R[r] = Tr::ld(src + 16 * r);
  dft16<Tr, Inv, 2>(R, tw);
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    __m512 e, o;
    deinterleave(R[2 * h], R[2 * h + 1], e, o);
    const __m512 t = mulDir<Tr, Inv>(o, Tr::ld(tw + 16 * h));
    Tr::st(dst + 16 * h, scaleOut<Tr, Inv, 32>(Tr::add(e, t)));
    Tr::st(dst + 32 + 16 * h, scaleOut<Tr, Inv, 32>(Tr::sub(e, t)));
  }
}

// The 8-point transform of the 64-point frame, one per lane: the two 4-point halves over the
// even and the odd rows, W8 and W8^3 as products with tw[8] and tw[24]. Written without the
// loops of the shared helpers so that nothing of it leaves the registers.
template <bool Inv>
void dit8F(const __m512* x, __m512 w1, __m512 w3, __m512* X) {
  using Tr = VecF;
  __m512 E[4], O[4];
  bfly4<Tr>(x[0], x[2], x[4], x[6], Inv, E);
  bfly4<Tr>(x[1], x[3], x[5], x[7], Inv, O);
  const __m512 t[4] = {O[0], Inv ? cmulc<Tr>(O[1], w1) : cmul<Tr>(O[1], w1), rotDir<Tr>(O[2], Inv),
                       Inv ? cmulc<Tr>(O[3], w3) : cmul<Tr>(O[3], w3)};
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    X[k] = Tr::add(E[k], t[k]);
    X[k + 4] = Tr::sub(E[k], t[k]);
  }
}

// The cross twiddles W64^(a·b) of the 64-point frame, row a, position b.
constexpr auto kCross64F = makeSplit<VecF, 8>([](int a, int b) { return rootOf<VecF>(64, a * b); });

// Transposes eight rows of eight complex values (64-bit elements) in registers.
void transpose8x8(const __m512* in, __m512* out) {
  __m512d r[8], t[8], s[8];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) r[k] = _mm512_castps_pd(in[k]);
#pragma GCC unroll 8
  for (int k = 0; k < 8; k += 2) {
    t[k] = _mm512_unpacklo_pd(r[k], r[k + 1]);
    t[k + 1] = _mm512_unpackhi_pd(r[k], r[k + 1]);
  }
  const __m512i lo = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
  const __m512i hi = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
#pragma GCC unroll 8
  for (int k = 0; k < 8; k += 4) {
#pragma GCC unroll 8
    for (int j = 0; j < 2; ++j) {
      s[k + j] = _mm512_permutex2var_pd(t[k + j], lo, t[k + j + 2]);
      s[k + j + 2] = _mm512_permutex2var_pd(t[k + j], hi, t[k + j + 2]);
    }
  }
  // s[0]: columns 0 | 4 of rows 0..3, s[1]: 1 | 5, s[2]: 2 | 6, s[3]: 3 | 7; s[4..7] rows 4..7.
#pragma GCC unroll 8
  for (int j = 0; j < 4; ++j) {
    out[j] = _mm512_castpd_ps(_mm512_shuffle_f64x2(s[j], s[j + 4], 0x44));
    out[j + 4] = _mm512_castpd_ps(_mm512_shuffle_f64x2(s[j], s[j + 4], 0xEE));
  }
}

// 64 points as 8 × 8: columns, cross twiddles W64^(a·b), rows; every loop unrolled whole so the
// arrays live in registers.
template <bool Inv>
void size64F(float* dst, const float* src, const float* tw) {
  using Tr = VecF;
  const __m512 w1 = bcast(tw, 8), w3 = bcast(tw, 24);
  __m512 x[8], C[8];
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) x[r] = Tr::ld(src + 16 * r);
  dit8F<Inv>(x, w1, w3, C);
#pragma GCC unroll 8
  for (int a = 1; a < 8; ++a) C[a] = mulRow<Tr, Inv>(C[a], kCross64F, a);
  transpose8x8(C, x);
  dit8F<Inv>(x, w1, w3, C);
#pragma GCC unroll 8
  for (int c = 0; c < 8; ++c) Tr::st(dst + 16 * c, scaleOut<Tr, Inv, 64>(C[c]));
}

// u ± v·w on a register pair, w applied by `mul`.
template <class Tr, class Mul>
void bfly2(typename Tr::V& u, typename Tr::V& v, Mul mul) {
  const typename Tr::V p = mul(v);
  v = Tr::sub(u, p);
  u = Tr::add(u, p);
}

// The 128-point radix-2 decimation in time of bit-reversed input y in sixteen registers. On entry
// register r holds y[16·rev3(m) + r] in lane m, that is row rev4(r) of the natural input, so the
// spans 1 to 8 pair registers with one twiddle for all lanes. Two 8 × 8 transposes then make
// register R hold y[8R .. 8R + 7]; the spans 16 to 64 pair registers again, their twiddles one
// row per register, the span 64 taken from `last(R, v)`. On return register R holds outputs
// 8R .. 8R + 7.
template <bool Inv, class Last>
void dit128F(__m512* A, Last last) {
  using Tr = VecF;
  // Registers R and R + d for every R without bit d, the second times mul(R, ·) first.
  auto pairs = [](__m512* X, int d, auto mul) {
#pragma GCC unroll 16
    for (int R = 0; R < 16; ++R) {
      if (R & d) continue;
      bfly2<Tr>(X[R], X[R + d], [&](__m512 v) { return mul(R, v); });
    }
  };
  pairs(A, 1, [](int, __m512 v) { return v; });
#pragma GCC unroll 4
  for (int s = 2; s <= 8; s *= 2) {
    pairs(A, s, [&](int r, __m512 v) { return mulRoot<Tr, Inv>(v, 2 * s, r & (s - 1)); });
  }
  __m512 T[8], B[16];
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    transpose8x8(A + 8 * h, T);
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) B[2 * rev(m, 3) + h] = T[m];
  }
  pairs(B, 2, [](int R, __m512 v) { return mulRow<Tr, Inv>(v, kHalfRoots<Tr, 32>, R % 2); });
  pairs(B, 4, [](int R, __m512 v) { return mulRow<Tr, Inv>(v, kHalfRoots<Tr, 64>, R % 4); });
  pairs(B, 8, last);
#pragma GCC unroll 16
  for (int R = 0; R < 16; ++R) A[R] = B[R];
}

// 128 points in sixteen registers, the last span's twiddles from the argument.
template <bool Inv>
void size128F(float* dst, const float* src, const float* tw) {
  using Tr = VecF;
  __m512 A[16];
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) A[r] = Tr::ld(src + 16 * rev(r, 4));
  dit128F<Inv>(A, [&](int R, __m512 v) { return mulDir<Tr, Inv>(v, Tr::ld(tw + 16 * R)); });
#pragma GCC unroll 16
  for (int R = 0; R < 16; ++R) Tr::st(dst + 16 * R, scaleOut<Tr, Inv, 128>(A[R]));
}

// 256 points: the 128-point network on the even and on the odd values (row rev4(r) of each taken
// from a pair of input rows), the even result held in a buffer of the unit's own so that dst may
// be src, then the last span with the argument's twiddles.
template <bool Inv>
void size256F(float* dst, const float* src, const float* tw) {
  using Tr = VecF;
  float even[256];
  __m512 A[16];
  auto half = [&](int h) {
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r) {
      const float* row = src + 32 * rev(r, 4);
      __m512 e, o;
      deinterleave(Tr::ld(row), Tr::ld(row + 16), e, o);
      A[r] = h == 0 ? e : o;
    }
    dit128F<Inv>(A, [](int R, __m512 v) { return mulRow<Tr, Inv>(v, kHalfRoots<Tr, 128>, R); });
  };
  half(0);
#pragma GCC unroll 16
  for (int R = 0; R < 16; ++R) Tr::st(even + 16 * R, A[R]);
  half(1);
#pragma GCC unroll 16
  for (int R = 0; R < 16; ++R) {
    __m512 u = Tr::ld(even + 16 * R), v = A[R];
    bfly2<Tr>(u, v, [&](__m512 x) { return mulDir<Tr, Inv>(x, Tr::ld(tw + 16 * R)); });
    Tr::st(dst + 16 * R, scaleOut<Tr, Inv, 256>(u));
    Tr::st(dst + 256 + 16 * R, scaleOut<Tr, Inv, 256>(v));
  }
}

// ---- double precision ----

void size4D(double* dst, const double* src, bool inverse) {
  using Tr = VecD;
  __m512d y[4];
  bfly4<Tr>(bcast(src, 0), bcast(src, 1), bcast(src, 2), bcast(src, 3), inverse, y);
  for (int k = 0; k < 4; ++k) put0(dst + 2 * k, inverse ? Tr::mul(y[k], Tr::set1(0.25)) : y[k]);
}

// W8^k, k < 4, and the same divided by 8 (exact) for the inverse.
constexpr auto kW8D = makeSplit<VecD, 1>([](int, int l) { return rootOf<VecD>(8, l); });
constexpr auto kW8DInv = makeSplit<VecD, 1>([](int, int l) { return rootOf<VecD>(8, l); }, 0.125);

// 8 points in two registers: s and d the sums and differences of the halves,
// (s0, d0, s1, d1) ± (s2, J·d2, s3, J·d3) give the 4-point halves F and G, then
// X = F ± G·W8^k (the inverse with W8^k/8 conjugated and F/8).
template <bool Inv>
void size8D(double* dst, const double* src) {
  using Tr = VecD;
  const __m512d x0 = Tr::ld(src), x1 = Tr::ld(src + 8);
  const __m512d s = Tr::add(x0, x1), d = Tr::sub(x0, x1);
  const __m512d p = _mm512_permutex2var_pd(s, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), d);
  // d2 and d3 swapped, then the sign of the part that makes the swap J·d.
  const __m512i sign = Inv ? _mm512_setr_epi64(0, 0, Tr::kSign, 0, 0, 0, Tr::kSign, 0)
                           : _mm512_setr_epi64(0, 0, 0, Tr::kSign, 0, 0, 0, Tr::kSign);
  const __m512d q = _mm512_castsi512_pd(
      _mm512_xor_si512(_mm512_castpd_si512(_mm512_permutex2var_pd(
                           s, _mm512_setr_epi64(4, 5, 13, 12, 6, 7, 15, 14), d)),
                       sign));
  const __m512d u = Tr::add(p, q), v = Tr::sub(p, q);
  __m512d f = _mm512_shuffle_f64x2(u, v, 0x44);
  const __m512d t = mulRow<Tr, Inv>(_mm512_shuffle_f64x2(u, v, 0xEE), Inv ? kW8DInv : kW8D, 0);
  if (Inv) f = Tr::mul(f, Tr::set1(0.125));
  Tr::st(dst, Tr::add(f, t));
  Tr::st(dst + 8, Tr::sub(f, t));
}

// 16 points in four registers of four values.
template <bool Inv>
void size16D(double* dst, const double* src, const double* tw) {
  using Tr = VecD;
  __m512d R[4];
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) R[r] = Tr::ld(src + 8 * r);
  dft16<Tr, Inv, 1>(R, tw);
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) Tr::st(dst + 8 * r, scaleOut<Tr, Inv, 16>(R[r]));
}

// 32 points: the 16-point transforms of the even and the odd values, then X[k] = E[k] ± O[k]·tw[k].
template <bool Inv>
void size32D(double* dst, const double* src, const double* tw) {
  using Tr = VecD;
  __m512d E[4], O[4];
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q)
    deinterleave(Tr::ld(src + 16 * q), Tr::ld(src + 16 * q + 8), E[q], O[q]);
  dft16<Tr, Inv, 2>(E, tw);
  dft16<Tr, Inv, 2>(O, tw);
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) {
    bfly2<Tr>(E[r], O[r], [&](__m512d v) { return mulDir<Tr, Inv>(v, Tr::ld(tw + 8 * r)); });
    Tr::st(dst + 8 * r, scaleOut<Tr, Inv, 32>(E[r]));
    Tr::st(dst + 32 + 8 * r, scaleOut<Tr, Inv, 32>(O[r]));
  }
}

// The stage-3 rows of the 64-point network, W64^(a·(4b + l)) in position l of row 4b + a, times
// 1/Fold in the inverse (a power of two: the same bits as scaling at run time).
template <int Fold>
constexpr auto kStage3D = makeSplit<VecD, 16>(
    [](int r, int l) { return rootOf<VecD>(64, (r % 4) * (4 * (r / 4) + l)); }, 1.0 / Fold);

// 64 points in sixteen registers, R[r] = values 4r..4r+3 (position a = n mod 4): stage 1 across
// R[q + 4p], stage 2 across each quartet with W16^(b·c), a 4 × 4 transpose per group so that the
// positions become k mod 4, stage 3 with the row tables, the inverse with 1/Fold folded into them
// and into the untwiddled leg. U[r] then holds outputs 4r..4r+3.
template <bool Inv, int Fold>
void dft64D(__m512d* R, __m512d* U) {
  using Tr = VecD;
  // Every loop unrolled whole, so the arrays live in registers.
  __m512d y[4];
#pragma GCC unroll 16
  for (int q = 0; q < 4; ++q) {
    bfly4<Tr>(R[q], R[q + 4], R[q + 8], R[q + 12], Inv, y);
#pragma GCC unroll 16
    for (int k1 = 0; k1 < 4; ++k1) U[q + 4 * k1] = y[k1];
  }
  // Stage 2 of quartet c leaves output k2 in R[4·k2 + c], so each group of the transpose is
  // four neighbours.
#pragma GCC unroll 16
  for (int c = 0; c < 4; ++c) {
    __m512d x[4] = {U[4 * c], U[4 * c + 1], U[4 * c + 2], U[4 * c + 3]};
    if (c != 0) {
#pragma GCC unroll 16
      for (int b = 1; b < 4; ++b) x[b] = mulRoot<Tr, Inv>(x[b], 16, b * c);
    }
    bfly4<Tr>(x[0], x[1], x[2], x[3], Inv, y);
#pragma GCC unroll 16
    for (int k2 = 0; k2 < 4; ++k2) R[4 * k2 + c] = y[k2];
  }
  constexpr auto& rows = kStage3D<Inv ? Fold : 1>;
#pragma GCC unroll 16
  for (int b = 0; b < 4; ++b) {
    __m512d* g = R + 4 * b;
    transpose4x4(g[0], g[1], g[2], g[3]);
    __m512d x[4];
    x[0] = scaleOut<Tr, Inv, Fold>(g[0]);
#pragma GCC unroll 16
    for (int a = 1; a < 4; ++a) x[a] = mulRow<Tr, Inv>(g[a], rows, 4 * b + a);
    bfly4<Tr>(x[0], x[1], x[2], x[3], Inv, y);
#pragma GCC unroll 16
    for (int k3 = 0; k3 < 4; ++k3) U[4 * k3 + b] = y[k3];
  }
}

template <bool Inv>
void size64D(double* dst, const double* src) {
  using Tr = VecD;
  __m512d R[16], U[16];
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) R[r] = Tr::ld(src + 8 * r);
  dft64D<Inv, 64>(R, U);
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) Tr::st(dst + 8 * r, U[r]);
}

// 128 points: the 64-point network on the even values, then on the odd ones, and
// X[k] = E[k] ± O[k]·W128^k. dst is the work buffer: the odd values wait in its first half, each
// stored after the loads of its input rows, and E in its second half, so dst may be src.
template <bool Inv>
void size128D(double* dst, const double* src) {
  using Tr = VecD;
  __m512d R[16], U[16];
#pragma GCC unroll 16
  for (int q = 0; q < 16; ++q) {
    __m512d odd;
    deinterleave(Tr::ld(src + 16 * q), Tr::ld(src + 16 * q + 8), R[q], odd);
    Tr::st(dst + 8 * q, odd);
  }
  dft64D<Inv, 128>(R, U);
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) {
    Tr::st(dst + 128 + 8 * r, U[r]);
    R[r] = Tr::ld(dst + 8 * r);
  }
  dft64D<Inv, 128>(R, U);
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) {
    __m512d e = Tr::ld(dst + 128 + 8 * r), o = U[r];
    bfly2<Tr>(e, o, [&](__m512d v) { return mulRow<Tr, Inv>(v, kHalfRoots<Tr, 128>, r); });
    Tr::st(dst + 8 * r, e);
    Tr::st(dst + 128 + 8 * r, o);
  }
}

}  // namespace

void radix2Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int64_t* bitrev, std::int64_t n, bool inverse) {
  radix2(dst, src, tw, scratch, bitrev, n, inverse);
}

void radix8Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                     float scale) {
  radix8Any<VecF>(dst, src, tw, scratch, groups, n, limit, inverse, scale, 0.707106769f);
}

void radix8Complex128(double* dst, const double* src, const double* tw, double* scratch,
                      const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                      double scale) {
  radix8Any<VecD>(dst, src, tw, scratch, groups, n, limit, inverse, scale, 0.70710678118654757);
}

namespace {

// Calls body with the direction as a compile-time constant, decltype(inv)::value.
template <class Body>
void withDirection(bool inverse, Body body) {
  if (inverse) {
    body(std::true_type{});
  } else {
    body(std::false_type{});
  }
}

}  // namespace

// Fixed-size codelets: each flattened into straight-line code.
[[gnu::flatten]] void size8Radix8Complex64(float* dst, const float* src, const float*, bool inverse) {
  withDirection(inverse, [&](auto inv) { size8F<decltype(inv)::value>(dst, src); });
}
[[gnu::flatten]] void size16Radix16Complex64(float* dst, const float* src, const float*, bool inverse) {
  withDirection(inverse, [&](auto inv) { size16F<decltype(inv)::value>(dst, src); });
}
[[gnu::flatten]] void size32Radix4Then2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size32F<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size64Radix2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size64F<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size64Radix4Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size64F<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size128Radix8Then2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size128F<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size256Radix8Then2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size256F<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size4Radix4Complex128(double* dst, const double* src, const double*, bool inverse) {
  size4D(dst, src, inverse);
}
[[gnu::flatten]] void size8Radix8Complex128(double* dst, const double* src, const double*, bool inverse) {
  withDirection(inverse, [&](auto inv) { size8D<decltype(inv)::value>(dst, src); });
}
[[gnu::flatten]] void size16Radix4Complex128(double* dst, const double* src, const double* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size16D<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size32Radix4Then2Complex128(double* dst, const double* src, const double* tw, bool inverse) {
  withDirection(inverse, [&](auto inv) { size32D<decltype(inv)::value>(dst, src, tw); });
}
[[gnu::flatten]] void size64Radix4Complex128(double* dst, const double* src, const double*, bool inverse) {
  withDirection(inverse, [&](auto inv) { size64D<decltype(inv)::value>(dst, src); });
}
[[gnu::flatten]] void size128Radix4Then2Complex128(double* dst, const double* src, const double*, bool inverse) {
  withDirection(inverse, [&](auto inv) { size128D<decltype(inv)::value>(dst, src); });
}

const float* rootsComplex64() { return kRootsF.v; }
const double* rootsComplex128() { return kRootsD.v; }

}  // namespace ostrel::fft::amd64::avx512
