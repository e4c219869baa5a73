#pragma once
// The stage loops of the staged codelets (128 to 65536 points), written once for every size,
// direction and element type, and the per-thread storage of their stage arrays.
//
// Stage arrays: a stage reads only the array of the stage before it, so two arrays used alternately
// give the same bits as one array per stage. They live in per-thread storage made on a thread's
// first call and grown to the largest size it has needed, never on the stack (up to 256 KiB) and
// never taken from the heap again once warm.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

// Declares the forward and inverse codelets of a scheme in both element types.
#define OSTREL_CODELET_PAIR(scheme)                                                            \
  bool forward##scheme##Complex64(std::span<Complex64> dst, std::span<const Complex64> src,    \
                                  std::span<const Complex64> twiddle,                          \
                                  std::span<Complex64> scratch) noexcept;                      \
  bool inverse##scheme##Complex64(std::span<Complex64> dst, std::span<const Complex64> src,    \
                                  std::span<const Complex64> twiddle,                          \
                                  std::span<Complex64> scratch) noexcept;                      \
  bool forward##scheme##Complex128(std::span<Complex128> dst, std::span<const Complex128> src, \
                                   std::span<const Complex128> twiddle,                        \
                                   std::span<Complex128> scratch) noexcept;                    \
  bool inverse##scheme##Complex128(std::span<Complex128> dst, std::span<const Complex128> src, \
                                   std::span<const Complex128> twiddle,                        \
                                   std::span<Complex128> scratch) noexcept;

}  // namespace ostrel::fft::kernels

namespace ostrel::fft::kernels::detail {

// The calling thread's stage storage of at least `elements` elements, or nullptr when it cannot be
// made (the codelet then refuses, having written nothing). Contents are undefined. One area per
// element type and thread: no staged codelet calls another while it holds it.
template <class C>
C* stageStorage(std::size_t elements) noexcept;

// lengthsHold with the codelet's kernel table too: a table that failed its build-time check is
// left empty, and the codelet then refuses rather than index it.
template <std::size_t N, class C>
constexpr bool lengthsHold(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                           std::span<C> scratch, std::span<const std::int64_t> table) noexcept {
  return lengthsHold<N>(dst, src, twiddle, scratch) && table.size() >= N;
}

// The unscaled radix-4 butterfly on terms already multiplied by their twiddles: t0 = a0 + a2, t1 =
// a0 - a2, t2 = a1 + a3, t3 = a1 - a3; y0 = t0 + t2, y2 = t0
// - t2, y1 = t1 -+ i·t3, y3 = t1 +- i·t3 (forward, inverse).
template <bool Inverse, class C>
[[gnu::always_inline]] inline void radix4Out(C a0, C a1, C a2, C a3, C* out, std::size_t at,
                                             std::size_t m) noexcept {
  const std::array<C, 4> y = fourPoint<Inverse>(a0, a1, a2, a3);
#pragma GCC unroll 4
  for (std::size_t q = 0; q < 4; ++q) store(out + at + q * m, y[q]);
}

// First radix-4 stage, no twiddles: out[b + q] from src[table[b + q]], b = b0, b0 + 4, .. < b1
// (the whole of the first n elements by default).
template <bool Inverse, class C>
inline void radix4FirstStage(std::size_t n, std::span<const C> src,
                             std::span<const std::int64_t> table, C* out, std::size_t b0 = 0,
                             std::size_t b1 = 0) noexcept {
  if (b1 == 0) b1 = n;
  for (std::size_t b = b0; b < b1; b += 4) {
    radix4Out<Inverse>(src[static_cast<std::size_t>(table[b])],
                       src[static_cast<std::size_t>(table[b + 1])],
                       src[static_cast<std::size_t>(table[b + 2])],
                       src[static_cast<std::size_t>(table[b + 3])], out, b, 1);
  }
}

// The groups of 4m in [b0, b1) of a radix-4 stage of span m over n positions: butterfly j of a
// group takes in[b + j + q·m] and twiddle[q·j·n/(4m)] (conjugated in the inverse), products formed
// at j = 0 too. With ScaleTerms, both parts of a0 and of each product are multiplied by scale
// before the sums. in is only read.
template <bool Inverse, bool ScaleTerms, class C>
inline void radix4Groups(std::size_t n, std::size_t m, const C* in, C* out,
                         std::span<const C> twiddle, Real<C> scale, std::size_t b0,
                         std::size_t b1) noexcept {
  const std::size_t step = n / (4 * m);
  for (std::size_t b = b0; b < b1; b += 4 * m) {
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t at = b + j;
      C a0 = in[at];
      C a1 = mul(in[at + m], twiddleFor<Inverse>(twiddle[j * step]));
      C a2 = mul(in[at + 2 * m], twiddleFor<Inverse>(twiddle[2 * j * step]));
      C a3 = mul(in[at + 3 * m], twiddleFor<Inverse>(twiddle[3 * j * step]));
      if constexpr (ScaleTerms) {
        a0 = scaleParts(a0, scale);
        a1 = scaleParts(a1, scale);
        a2 = scaleParts(a2, scale);
        a3 = scaleParts(a3, scale);
      }
      radix4Out<Inverse>(a0, a1, a2, a3, out, at, m);
    }
  }
}

