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
  // a in the values whose flag is set, b elsewhere.
  static V sel(const bool* f, V a, V b) {
    unsigned m = 0;
    for (int l = 0; l < L; ++l) m |= f[l] ? 3u << (2 * l) : 0u;
    return _mm512_mask_blend_ps(static_cast<__mmask16>(m), b, a);
  }
};

struct VecD {
  using T = double;
  using V = __m512d;
  static constexpr int L = 4;
  static V ld(const double* p) { return _mm512_loadu_pd(p); }
  static void st(double* p, V v) { _mm512_storeu_pd(p, v); }
  // Two 64-bit halves per value, so the hardware gather and scatter move whole values.
  static __m512i halves(const std::int64_t* idx) {
    return _mm512_set_epi64(2 * idx[3] + 1, 2 * idx[3], 2 * idx[2] + 1, 2 * idx[2], 2 * idx[1] + 1,
                            2 * idx[1], 2 * idx[0] + 1, 2 * idx[0]);
  }
  static V gat(const double* base, const std::int64_t* idx) {
    return _mm512_i64gather_pd(halves(idx), base, 8);
  }
  static void sct(double* base, const std::int64_t* idx, V v) {
    _mm512_i64scatter_pd(base, halves(idx), v, 8);
  }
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
  static V sel(const bool* f, V a, V b) {
    unsigned m = 0;
    for (int l = 0; l < L; ++l) m |= f[l] ? 3u << (2 * l) : 0u;
    return _mm512_mask_blend_pd(static_cast<__mmask8>(m), b, a);
  }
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

// L consecutive values from idx[0] load and store as one vector; any others are gathered.
template <class Tr>
bool consecutive(const std::int64_t* idx) {
  for (int l = 1; l < Tr::L; ++l)
    if (idx[l] != idx[0] + l) return false;
  return true;
}
template <class Tr>
typename Tr::V load(const typename Tr::T* base, const std::int64_t* idx) {
  return consecutive<Tr>(idx) ? Tr::ld(base + 2 * idx[0]) : Tr::gat(base, idx);
}
template <class Tr>
void store(typename Tr::T* base, const std::int64_t* idx, typename Tr::V v) {
  if (consecutive<Tr>(idx)) {
    Tr::st(base + 2 * idx[0], v);
  } else {
    Tr::sct(base, idx, v);
  }
}

// A radix-2 butterfly of a batch: inputs u, v of `in`, outputs ou, ov of `out`, twiddle w of
// `tw` (w < 0: none).
struct Two {
  std::int64_t u, v, w, ou, ov;
};

enum class Form { DIT, DIF };

struct Opts {
  const void* tw = nullptr;  // twiddle source, or the built-in table when null
  bool conj = false;         // conjugating products
  Form form = Form::DIT;     // DIT: u ± v·w; DIF: u + v, (u − v)·w
  bool scaleOut = false;     // multiply both outputs by `scale`
  double scale = 1;
};

// Runs `count` radix-2 butterflies, a vector of them at a time; all loads of a vector come
// before its stores, and no two butterflies of a pass share a value.
template <class Tr, class F>
void pass2(typename Tr::T* out, const typename Tr::T* in, int count, F at, const Opts& o) {
  using T = typename Tr::T;
  using V = typename Tr::V;
  constexpr int L = Tr::L;
  const T* tw = o.tw ? static_cast<const T*>(o.tw) : roots<Tr>();
  const V s = Tr::set1(static_cast<T>(o.scale));
  // Unrolled whole (count is a constant of each codelet), so every index below is a constant and
  // the consecutive test picks plain loads and stores at compile time.
#pragma GCC unroll 64
  for (int t = 0; t < count; t += L) {
    std::int64_t iu[L], iv[L], iw[L], ou[L], ov[L];
    bool raw[L];
    for (int l = 0; l < L; ++l) {
      const Two b = at(t + l < count ? t + l : count - 1);
      iu[l] = b.u;
      iv[l] = b.v;
      iw[l] = b.w < 0 ? 0 : b.w;
      raw[l] = b.w < 0;
      ou[l] = b.ou;
      ov[l] = b.ov;
    }
    const V u = load<Tr>(in, iu), v = load<Tr>(in, iv), w = load<Tr>(tw, iw);
    auto mulw = [&](V x) { return Tr::sel(raw, x, o.conj ? cmulc<Tr>(x, w) : cmul<Tr>(x, w)); };
    V a, b;
    if (o.form == Form::DIT) {
      const V p = mulw(v);
      a = Tr::add(u, p);
      b = Tr::sub(u, p);
    } else {
      a = Tr::add(u, v);
      b = mulw(Tr::sub(u, v));
    }
    if (o.scaleOut) {
      a = Tr::mul(a, s);
      b = Tr::mul(b, s);
    }
    store<Tr>(out, ou, a);
    store<Tr>(out, ov, b);
  }
}

// A radix-4 butterfly of a batch: legs i[0..3] of `in` (legs 1..3 times twiddle w[r] when
// w[r] ≥ 0), outputs o[0..3] of `out`.
struct Four {
  std::int64_t i[4], w[4], o[4];
};

struct Opts4 {
  const void* tw = nullptr;
  bool conj = false;
  bool inverse = false;    // rotation direction
  double twScale = 1;      // twiddles multiplied by this first (a power of two: exact)
  bool scaleLeg0 = false;  // leg 0 multiplied by twScale
  bool scaleOut = false;
  double scale = 1;
};

template <class Tr, class F>
void pass4(typename Tr::T* out, const typename Tr::T* in, int count, F at, const Opts4& o) {
  using T = typename Tr::T;
  using V = typename Tr::V;
  constexpr int L = Tr::L;
  const T* tw = o.tw ? static_cast<const T*>(o.tw) : roots<Tr>();
  const V ws = Tr::set1(static_cast<T>(o.twScale)), s = Tr::set1(static_cast<T>(o.scale));
  // Unrolled whole (count is a constant of each codelet), so every index below is a constant and
  // the consecutive test picks plain loads and stores at compile time.
#pragma GCC unroll 64
  for (int t = 0; t < count; t += L) {
    std::int64_t idx[4][L], iw[4][L], od[4][L];
    bool raw[4][L];
    for (int l = 0; l < L; ++l) {
      const Four b = at(t + l < count ? t + l : count - 1);
      for (int r = 0; r < 4; ++r) {
        idx[r][l] = b.i[r];
        iw[r][l] = b.w[r] < 0 ? 0 : b.w[r];
        raw[r][l] = b.w[r] < 0;
        od[r][l] = b.o[r];
      }
    }
    V x[4], y[4];
    x[0] = load<Tr>(in, idx[0]);
    if (o.scaleLeg0) x[0] = Tr::mul(x[0], ws);
    for (int r = 1; r < 4; ++r) {
      const V v = load<Tr>(in, idx[r]);
      V w = load<Tr>(tw, iw[r]);
      if (o.twScale != 1) w = Tr::mul(w, ws);
      x[r] = Tr::sel(raw[r], v, o.conj ? cmulc<Tr>(v, w) : cmul<Tr>(v, w));
    }
    bfly4<Tr>(x[0], x[1], x[2], x[3], o.inverse, y);
    for (int r = 0; r < 4; ++r) store<Tr>(out, od[r], o.scaleOut ? Tr::mul(y[r], s) : y[r]);
  }
}

// All lanes read value k; put0 stores lane 0 only.
// One broadcast of the value's bits instead of a gather of L equal indices.
__m512 bcast(const float* p, std::int64_t k) {
  return _mm512_castpd_ps(_mm512_broadcastsd_pd(
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * k)))));
}
__m512d bcast(const double* p, std::int64_t k) {
  return _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(p + 2 * k))));
}
void put0(float* p, __m512 v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm512_castps512_ps128(v)));
}
void put0(double* p, __m512d v) { _mm_storeu_pd(p, _mm512_castpd512_pd128(v)); }

