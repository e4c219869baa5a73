// 256-bit kernels: fixed-size codelets, the odd-radix stages of the mixed-radix engine and the
// single-precision any-size radix-4 transform. Built with -mavx2 -mfma only. The radix-8 and the
// double-precision radix-4 transforms have units of their own (avx2_radix*.cpp), so that no unit
// holds up the build.
//
// The radix-4 transform stays with the codelets: alone, its unit is small enough that the
// compiler's unit-wide inlining budget leaves helpers out of line that it inlines here.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx2_abi.hpp"

// Everything of the unit, helpers included, lies in its kernel namespace.
namespace ostrel::fft::amd64::avx2 {

#include "ostrel-fft/internal/asm/amd64/avx2_traits.inc"

namespace {

constexpr int ilog2(int n) { return n <= 1 ? 0 : 1 + ilog2(n / 2); }

constexpr std::int64_t bitrev(std::int64_t i, int bits) {
  std::int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// All lanes read element k.
template <class Tr>
typename Tr::V bcast(const typename Tr::T* p, std::int64_t k) {
  std::int64_t idx[Tr::L];
  for (int l = 0; l < Tr::L; ++l) idx[l] = k;
  return Tr::gat(p, idx);
}

// Radix-2 on bit-reversed loads: stage of span m multiplies leg 1 of column j by
// tw[j·N/(2m)]. `MulZero` says whether column 0 of the later stages is multiplied by tw[0].
template <class Tr, int N, bool MulZero>
void radix2Codelet(typename Tr::T* dst, const typename Tr::T* src, const typename Tr::T* tw,
                   bool inverse) {
  using T = typename Tr::T;
  using V = typename Tr::V;
  constexpr int L = Tr::L;
  constexpr int bits = ilog2(N);
  T buf[2 * N];
  for (int t = 0; t < N / 2; t += L) {
    std::int64_t iu[L], iv[L], ou[L], ov[L];
    for (int l = 0; l < L; ++l) {
      iu[l] = bitrev(2 * (t + l), bits);
      iv[l] = bitrev(2 * (t + l) + 1, bits);
      ou[l] = 2 * (t + l);
      ov[l] = 2 * (t + l) + 1;
    }
    V u = Tr::gat(src, iu), v = Tr::gat(src, iv);
    Tr::sct(buf, ou, Tr::add(u, v));
    Tr::sct(buf, ov, Tr::sub(u, v));
  }
  const V rcp = Tr::set1(T(1) / T(N));
  for (int m = 2; m < N; m *= 2) {
    const bool last = 2 * m == N;
    for (int t = 0; t < N / 2; t += L) {
      std::int64_t iu[L], iv[L], iw[L];
      bool skip[L];
      for (int l = 0; l < L; ++l) {
        const int tt = t + l, j = tt & (m - 1), b = 2 * (tt - j);
        iu[l] = b + j;
        iv[l] = b + m + j;
        iw[l] = static_cast<std::int64_t>(j) * N / (2 * m);
        skip[l] = !MulZero && j == 0;
      }
      V u = Tr::gat(buf, iu), v = Tr::gat(buf, iv), w = Tr::gat(tw, iw);
      V p = inverse ? cmulc<Tr>(v, w) : cmul<Tr>(v, w);
      if (!MulZero) p = Tr::sel(skip, v, p);
      V a = Tr::add(u, p), d = Tr::sub(u, p);
      if (last) {
        if (inverse) {
          a = Tr::mul(a, rcp);
          d = Tr::mul(d, rcp);
        }
        Tr::sct(dst, iu, a);
        Tr::sct(dst, iv, d);
      } else {
        Tr::sct(buf, iu, a);
        Tr::sct(buf, iv, d);
      }
    }
  }
}

// x·w (x·conj(w) inverse) added to and subtracted from u.
template <bool Inv>
inline void twiddled2(__m256 u, __m256 x, __m256 w, __m256& lo, __m256& hi) {
  const __m256 p = Inv ? cmulc<VecF>(x, w) : cmul<VecF>(x, w);
  lo = VecF::add(u, p);
  hi = VecF::sub(u, p);
}

// The radix-2 stage of span M ≥ 4 and the later ones on the vectors of radix2Registers.
template <int N, int M, bool Inv>
inline void radix2Spans(__m256* v, const float* tw) {
#pragma GCC unroll 8
  for (int j = 0; j < M; j += 4) {
    std::int64_t iw[4];
    for (int l = 0; l < 4; ++l) iw[l] = (j + l) * (N / (2 * M));
    // The last span's twiddles are consecutive: one load instead of a gather.
    const __m256 w = 2 * M == N ? VecF::ld(tw + 2 * j) : VecF::gat(tw, iw);
#pragma GCC unroll 8
    for (int b = 0; b < N; b += 2 * M)
      twiddled2<Inv>(v[(b + j) / 4], v[(b + M + j) / 4], w, v[(b + j) / 4], v[(b + M + j) / 4]);
  }
  if constexpr (2 * M < N) radix2Spans<N, 2 * M, Inv>(v, tw);
}

// radix2Codelet's stages in registers, single precision, N ≥ 16, the direction at compile time.
// Vector v[g] holds buffer values 4g .. 4g + 3. The spans 1 and 2 run first on vectors that hold
// value k of four groups instead: those are plain loads of the input at (k bit-reversed)·N/4 + c
// (group bitrev(c + l) in lane l), and a transpose brings them into v. Each butterfly keeps its
// operands and operations, so the results are radix2Codelet's bits.
template <int N, bool Inv>
[[gnu::flatten]] void radix2Registers(float* dst, const float* src, const float* tw) {
  using Tr = VecF;
  using V = __m256;
  constexpr int bits = ilog2(N);
  V v[N / 4];
  const V w0 = bcast<Tr>(tw, 0), w1 = bcast<Tr>(tw, N / 4);
#pragma GCC unroll 4
  for (int c = 0; c < N / 4; c += 4) {
    const V a0 = Tr::ld(src + 2 * c), a1 = Tr::ld(src + 2 * (N / 2 + c));
    const V a2 = Tr::ld(src + 2 * (N / 4 + c)), a3 = Tr::ld(src + 2 * (3 * N / 4 + c));
    const V b0 = Tr::add(a0, a1), b1 = Tr::sub(a0, a1);
    const V b2 = Tr::add(a2, a3), b3 = Tr::sub(a2, a3);
    V y[4], r[4];
    twiddled2<Inv>(b0, b2, w0, y[0], y[2]);
    twiddled2<Inv>(b1, b3, w1, y[1], y[3]);
    Tr::transpose4(y, r);
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) v[bitrev(c + l, bits - 2)] = r[l];
  }
  radix2Spans<N, 4, Inv>(v, tw);
  const V rcp = Tr::set1(1.0f / float(N));
#pragma GCC unroll 16
  for (int g = 0; g < N / 4; ++g) Tr::st(dst + 8 * g, Inv ? Tr::mul(v[g], rcp) : v[g]);
}

template <int N>
void radix2Single(float* dst, const float* src, const float* tw, bool inverse) {
  if (inverse)
    radix2Registers<N, true>(dst, src, tw);
  else
    radix2Registers<N, false>(dst, src, tw);
}

// The 8-point radix-8 scheme, one transform per lane: x[0..7] natural order, w[0..3] the
// twiddles of O0..O3 (O0 multiplied only with MulZero).
template <class Tr, bool MulZero>
void radix8Scheme(const typename Tr::V* x, const typename Tr::V* w, bool inverse,
                  typename Tr::V* X) {
  using V = typename Tr::V;
  V E[4], O[4], t[4];
  halves8<Tr>(x, inverse, E, O);
  for (int k = 0; k < 4; ++k)
    t[k] = (k == 0 && !MulZero) ? O[k] : (inverse ? cmulc<Tr>(O[k], w[k]) : cmul<Tr>(O[k], w[k]));
  join8<Tr>(E, t, X);
}

template <class Tr, bool MulZero>
void size8Radix8(typename Tr::T* dst, const typename Tr::T* src, const typename Tr::T* tw,
                 bool inverse) {
  using V = typename Tr::V;
  V x[8], w[4], X[8];
  for (int k = 0; k < 8; ++k) x[k] = bcast<Tr>(src, k);
  for (int k = 0; k < 4; ++k) w[k] = bcast<Tr>(tw, k);
  radix8Scheme<Tr, MulZero>(x, w, inverse, X);
  const V rcp = Tr::set1(typename Tr::T(0.125));
  for (int k = 0; k < 8; ++k) Tr::put(dst + 2 * k, inverse ? Tr::mul(X[k], rcp) : X[k]);
}

// 8-point radix-4: E and O are the 4-point transforms of the even and odd inputs (lanes 0 and
// 1), then X[k] = E[k] ± O[k]·tw[k] with tw[2]'s product rounded twice and the others fused.
template <class Tr>
void size8Radix4(typename Tr::T* dst, const typename Tr::T* src, const typename Tr::T* tw,
                 bool inverse) {
  using T = typename Tr::T;
  using V = typename Tr::V;
  constexpr int L = Tr::L;
  T buf[16];
  std::int64_t in[L], out[L];
  V x[4], y[4];
  for (int r = 0; r < 4; ++r) {
    for (int l = 0; l < L; ++l) in[l] = 2 * r + (l & 1);
    x[r] = Tr::gat(src, in);
  }
  bfly4<Tr>(x[0], x[1], x[2], x[3], inverse, y);
  for (int k = 0; k < 4; ++k) {
    for (int l = 0; l < L; ++l) out[l] = k + 4 * (l & 1);
    Tr::sct(buf, out, y[k]);
  }
  const V rcp = Tr::set1(T(0.125));
  for (int k0 = 0; k0 < 4; k0 += L) {
    std::int64_t ie[L], io[L], iw[L];
    bool isZero[L], isTwo[L];
    for (int l = 0; l < L; ++l) {
      ie[l] = k0 + l;
      io[l] = 4 + k0 + l;
      iw[l] = k0 + l;
      isZero[l] = k0 + l == 0;
      isTwo[l] = k0 + l == 2;
    }
    V e = Tr::gat(buf, ie), o = Tr::gat(buf, io), w = Tr::gat(tw, iw);
    if (inverse) w = Tr::negIm(w);
    V fused = cmul<Tr>(o, w);
    V plain = Tr::addsub(Tr::mul(o, Tr::dre(w)), Tr::mul(Tr::swap(o), Tr::dim(w)));
    V t = Tr::sel(isZero, o, Tr::sel(isTwo, plain, fused));
    V lo = Tr::add(e, t), hi = Tr::sub(e, t);
    if (inverse) {
      lo = Tr::mul(lo, rcp);
      hi = Tr::mul(hi, rcp);
    }
    Tr::sct(dst, ie, lo);
    Tr::sct(dst, io, hi);
  }
}

// 4-point radix-4 in one lane set; no twiddles.
void size4Radix4(float* dst, const float* src, bool inverse) {
  __m256 x[4], y[4];
  for (int k = 0; k < 4; ++k) x[k] = bcast<VecF>(src, k);
  bfly4<VecF>(x[0], x[1], x[2], x[3], inverse, y);
  for (int k = 0; k < 4; ++k)
    VecF::put(dst + 2 * k, inverse ? VecF::mul(y[k], VecF::set1(0.25f)) : y[k]);
}

// 16 points as 4 × 4: columns, twiddles tw[k·j] (tw[9] as −tw[1]), rows, transposed store.
void size16Radix16(float* dst, const float* src, const float* tw, bool inverse) {
  using Tr = VecF;
  __m256 y[4];
  bfly4<Tr>(Tr::ld(src), Tr::ld(src + 8), Tr::ld(src + 16), Tr::ld(src + 24), inverse, y);
  const std::int64_t i1[4] = {0, 1, 2, 3}, i2[4] = {0, 2, 4, 6}, i3[4] = {0, 3, 6, 1};
  const bool last[4] = {false, false, false, true};
  __m256 w[3] = {Tr::gat(tw, i1), Tr::gat(tw, i2), Tr::gat(tw, i3)};
  w[2] = Tr::sel(last, Tr::negRe(Tr::negIm(w[2])), w[2]);
  float buf[32];
  Tr::st(buf, y[0]);
  for (int k = 1; k < 4; ++k) {
    __m256 wk = inverse ? Tr::negIm(w[k - 1]) : w[k - 1];
    Tr::st(buf + 8 * k, cmul<Tr>(y[k], wk));
  }
  __m256 x[4], z[4];
  for (int l = 0; l < 4; ++l) {
    const std::int64_t idx[4] = {l, 4 + l, 8 + l, 12 + l};
    x[l] = Tr::gat(buf, idx);
  }
  bfly4<Tr>(x[0], x[1], x[2], x[3], inverse, z);
  for (int l = 0; l < 4; ++l)
    Tr::st(dst + 8 * l, inverse ? Tr::mul(z[l], Tr::set1(0.0625f)) : z[l]);
}

// 32 points as 4 × 8 through scratch: column 4-point transforms with tw[j·k], then four
// 8-point rows (one per lane) with tw[0], tw[4], tw[8], tw[12].
void size32Radix32(float* dst, const float* src, const float* tw, float* scratch, bool inverse) {
  using Tr = VecF;
  for (int j0 = 0; j0 < 8; j0 += 4) {
    __m256 y[4];
    bfly4<Tr>(Tr::ld(src + 2 * j0), Tr::ld(src + 2 * (8 + j0)), Tr::ld(src + 2 * (16 + j0)),
              Tr::ld(src + 2 * (24 + j0)), inverse, y);
    Tr::st(scratch + 2 * j0, y[0]);
    for (int k = 1; k < 4; ++k) {
      std::int64_t iw[4];
      for (int l = 0; l < 4; ++l) iw[l] = (j0 + l) * k;
      __m256 w = Tr::gat(tw, iw);
      if (inverse) w = Tr::negIm(w);
      Tr::st(scratch + 2 * (j0 + 8 * k), cmul<Tr>(y[k], w));
    }
  }
  __m256 x[8], w[4], X[8];
  for (int j = 0; j < 8; ++j) {
    const std::int64_t idx[4] = {j, 8 + j, 16 + j, 24 + j};
    x[j] = Tr::gat(scratch, idx);
  }
  for (int k = 0; k < 4; ++k) w[k] = bcast<Tr>(tw, 4 * k);
  radix8Scheme<Tr, true>(x, w, inverse, X);
  for (int l = 0; l < 8; ++l)
    Tr::st(dst + 8 * l, inverse ? Tr::mul(X[l], Tr::set1(0.03125f)) : X[l]);
}

// Odd-radix stage: legs multiplied with the input duplicated, cosine sums as fused chains from
// x0, sine sums from a rounded first product, outputs b ± J·e.
template <class Tr, int R>
void mixedStage(typename Tr::T* dst, const typename Tr::T* in, const typename Tr::T* table,
                std::int64_t span, bool inverse, const typename Tr::T* c, const typename Tr::T* s) {
  using V = typename Tr::V;
  constexpr int H = (R - 1) / 2;
  constexpr bool zeroFirst = R <= 5;
  const std::int64_t lanes = span & ~std::int64_t{Tr::L - 1};
  for (std::int64_t j = 0; j < lanes; j += Tr::L) {
    V x0 = Tr::ld(in + 2 * j);
    V a[R];
    for (int r = 1; r < R; ++r) {
      const std::int64_t at = 2 * (j + r * span);
      a[r] = Tr::fas(Tr::ld(table + at), Tr::dre(Tr::ld(in + at)),
                     Tr::mul(Tr::swap(Tr::ld(table + at)), Tr::dim(Tr::ld(in + at))));
    }
    V t[H + 1], d[H + 1];
    for (int p = 1; p <= H; ++p) {
      t[p] = Tr::add(a[p], a[R - p]);
      d[p] = Tr::sub(a[p], a[R - p]);
    }
    if constexpr (zeroFirst) {
      V X0 = R == 3 ? Tr::add(x0, t[1]) : Tr::add(Tr::add(t[1], t[2]), x0);
      Tr::st(dst + 2 * j, X0);
    }
    for (int k = 1; k <= H; ++k) {
      V b = zeroFirst ? x0 : Tr::ld(in + 2 * j);
      V e = Tr::mul(d[1], Tr::set1(s[k - 1]));
      for (int p = 1; p <= H; ++p) {
        int m = (k * p) % R;
        const bool neg = m > H;
        if (neg) m = R - m;
        b = Tr::fma(t[p], Tr::set1(c[m - 1]), b);
        if (p > 1) {
          e = neg ? Tr::fnma(d[p], Tr::set1(s[m - 1]), e) : Tr::fma(d[p], Tr::set1(s[m - 1]), e);
        }
      }
      V je = rotDir<Tr>(e, inverse);
      Tr::st(dst + 2 * (j + k * span), Tr::add(b, je));
      Tr::st(dst + 2 * (j + (R - k) * span), Tr::sub(b, je));
    }
    if constexpr (!zeroFirst) {
      V X0 = Tr::ld(in + 2 * j);
      for (int p = 1; p <= H; ++p) X0 = Tr::add(X0, t[p]);
      Tr::st(dst + 2 * j, X0);
    }
  }
}

}  // namespace

void size4Radix4Complex64(float* dst, const float* src, const float*, float*, bool inverse) {
  size4Radix4(dst, src, inverse);
}
void size8Radix2Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  radix2Codelet<VecF, 8, true>(dst, src, tw, inverse);
}
void size8Radix4Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  size8Radix4<VecF>(dst, src, tw, inverse);
}
void size8Radix8Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  size8Radix8<VecF, true>(dst, src, tw, inverse);
}
void size16Radix2Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  radix2Single<16>(dst, src, tw, inverse);
}
void size16Radix16Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  size16Radix16(dst, src, tw, inverse);
}
void size32Radix2Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  radix2Single<32>(dst, src, tw, inverse);
}
void size32Radix32Complex64(float* dst, const float* src, const float* tw, float* scratch,
                            bool inverse) {
  size32Radix32(dst, src, tw, scratch, inverse);
}
void size64Radix2Complex64(float* dst, const float* src, const float* tw, float*, bool inverse) {
  radix2Single<64>(dst, src, tw, inverse);
}
void size8Radix2Complex128(double* dst, const double* src, const double* tw, double*,
                           bool inverse) {
  radix2Codelet<VecD, 8, false>(dst, src, tw, inverse);
}
void size8Radix4Complex128(double* dst, const double* src, const double* tw, double*,
                           bool inverse) {
  size8Radix4<VecD>(dst, src, tw, inverse);
}
void size8Radix8Complex128(double* dst, const double* src, const double* tw, double*,
                           bool inverse) {
  size8Radix8<VecD, false>(dst, src, tw, inverse);
}