// A whole radix-4 stage of span m over n positions; out is written whole. When scale is not 1 (an
// inverse last stage), the terms are scaled before the sums.
template <bool Inverse, bool ScaleTerms = false, class C>
inline void radix4Pass(std::size_t n, std::size_t m, const C* in, C* out,
                       std::span<const C> twiddle, Real<C> scale = Real<C>(1)) noexcept {
  radix4Groups<Inverse, ScaleTerms>(n, m, in, out, twiddle, scale, 0, n);
}

// Elements per chunk of the depth-first stages: two chunks (a stage's input and output) fit L2
// with room for the twiddles.
template <class C>
inline constexpr std::size_t radix4Chunk = 131072 / sizeof(C);

// The first stage (from src through the table, into cur) and the radix-4 stages of spans 4, 16, ..
// below `below`, alternating between cur and next; on return cur is the array the last stage
// wrote and next the other. The stages whose groups fit a chunk run chunk by chunk, each chunk
// through all of them while it is in cache, the rest over the whole array; every value sees the
// same operations in the same order and each array ends with the same contents. The first stage
// joins the chunks only when srcApart (src shares no element with cur or next); otherwise it reads
// all of src before anything else is written.
template <bool Inverse, class C>
inline void radix4Front(std::size_t n, std::size_t below, std::span<const C> src,
                        std::span<const std::int64_t> table, std::span<const C> twiddle,
                        bool srcApart, C*& cur, C*& next) noexcept {
  const std::size_t chunk = std::min(n, radix4Chunk<C>);
  if (!srcApart) radix4FirstStage<Inverse>(n, src, table, cur);
  std::size_t m = 4;
  bool swapped = false;
  for (std::size_t c = 0; c < n; c += chunk) {
    if (srcApart) radix4FirstStage<Inverse>(n, src, table, cur, c, c + chunk);
    const C* in = cur;
    C* out = next;
    swapped = false;
    for (m = 4; m < below && 4 * m <= chunk; m *= 4) {
      radix4Groups<Inverse, false>(n, m, in, out, twiddle, Real<C>(1), c, c + chunk);
      in = out;
      out = out == next ? cur : next;
      swapped = !swapped;
    }
  }
  if (swapped) std::swap(cur, next);
  for (; m < below; m *= 4) {
    radix4Pass<Inverse>(n, m, cur, next, twiddle);
    std::swap(cur, next);
  }
}

// True when the n elements at p share none with the n elements at q.
template <class C>
inline bool apart(const C* p, const C* q, std::size_t n) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const auto b = reinterpret_cast<std::uintptr_t>(q);
  return a + n * sizeof(C) <= b || b + n * sizeof(C) <= a;
}

// An in-place radix-2 stage of span s over n positions: (work[b + j], work[b + j + s/2]) with
// twiddle[j·n/s] (conjugated in the inverse). The j = 0 product is formed only when MultiplyFirst
// is set.
template <bool Inverse, bool MultiplyFirst, class C>
inline void radix2StageInPlace(std::size_t n, std::size_t s, C* work,
                               std::span<const C> twiddle) noexcept {
  const std::size_t h = s / 2;
  const std::size_t stride = n / s;
  for (std::size_t b = 0; b < n; b += s) {
    for (std::size_t j = 0; j < h; ++j) {
      const C a = work[b + j];
      C t = work[b + j + h];
      if (MultiplyFirst || j != 0) t = mul(twiddleFor<Inverse>(twiddle[j * stride]), t);
      store(work + b + j, add(a, t));
      store(work + b + j + h, sub(a, t));
    }
  }
}

// The radix-2 stage that joins two halves of n/2: out[j] = in[j] + w·in[j + n/2], out[j + n/2] =
// in[j] - w·in[j + n/2], w = twiddle[j] (conjugated in the inverse). An outScale other than 1
// multiplies both parts of each result as it is stored (the inverse's scale pass folded in).
template <bool Inverse, class C>
inline void radix2Join(std::size_t n, const C* in, C* out, std::span<const C> twiddle,
                       Real<C> outScale = Real<C>(1)) noexcept {
  const std::size_t h = n / 2;
  for (std::size_t j = 0; j < h; ++j) {
    const C a = in[j];
    const C t = mul(twiddleFor<Inverse>(twiddle[j]), in[j + h]);
    const C y0 = add(a, t);
    const C y1 = sub(a, t);
    store(out + j, outScale == Real<C>(1) ? y0 : scaleParts(y0, outScale));
    store(out + j + h, outScale == Real<C>(1) ? y1 : scaleParts(y1, outScale));
  }
}

// Copies n elements from work to dst unless work is dst.
template <class C>
inline void copyBack(std::size_t n, const C* work, std::span<C> dst) noexcept {
  if (work == dst.data()) return;
  for (std::size_t i = 0; i < n; ++i) dst[i] = work[i];
}

// Both parts of dst[0 .. n) times 1/n.
template <class C>
inline void scaleDst(std::size_t n, std::span<C> dst) noexcept {
  const Real<C> s = Real<C>(1) / static_cast<Real<C>>(n);
  for (std::size_t i = 0; i < n; ++i) dst[i] = scaleParts(dst[i], s);
}

}  // namespace ostrel::fft::kernels::detail