constexpr std::int64_t rev(std::int64_t i, int bits) {
  std::int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// ---- single precision ----

// 8 points: two 4-point halves, then X[k] = A + B·c in one fused step, B = O1 + J·O1 and
// J·O3 − O3 at the odd positions (c = √½), the inverse with A/8 and c/8.
void size8Radix8F(float* dst, const float* src, bool inverse) {
  using Tr = VecF;
  __m512 x[8];
  for (int k = 0; k < 8; ++k) x[k] = bcast(src, k);
  __m512 E[4], O[4];
  halves8<Tr>(x, inverse, E, O);
  const __m512 jo3 = rotDir<Tr>(O[3], inverse);
  const __m512 B[4] = {O[0], Tr::add(O[1], rotDir<Tr>(O[1], inverse)), rotDir<Tr>(O[2], inverse),
                       Tr::add(jo3, Tr::negRe(Tr::negIm(O[3])))};
  const float root2 = 0.70710677f;
  const float one = inverse ? 0.125f : 1.0f, odd = inverse ? root2 * 0.125f : root2;
  for (int k = 0; k < 4; ++k) {
    const __m512 A = inverse ? Tr::mul(E[k], Tr::set1(0.125f)) : E[k];
    const __m512 c = Tr::set1(k % 2 ? odd : one);
    put0(dst + 2 * k, Tr::fma(B[k], c, A));
    put0(dst + 2 * (k + 4), Tr::fma(Tr::negRe(Tr::negIm(B[k])), c, A));
  }
}

// 16 points by decimation in frequency: four radix-2 layers, twiddles W16^(j·2^s) from the
// built-in table, outputs in natural order.
void size16Radix16F(float* dst, const float* src, bool inverse) {
  using Tr = VecF;
  float buf[32];
  Opts o;
  o.conj = inverse;
  o.form = Form::DIF;
  const float* in = src;
  for (int span = 8; span >= 2; span /= 2) {
    pass2<Tr>(
        buf, in, 8,
        [&](int t) {
          const std::int64_t j = t & (span - 1), b = 2 * (t - j);
          return Two{b + j, b + j + span, rootOf<Tr>(16, j * (8 / span)), b + j, b + j + span};
        },
        o);
    in = buf;
  }
  o.scaleOut = inverse;
  o.scale = 1.0 / 16;
  pass2<Tr>(
      dst, buf, 8,
      [&](int t) {
        return Two{2 * t, 2 * t + 1, -1, rev(2 * t, 4), rev(2 * t + 1, 4)};
      },
      o);
}

// The 16-point transform of in[off + stride·i] as 4 × 4: column butterflies over i, j, j+4,
// j+8, j+12; values (j, k) times tw[ts·j·k] for j ≥ 1; row butterflies; out[k + 4c] in order.
template <class Tr>
void dft16(typename Tr::T* out, const typename Tr::T* in, std::int64_t off, std::int64_t stride,
           const typename Tr::T* tw, std::int64_t ts, bool inverse, bool scaleOut, double scale) {
  typename Tr::T mid[32];
  Opts4 o;
  o.inverse = inverse;
  pass4<Tr>(
      mid, in, 4,
      [&](int j) {
        Four f{};
        for (int m = 0; m < 4; ++m) {
          f.i[m] = off + stride * (j + 4 * m);
          f.w[m] = -1;
          f.o[m] = 4 * j + m;
        }
        return f;
      },
      o);
  o.tw = tw;
  o.conj = inverse;
  o.scaleOut = scaleOut;
  o.scale = scale;
  pass4<Tr>(
      out, mid, 4,
      [&](int k) {
        Four f{};
        for (int j = 0; j < 4; ++j) {
          f.i[j] = 4 * j + k;
          f.w[j] = j == 0 ? -1 : ts * j * k;
          f.o[j] = k + 4 * j;
        }
        return f;
      },
      o);
}

// 32 points: the 16-point transforms of the even and odd values with the even twiddles, then
// X[k] = E[k] ± O[k]·tw[k].
template <class Tr>
void size32Radix4Then2(typename Tr::T* dst, const typename Tr::T* src, const typename Tr::T* tw,
                       bool inverse) {
  typename Tr::T eo[64];
  dft16<Tr>(eo, src, 0, 2, tw, 2, inverse, false, 1);
  dft16<Tr>(eo + 32, src, 1, 2, tw, 2, inverse, false, 1);
  Opts o;
  o.tw = tw;
  o.conj = inverse;
  o.scaleOut = inverse;
  o.scale = 1.0 / 32;
  pass2<Tr>(
      dst, eo, 16,
      [](int k) {
        return Two{k, 16 + k, k, k, 16 + k};
      },
      o);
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

// The cross twiddles W64^(a·b) of the 64-point frame, row a at 16a, with the real parts and the
// imaginary parts each duplicated, as the fused product uses them: two plain loads per row.
struct Cross64F {
  float re[8][16], im[8][16];
};
consteval Cross64F makeCross64F() {
  Cross64F r{};
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      for (int h = 0; h < 2; ++h) {
        r.re[a][2 * b + h] = kRootsF.v[2 * rootOf<VecF>(64, a * b)];
        r.im[a][2 * b + h] = kRootsF.v[2 * rootOf<VecF>(64, a * b) + 1];
      }
  return r;
}
constexpr Cross64F kCross64F = makeCross64F();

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
  for (int a = 1; a < 8; ++a) {
    C[a] = cmulSplit<Tr, Inv>(C[a], Tr::ld(kCross64F.re[a]), Tr::ld(kCross64F.im[a]));
  }
  transpose8x8(C, x);
  dit8F<Inv>(x, w1, w3, C);
#pragma GCC unroll 8
  for (int c = 0; c < 8; ++c) Tr::st(dst + 16 * c, Inv ? Tr::mul(C[c], Tr::set1(1.0f / 64)) : C[c]);
}

// 128 and 256 points: radix-2 decimation in time on bit-reversed loads; spans below N/2 take
// their twiddles from the built-in table, the last span from the argument.
template <int N>
void radix8Then2F(float* dst, const float* src, const float* tw, bool inverse) {
  using Tr = VecF;
  constexpr int bits = N == 128 ? 7 : 8;
  float buf[2 * N];
  Opts o;
  pass2<Tr>(
      buf, src, N / 2,
      [](int t) {
        return Two{rev(2 * t, bits), rev(2 * t + 1, bits), -1, 2 * t, 2 * t + 1};
      },
      o);
  o.conj = inverse;
  for (int span = 2; span < N; span *= 2) {
    const bool last = 2 * span == N;
    if (last) {
      o.tw = tw;
      o.scaleOut = inverse;
      o.scale = 1.0 / N;
    }
    pass2<Tr>(
        last ? dst : buf, buf, N / 2,
        [&](int t) {
          const std::int64_t j = t & (span - 1), b = 2 * (t - j);
          const std::int64_t w = last ? j : rootOf<Tr>(2 * span, j);
          return Two{b + j, b + j + span, w, b + j, b + j + span};
        },
        o);
  }
}

// ---- double precision ----

void size4D(double* dst, const double* src, bool inverse) {
  using Tr = VecD;
  __m512d y[4];
  bfly4<Tr>(bcast(src, 0), bcast(src, 1), bcast(src, 2), bcast(src, 3), inverse, y);
  for (int k = 0; k < 4; ++k) put0(dst + 2 * k, inverse ? Tr::mul(y[k], Tr::set1(0.25)) : y[k]);
}

// 8 points: F and G the 4-point halves of the sums and differences, G times W8^k fused (the
// inverse with W8^k/8 conjugated and F/8).
void size8D(double* dst, const double* src, bool inverse) {
  using Tr = VecD;
  __m512d x[8], F[4], G[4];
  for (int k = 0; k < 8; ++k) x[k] = bcast(src, k);
  halves8<Tr>(x, inverse, F, G);
  for (int k = 0; k < 4; ++k) {
    __m512d w = bcast(roots<Tr>(), rootOf<Tr>(8, k));
    __m512d f = F[k], t;
    if (inverse) {
      w = Tr::mul(w, Tr::set1(0.125));
      f = Tr::mul(f, Tr::set1(0.125));
      t = cmulc<Tr>(G[k], w);
    } else {
      t = cmul<Tr>(G[k], w);
    }
    put0(dst + 2 * k, Tr::add(f, t));
    put0(dst + 2 * (k + 4), Tr::sub(f, t));
  }
}

// 64 points of in[off + stride·n] by three radix-4 stages (n = a + 4q + 16p): stage 1 over p,
// stage 2 over q with W16^(q·c) (c ≥ 1 only), stage 3 over a with W64^(a·k); the inverse folds
// `fold` (1/64 or 1/128) into stage 3's twiddles and leg 0.
void dft64D(double* out, const double* in, std::int64_t off, std::int64_t stride, bool inverse,
            double fold) {
  using Tr = VecD;
  double t1[128], t2[128];
  Opts4 o;
  o.inverse = inverse;
  // T[a][q + 4·k1] at 16a + q + 4k1.
  pass4<Tr>(
      t1, in, 16,
      [&](int g) {
        const std::int64_t a = g / 4, q = g % 4;
        Four f{};
        for (int p = 0; p < 4; ++p) {
          f.i[p] = off + stride * (a + 4 * q + 16 * p);
          f.w[p] = -1;
          f.o[p] = 16 * a + q + 4 * p;
        }
        return f;
      },
      o);
  o.conj = inverse;
  // S[a][c + 4·k2] at 16a + c + 4k2.
  pass4<Tr>(
      t2, t1, 16,
      [&](int g) {
        const std::int64_t a = g / 4, c = g % 4;
        Four f{};
        for (int b = 0; b < 4; ++b) {
          f.i[b] = 16 * a + 4 * c + b;
          f.w[b] = b == 0 || c == 0 ? -1 : rootOf<Tr>(16, b * c);
          f.o[b] = 16 * a + c + 4 * b;
        }
        return f;
      },
      o);
  if (inverse) {
    o.twScale = fold;
    o.scaleLeg0 = true;
  }
  pass4<Tr>(
      out, t2, 16,
      [&](int k) {
        Four f{};
        for (int a = 0; a < 4; ++a) {
          f.i[a] = 16 * a + k;
          f.w[a] = a == 0 ? -1 : rootOf<Tr>(64, a * k);
          f.o[a] = k + 16 * a;
        }
        return f;
      },
      o);
}

// The stage-3 rows of the 64-point double codelet, W64^(a·(4b + l)) in position l of row (b, a),
// times `fold`; real and imaginary parts stored duplicated, as the fused product uses them.
struct Rows64D {
  double re[4][4][8], im[4][4][8];
};
consteval Rows64D makeRows64D(double fold) {
  Rows64D r{};
  for (int b = 0; b < 4; ++b)
    for (int a = 1; a < 4; ++a)
      for (int l = 0; l < 4; ++l) {
        const std::int64_t i = rootOf<VecD>(64, a * (4 * b + l));
        r.re[b][a][2 * l] = r.re[b][a][2 * l + 1] = kRootsD.v[2 * i] * fold;
        r.im[b][a][2 * l] = r.im[b][a][2 * l + 1] = kRootsD.v[2 * i + 1] * fold;
      }
  return r;
}
// Forward, and inverse with 1/64 folded in (a power of two: the same bits as scaling at run time).
constexpr Rows64D kRows64D[2] = {makeRows64D(1.0), makeRows64D(1.0 / 64)};

// Transposes four registers of four complex values in place.
void transpose4x4(__m512d& r0, __m512d& r1, __m512d& r2, __m512d& r3) {
  const __m512d t0 = _mm512_shuffle_f64x2(r0, r1, 0x44), t1 = _mm512_shuffle_f64x2(r0, r1, 0xEE);
  const __m512d t2 = _mm512_shuffle_f64x2(r2, r3, 0x44), t3 = _mm512_shuffle_f64x2(r2, r3, 0xEE);
  r0 = _mm512_shuffle_f64x2(t0, t2, 0x88);
  r1 = _mm512_shuffle_f64x2(t0, t2, 0xDD);
  r2 = _mm512_shuffle_f64x2(t1, t3, 0x88);
  r3 = _mm512_shuffle_f64x2(t1, t3, 0xDD);
}

// 64 points in sixteen registers, R[r] = values 4r..4r+3 (position a = n mod 4): stage 1 across
// R[q + 4p], stage 2 across each quartet with W16^(b·c), a 4 × 4 transpose per group so that the
// positions become k mod 4, stage 3 with the row tables; the same operations as dft64D.
template <bool Inv>
void size64DRegs(double* dst, const double* src) {
  using Tr = VecD;
  // Every loop unrolled whole, so the arrays live in registers.
  __m512d R[16], U[16], y[4];
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) R[r] = Tr::ld(src + 8 * r);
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
      for (int b = 1; b < 4; ++b) {
        const std::int64_t i = rootOf<Tr>(16, b * c);
        x[b] = cmulSplit<Tr, Inv>(x[b], Tr::set1(kRootsD.v[2 * i]), Tr::set1(kRootsD.v[2 * i + 1]));
      }
    }
    bfly4<Tr>(x[0], x[1], x[2], x[3], Inv, y);