// Stage constants: cosines c1.. and sines s1.. of 2πk/R as the kernels store them.
void mixedRadixStage3Complex64(float* dst, const float* in, const float* table, std::int64_t span,
                               bool inverse) {
  const float c[] = {-0.5f}, s[] = {0.8660254f};
  mixedStage<VecF, 3>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage5Complex64(float* dst, const float* in, const float* table, std::int64_t span,
                               bool inverse) {
  const float c[] = {0.309017f, -0.809017f}, s[] = {0.95105654f, 0.58778524f};
  mixedStage<VecF, 5>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage7Complex64(float* dst, const float* in, const float* table, std::int64_t span,
                               bool inverse) {
  const float c[] = {0.6234898f, -0.22252093f, -0.90096885f};
  const float s[] = {0.7818315f, 0.9749279f, 0.43388373f};
  mixedStage<VecF, 7>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage11Complex64(float* dst, const float* in, const float* table, std::int64_t span,
                                bool inverse) {
  const float c[] = {0.84125352f, 0.41541502f, -0.14231484f, -0.65486073f, -0.95949298f};
  const float s[] = {0.54064083f, 0.90963197f, 0.98982143f, 0.75574958f, 0.28173256f};
  mixedStage<VecF, 11>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage3Complex128(double* dst, const double* in, const double* table,
                                std::int64_t span, bool inverse) {
  const double c[] = {-0.5}, s[] = {0.8660254037844386};
  mixedStage<VecD, 3>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage5Complex128(double* dst, const double* in, const double* table,
                                std::int64_t span, bool inverse) {
  const double c[] = {0.30901699437494745, -0.8090169943749475};
  const double s[] = {0.9510565162951535, 0.5877852522924732};
  mixedStage<VecD, 5>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage7Complex128(double* dst, const double* in, const double* table,
                                std::int64_t span, bool inverse) {
  const double c[] = {0.6234898018587336, -0.22252093395631434, -0.900968867902419};
  const double s[] = {0.7818314824680298, 0.9749279121818237, 0.43388373911755823};
  mixedStage<VecD, 7>(dst, in, table, span, inverse, c, s);
}
void mixedRadixStage11Complex128(double* dst, const double* in, const double* table,
                                 std::int64_t span, bool inverse) {
  const double c[] = {0.8412535328311812, 0.41541501300188644, -0.142314838273285,
                      -0.654860733945285, -0.9594929736144974};
  const double s[] = {0.5406408174555976, 0.9096319953545183, 0.9898214418809328,
                      0.7557495743542584, 0.2817325568414296};
  mixedStage<VecD, 11>(dst, in, table, span, inverse, c, s);
}

bool radix4Complex64(float* dst, const float* src, const float* tw, float* scratch,
                     const std::int32_t* groups, std::int64_t n, std::int64_t limit, bool inverse,
                     float scale) {
  return radix4Any<VecF>(dst, src, tw, scratch, groups, n, limit, inverse, scale);
}
OSTREL_RADIX4_ONE_WAY(radix4ForwardComplex64, VecF, false)
OSTREL_RADIX4_ONE_WAY(radix4InverseComplex64, VecF, true)

}  // namespace ostrel::fft::amd64::avx2
