// 512-bit kernels: the any-size radix-2 and radix-8 transforms. Built with -mavx512f -mfma only:
// sign flips are integer xors, 128-bit pieces go in with insertf32x4.

// g++ 12 reports the deliberately undefined pass-through operand inside its own 512-bit
// intrinsics as possibly uninitialised; the warning is about the header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "ostrel-fft/internal/asm/amd64/avx512_abi.hpp"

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
  // Two 64-bit halves per value, so the hardware gather and scatter move whole values.
  static __m512i halves(const std::int64_t* idx) {
    return _mm512_set_epi64(2 * idx[3] + 1, 2 * idx[3], 2 * idx[2] + 1, 2 * idx[2],
                            2 * idx[1] + 1, 2 * idx[1], 2 * idx[0] + 1, 2 * idx[0]);
  }
  static V gat(const double* base, const std::int64_t* idx) {
    return _mm512_i64gather_pd(halves(idx), base, 8);
  }
  static void sct(double* base, const std::int64_t* idx, V v) {
    _mm512_i64scatter_pd(base, halves(idx), v, 8);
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
    for (std::int64_t t = 0; t < n / 2; t += 8) {
      std::int64_t iu[8], iv[8], iw[8];
      for (int l = 0; l < 8; ++l) {
        const std::int64_t b = ((t + l) / half) * size, j = (t + l) % half;
        iu[l] = b + j;
        iv[l] = b + j + half;
        iw[l] = j * step;
      }
      const bool wide = half >= 8;
      __m512 a = wide ? Tr::ld(work + 2 * iu[0]) : Tr::gat(work, iu);
      __m512 v = wide ? Tr::ld(work + 2 * iv[0]) : Tr::gat(work, iv);
      __m512 w = step == 1 ? Tr::ld(tw + 2 * iw[0]) : Tr::gat(tw, iw);
      __m512 p = inverse ? cmulc<Tr>(v, w) : cmul<Tr>(v, w);
      if (wide) {
        Tr::st(work + 2 * iu[0], Tr::add(a, p));
        Tr::st(work + 2 * iv[0], Tr::sub(a, p));
      } else {
        Tr::sct(work, iu, Tr::add(a, p));
        Tr::sct(work, iv, Tr::sub(a, p));
      }
    }
  }
  if (work != dst) copyOut<Tr>(dst, work, n);
  if (inverse) {
    const __m512 s = Tr::set1(1.0f / static_cast<float>(n));
    for (std::int64_t i = 0; i < n; i += 8) Tr::st(dst + 2 * i, Tr::mul(Tr::ld(dst + 2 * i), s));
  }
}

}  // namespace

namespace ostrel::fft::amd64::avx512 {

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

}  // namespace ostrel::fft::amd64::avx512