#pragma GCC unroll 16
    for (int k2 = 0; k2 < 4; ++k2) R[4 * k2 + c] = y[k2];
  }
  const Rows64D& rows = kRows64D[Inv ? 1 : 0];
#pragma GCC unroll 16
  for (int b = 0; b < 4; ++b) {
    __m512d* g = R + 4 * b;
    transpose4x4(g[0], g[1], g[2], g[3]);
    __m512d x[4];
    x[0] = Inv ? Tr::mul(g[0], Tr::set1(1.0 / 64)) : g[0];
#pragma GCC unroll 16
    for (int a = 1; a < 4; ++a)
      x[a] = cmulSplit<Tr, Inv>(g[a], Tr::ld(rows.re[b][a]), Tr::ld(rows.im[b][a]));
    bfly4<Tr>(x[0], x[1], x[2], x[3], Inv, y);
#pragma GCC unroll 16
    for (int k3 = 0; k3 < 4; ++k3) U[4 * k3 + b] = y[k3];
  }
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r) Tr::st(dst + 8 * r, U[r]);
}

void size128D(double* dst, const double* src, bool inverse) {
  using Tr = VecD;
  double eo[256];
  dft64D(eo, src, 0, 2, inverse, 1.0 / 128);
  dft64D(eo + 128, src, 1, 2, inverse, 1.0 / 128);
  Opts o;
  o.conj = inverse;
  pass2<Tr>(
      dst, eo, 64,
      [](int k) {
        return Two{k, 64 + k, rootOf<Tr>(128, k), k, 64 + k};
      },
      o);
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

// Fixed-size codelets: each flattened, so the lane helpers and their index tables fold into
// straight-line code.
[[gnu::flatten]] void size8Radix8Complex64(float* dst, const float* src, const float*, bool inverse) {
  size8Radix8F(dst, src, inverse);
}
[[gnu::flatten]] void size16Radix16Complex64(float* dst, const float* src, const float*, bool inverse) {
  size16Radix16F(dst, src, inverse);
}
[[gnu::flatten]] void size32Radix4Then2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  size32Radix4Then2<VecF>(dst, src, tw, inverse);
}
[[gnu::flatten]] void size64Radix2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  if (inverse) {
    size64F<true>(dst, src, tw);
  } else {
    size64F<false>(dst, src, tw);
  }
}
[[gnu::flatten]] void size64Radix4Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  if (inverse) {
    size64F<true>(dst, src, tw);
  } else {
    size64F<false>(dst, src, tw);
  }
}
[[gnu::flatten]] void size128Radix8Then2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  radix8Then2F<128>(dst, src, tw, inverse);
}
[[gnu::flatten]] void size256Radix8Then2Complex64(float* dst, const float* src, const float* tw, bool inverse) {
  radix8Then2F<256>(dst, src, tw, inverse);
}
[[gnu::flatten]] void size4Radix4Complex128(double* dst, const double* src, const double*, bool inverse) {
  size4D(dst, src, inverse);
}
[[gnu::flatten]] void size8Radix8Complex128(double* dst, const double* src, const double*, bool inverse) {
  size8D(dst, src, inverse);
}
[[gnu::flatten]] void size16Radix4Complex128(double* dst, const double* src, const double* tw, bool inverse) {
  double out[32];
  dft16<VecD>(out, src, 0, 1, tw, 1, inverse, inverse, 1.0 / 16);
  copyOut<VecD>(dst, out, 16);
}
[[gnu::flatten]] void size32Radix4Then2Complex128(double* dst, const double* src, const double* tw, bool inverse) {
  size32Radix4Then2<VecD>(dst, src, tw, inverse);
}
[[gnu::flatten]] void size64Radix4Complex128(double* dst, const double* src, const double*, bool inverse) {
  if (inverse) {
    size64DRegs<true>(dst, src);
  } else {
    size64DRegs<false>(dst, src);
  }
}
[[gnu::flatten]] void size128Radix4Then2Complex128(double* dst, const double* src, const double*, bool inverse) {
  size128D(dst, src, inverse);
}

const float* rootsComplex64() { return kRootsF.v; }
const double* rootsComplex128() { return kRootsD.v; }

}  // namespace ostrel::fft::amd64::avx512
