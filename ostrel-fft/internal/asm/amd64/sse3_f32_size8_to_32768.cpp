// SSE3 single-precision codelets, 8 to 32768 points. Products round both partial products and join
// them with one add-subtract (no fused operations), so every value equals a scalar computation of
// the same steps. One complex value sits in the low half of a register unless a routine says
// otherwise.
//
// The radix-4 members on the staged road, of 16 points and of 256 points and more, have a unit of
// their own (sse3_f32_radix4_staged.cpp), so that neither holds up the build.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ostrel-fft/internal/asm/amd64/sse3_abi.hpp"

namespace ostrel::fft::amd64::sse3 {

#include "ostrel-fft/internal/asm/amd64/sse3_lanes.inc"

namespace {

inline float* workBuffer(float* dst, const float* src, float* scratch) {
  return dst == src ? scratch : dst;
}

// Butterflies that skip their product: the first column (twiddle[0] = 1) and the middle one of a
// radix-2 stage (twiddle[N/4] = −i, replaced by the exact rotation).
constexpr unsigned kPlainFirst = 1;
constexpr unsigned kRotateMiddle = 2;

template <bool Inv, Conj K>
void radix2Stage(float* w, const float* tw, Index n, Index m, unsigned rule) {
  const Index stride = n / (2 * m);
  for (Index b = 0; b < n; b += 2 * m) {
    for (Index j = 0; j < m; ++j) {
      __m128 a = load1(w, b + j);
      __m128 c = load1(w, b + j + m);
      const bool plain = (rule & kPlainFirst) != 0 && j == 0;
      if ((rule & kRotateMiddle) != 0 && 2 * j == m) {
        c = rot<Inv>(c);
      } else if (!plain) {
        c = mulTw<Inv, K>(c, load1(tw, j * stride));
      }
      store1(w, b + j, _mm_add_ps(a, c));
      store1(w, b + j + m, _mm_sub_ps(a, c));
    }
  }
}

// The radix-2 stages of spans 1 and 2 on the permuted input, four values at a time, as they are
// loaded through the table.
template <bool Inv>
void fusedFirst(float* w, const float* src, const std::int64_t* perm, Index n) {
  for (Index g = 0; g < n; g += 4) {
    __m128 u0 = load1(src, perm[g]), u1 = load1(src, perm[g + 1]);
    __m128 u2 = load1(src, perm[g + 2]), u3 = load1(src, perm[g + 3]);
    __m128 s = _mm_add_ps(u0, u1), d = _mm_sub_ps(u0, u1);
    __m128 t = _mm_add_ps(u2, u3), e = rot<Inv>(_mm_sub_ps(u2, u3));
    store1(w, g, _mm_add_ps(s, t));
    store1(w, g + 1, _mm_add_ps(d, e));
    store1(w, g + 2, _mm_sub_ps(s, t));
    store1(w, g + 3, _mm_sub_ps(d, e));
  }
}

void gather(float* w, const float* src, const std::int64_t* perm, Index n) {
  for (Index i = 0; i < n; ++i) store1(w, i, load1(src, perm[i]));
}

// Inverse factor pass (two values per register; n is even), then the copy out of scratch.
template <bool Inv>
void finish(float* dst, float* w, Index n, float scale) {
  if constexpr (Inv) {
    const __m128 s = _mm_set1_ps(scale);
    for (Index i = 0; i < 2 * n; i += 4) _mm_storeu_ps(w + i, _mm_mul_ps(_mm_loadu_ps(w + i), s));
  }
  if (w != dst) {
    for (Index i = 0; i < 2 * n; i += 4) _mm_storeu_ps(dst + i, _mm_loadu_ps(w + i));
  }
}

// Fixed bit-reversed load orders of the members that read no table.
constexpr std::int64_t kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::int64_t kRev16[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// A fixed radix-2 member: fused spans 1 and 2 on the permuted loads, then its stages with the
// products each one skips.
struct Stage {
  Index span;
  unsigned rule;
};

template <bool Inv, Index N, std::size_t S>
void fixedMember(float* dst, const float* src, const float* tw, float* scratch,
                 const std::int64_t* perm, const Stage (&stages)[S], float scale) {
  float* w = workBuffer(dst, src, scratch);
  fusedFirst<Inv>(w, src, perm, N);
  for (const Stage& st : stages) radix2Stage<Inv, Conj::Xor>(w, tw, N, st.span, st.rule);
  finish<Inv>(dst, w, N, scale);
}

template <Index N, std::size_t S>
void fixedMember(float* dst, const float* src, const float* tw, float* scratch,
                 const std::int64_t* perm, const Stage (&stages)[S], bool inverse, float scale) {
  byDirection(inverse, [&](auto inv) {
    fixedMember<decltype(inv)::value, N>(dst, src, tw, scratch, perm, stages, scale);
  });
}

constexpr unsigned kPR = kPlainFirst | kRotateMiddle;

// 8 points, natural-order loads, two complex values per register: the 4-point transforms of the
// even and the odd inputs side by side, then one product per output pair.
template <bool Inv>
void size8Radix8(float* dst, const float* src, const float* tw, float* scratch, float scale) {
  float* w = workBuffer(dst, src, scratch);
  __m128 x01 = _mm_loadu_ps(src), x23 = _mm_loadu_ps(src + 4);
  __m128 x45 = _mm_loadu_ps(src + 8), x67 = _mm_loadu_ps(src + 12);
  __m128 a01 = _mm_add_ps(x01, x45), a23 = _mm_add_ps(x23, x67);
  __m128 b01 = _mm_sub_ps(x01, x45), rb23 = rot<Inv>(_mm_sub_ps(x23, x67));
  __m128 e0o0 = _mm_add_ps(a01, a23), e2o2 = _mm_sub_ps(a01, a23);
  __m128 e1o1 = _mm_add_ps(b01, rb23), e3o3 = _mm_sub_ps(b01, rb23);
  __m128 e01 = _mm_movelh_ps(e0o0, e1o1), o01 = _mm_movehl_ps(e1o1, e0o0);
  __m128 e23 = _mm_movelh_ps(e2o2, e3o3), o23 = _mm_movehl_ps(e3o3, e2o2);
  __m128 c01 = mulTw<Inv, Conj::Xor>(o01, _mm_loadu_ps(tw));
  __m128 c23 = mulTw<Inv, Conj::Xor>(o23, _mm_loadu_ps(tw + 4));
  __m128 y[4] = {_mm_add_ps(e01, c01), _mm_add_ps(e23, c23), _mm_sub_ps(e01, c01),
                 _mm_sub_ps(e23, c23)};
  for (int k = 0; k < 4; ++k) {
    if constexpr (Inv) y[k] = _mm_mul_ps(y[k], _mm_set1_ps(scale));
    _mm_storeu_ps(w + 4 * k, y[k]);
  }
  finish<false>(dst, w, 8, scale);
}

// 16 points as 4 × 4: 4-point transforms down the columns, the products of exponent c·q (9 taken
// as −twiddle[1]), 4-point transforms along the rows, stored straight to dst.
// The values are read from src itself (every one is in a register before the first store to
// dst); in place, scratch still receives the input, as this member's callers are told.
template <bool Inv>
void size16Radix16(float* dst, const float* src, const float* tw, float* scratch, float scale) {
  if (dst == src) {
    for (Index i = 0; i < 32; i += 4) _mm_storeu_ps(scratch + i, _mm_loadu_ps(src + i));
  }
  __m128 y[4][4];  // y[c][q]
#pragma GCC unroll 4
  for (Index q = 0; q < 4; ++q) {
    __m128 x0 = load1(src, q), x1 = load1(src, 4 + q), x2 = load1(src, 8 + q);
    __m128 x3 = load1(src, 12 + q);
    dft4<Lanes, Inv>(x0, x1, x2, x3);
    y[0][q] = x0;
    y[1][q] = x1;
    y[2][q] = x2;
    y[3][q] = x3;
  }
  const __m128 negAll = _mm_set1_ps(-0.0f);
#pragma GCC unroll 3
  for (Index c = 1; c < 4; ++c) {
#pragma GCC unroll 4
    for (Index q = 0; q < 4; ++q) {
      const Index e = c * q;
      __m128 wv = e < 8 ? load1(tw, e) : _mm_xor_ps(load1(tw, e - 8), negAll);
      y[c][q] = mulTw<Inv, Conj::Xor>(y[c][q], wv);
    }
  }
#pragma GCC unroll 4
  for (Index c = 0; c < 4; ++c) {
    dft4<Lanes, Inv>(y[c][0], y[c][1], y[c][2], y[c][3]);
#pragma GCC unroll 4
    for (Index d = 0; d < 4; ++d) {
      __m128 v = y[c][d];
      if constexpr (Inv) v = _mm_mul_ps(v, _mm_set1_ps(scale));
      store1(dst, c + 4 * d, v);
    }
  }
}

// The looping members: gather, a plain first stage, every later butterfly multiplied.
template <bool Inv>
void stagedRadix2(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, Index n, float scale) {
  float* w = workBuffer(dst, src, scratch);
  gather(w, src, perm, n);
  for (Index m = 1; m < n; m *= 2) radix2Stage<Inv, Conj::Xor>(w, tw, n, m, m == 1 ? kPlainFirst : 0);
  finish<Inv>(dst, w, n, scale);
}

}  // namespace

void Size8Radix2(float* dst, const float* src, const float* tw, float* scratch,
                 const std::int64_t*, bool inverse, float scale) {
  static constexpr Stage st[] = {{4, kPlainFirst}};
  fixedMember<8>(dst, src, tw, scratch, kRev8, st, inverse, scale);
}

void Size8Radix8(float* dst, const float* src, const float* tw, float* scratch,
                 const std::int64_t*, bool inverse, float scale) {
  byDirection(inverse, [&](auto inv) {
    size8Radix8<decltype(inv)::value>(dst, src, tw, scratch, scale);
  });
}

void Size16Radix16(float* dst, const float* src, const float* tw, float* scratch,
                   const std::int64_t*, bool inverse, float scale) {
  byDirection(inverse, [&](auto inv) {
    size16Radix16<decltype(inv)::value>(dst, src, tw, scratch, scale);
  });
}

void Size16Radix2(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t*, bool inverse, float scale) {
  static constexpr Stage st[] = {{4, kPR}, {8, kPR}};
  fixedMember<16>(dst, src, tw, scratch, kRev16, st, inverse, scale);
}

void Size32Radix2(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale) {
  static constexpr Stage st[] = {{4, kPR}, {8, kPR}, {16, kPR}};
  fixedMember<32>(dst, src, tw, scratch, perm, st, inverse, scale);
}

void Size32Radix4Then2(float* dst, const float* src, const float* tw, float* scratch,
                       const std::int64_t* perm, bool inverse, float scale) {
  radix4Fixed<32>(dst, src, tw, scratch, perm, true, inverse, scale);
}

void Size64Radix2(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale) {
  static constexpr Stage st[] = {{4, 0}, {8, 0}, {16, 0}, {32, 0}};
  fixedMember<64>(dst, src, tw, scratch, perm, st, inverse, scale);
}

void Size64Radix4(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, bool inverse, float scale) {
  radix4Fixed<64>(dst, src, tw, scratch, perm, false, inverse, scale);
}

void Size128Radix2(float* dst, const float* src, const float* tw, float* scratch,
                   const std::int64_t* perm, bool inverse, float scale) {
  static constexpr Stage st[] = {{4, 0}, {8, 0}, {16, 0}, {32, 0}, {64, 0}};
  fixedMember<128>(dst, src, tw, scratch, perm, st, inverse, scale);
}

void Size128Radix4Then2(float* dst, const float* src, const float* tw, float* scratch,
                        const std::int64_t* perm, bool inverse, float scale) {
  radix4Fixed<128>(dst, src, tw, scratch, perm, false, inverse, scale);
}

void StagedRadix2(float* dst, const float* src, const float* tw, float* scratch,
                  const std::int64_t* perm, std::int64_t n, bool inverse, float scale) {
  byDirection(inverse, [&](auto inv) {
    stagedRadix2<decltype(inv)::value>(dst, src, tw, scratch, perm, n, scale);
  });
}

}  // namespace ostrel::fft::amd64::sse3
