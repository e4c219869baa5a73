#pragma once
// The staged codelets of 128 to 65536 points: radix-2 (128, 256, 512), radix-4 (256 to 65536),
// radix-4-then-2 (128 to 32768) and radix-8 (512), with the schemes' storage plans. Every member
// refuses, writing nothing, when dst, twiddle, scratch or src holds fewer than N elements; takes
// the N-entry forward twiddle table in both directions; writes natural order. A member whose kernel
// table is empty (it failed its build-time check) refuses too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "ostrel-fft/internal/kernels/dit.hpp"
#include "ostrel-fft/internal/kernels/staged.hpp"

namespace ostrel::fft::kernels {

// Radix 2, in place in one work buffer (scratch when dst and src are the same view by SameSlice,
// else dst); tw[0] is multiplied in every stage from span 4 on, except in the 256-point members,
// whose spans 4 to 16 skip the j = 0 products.
OSTREL_CODELET_PAIR(DIT128Radix2)
OSTREL_CODELET_PAIR(DIT256)
OSTREL_CODELET_PAIR(DIT512)
// Radix 4 through two alternating stage arrays; the last stage writes scratch when dst and src
// start at the same element, else dst. The inverse scales dst after the copy.
OSTREL_CODELET_PAIR(DIT256Radix4)
OSTREL_CODELET_PAIR(DIT1024Radix4)
OSTREL_CODELET_PAIR(DIT4096Radix4)
// 16384 points: single precision as above; double precision alternates between the work buffer
// (dst, or scratch when dst and src start alike) and the other of the two, so it always writes
// scratch. 65536 points alternate scratch and dst with no test. The inverse scale is folded into
// the last stage's terms.
OSTREL_CODELET_PAIR(DIT16384Radix4)
OSTREL_CODELET_PAIR(DIT65536Radix4)
// Radix-4-then-2. 128 points: src -> scratch -> dst -> scratch -> dst, no table. 512, 2048 and 8192
// points: stage arrays, the join into scratch when dst and src start alike, else dst. 32768 points:
// scratch and dst alternately, no test. The inverse scales the join's results (in the copy when the
// join wrote scratch).
OSTREL_CODELET_PAIR(DIT128Radix4Then2)
OSTREL_CODELET_PAIR(DIT512Radix4Then2)
OSTREL_CODELET_PAIR(DIT2048Radix4Then2)
OSTREL_CODELET_PAIR(DIT8192Radix4Then2)
OSTREL_CODELET_PAIR(DIT32768Radix4Then2)
// Radix 8, three stages through two stage arrays, the eighth roots read once per call from twiddle
// entries 64, 128 and 192; work buffer by the same-start test.
OSTREL_CODELET_PAIR(DIT512Radix8)

// The 32768-point SSE entries: hand the views and the current view of bitrevSize32768Radix4Then2 to
// the SSE codelets and return their answer; they test nothing (the callees refuse unless src holds
// exactly 32768 elements).
bool forwardDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch) noexcept;
bool inverseDIT32768Radix4Then2SSE3Complex64(std::span<Complex64> dst,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> twiddle,
                                             std::span<Complex64> scratch) noexcept;
bool forwardDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch) noexcept;
bool inverseDIT32768Radix4Then2SSE2Complex128(std::span<Complex128> dst,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> twiddle,
                                              std::span<Complex128> scratch) noexcept;

namespace detail {

// Radix 2 for N = 128, 256, 512. SkipFirstBelow: spans up to it leave the j = 0 product out.
template <std::size_t N, std::size_t SkipFirstUpTo, bool Inverse, class C>
bool ditRadix2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
               std::span<C> scratch, std::span<const std::int64_t> table) noexcept {
  if (!lengthsHold<N>(dst, src, twiddle, scratch, table)) return false;
  C* work = workBuffer(sameSlice<C>(std::span<const C>(dst), src), dst, scratch);
  for (std::size_t k = 0; k < N / 2; ++k) {
    const C a = src[static_cast<std::size_t>(table[2 * k])];
    const C b = src[static_cast<std::size_t>(table[2 * k + 1])];
    work[2 * k] = add(a, b);
    work[2 * k + 1] = sub(a, b);
  }
  for (std::size_t s = 4; s <= N; s *= 2) {
    if (s <= SkipFirstUpTo) {
      radix2StageInPlace<Inverse, false>(N, s, work, twiddle);
    } else {
      radix2StageInPlace<Inverse, true>(N, s, work, twiddle);
    }
  }
  copyBack(N, work, dst);
  if constexpr (Inverse) scaleDst(N, dst);
  return true;
}

// Radix 4 through two stage arrays (256 to 16384 points in single precision): stage 1 from src
// through the table, spans 4 .. N/16 alternating, the last stage into the work buffer. FoldScale:
// the inverse scale goes into the last stage's terms instead of a pass over dst.
template <std::size_t N, bool Inverse, bool FoldScale, class C>
bool ditRadix4Arrays(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                     std::span<C> scratch, std::span<const std::int64_t> table) noexcept {
  if (!lengthsHold<N>(dst, src, twiddle, scratch, table)) return false;
  C* const arrays = stageStorage<C>(2 * N);
  if (arrays == nullptr) return false;
  C* cur = arrays;
  C* next = arrays + N;
  radix4Front<Inverse>(N, N / 4, src, table, twiddle, true, cur, next);
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  if constexpr (Inverse && FoldScale) {
    radix4Pass<Inverse, true>(N, N / 4, cur, work, twiddle, inverseScale<N, C>);
    copyBack(N, work, dst);
  } else {
    radix4Pass<Inverse>(N, N / 4, cur, work, twiddle);
    copyBack(N, work, dst);
    if constexpr (Inverse) scaleDst(N, dst);
  }
  return true;
}

// Radix 4 alternating between two caller arrays: stage 1 into a, then b, a, ...; returns the array
// the last stage wrote (a after an odd number of middle stages, b after an even one). The inverse
// scale is folded into the last stage's terms.
template <std::size_t N, bool Inverse, class C>
C* radix4Alternating(std::span<const C> src, std::span<const C> twiddle,
                     std::span<const std::int64_t> table, C* a, C* b) noexcept {
  C* cur = a;
  C* next = b;
  const bool srcApart = apart(src.data(), a, N) && apart(src.data(), b, N);
  radix4Front<Inverse>(N, N / 4, src, table, twiddle, srcApart, cur, next);
  if constexpr (Inverse) {
    radix4Pass<Inverse, true>(N, N / 4, cur, next, twiddle, inverseScale<N, C>);
  } else {
    radix4Pass<Inverse>(N, N / 4, cur, next, twiddle);
  }
  return next;
}

// Radix-4-then-2 for N = 512, 2048, 8192: radix-4 stages through two stage arrays, the join into
// the work buffer (scratch when dst and src start alike), copy; the inverse scales as the join
// writes dst, or in the copy (scratch keeps the unscaled result).
template <std::size_t N, bool Inverse, class C>
bool ditRadix4Then2Arrays(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                          std::span<C> scratch, std::span<const std::int64_t> table) noexcept {
  if (!lengthsHold<N>(dst, src, twiddle, scratch, table)) return false;
  C* const arrays = stageStorage<C>(2 * N);
  if (arrays == nullptr) return false;
  C* cur = arrays;
  C* next = arrays + N;
  radix4Front<Inverse>(N, N / 2, src, table, twiddle, true, cur, next);
  C* work = workBuffer(sameStart(dst, src), dst, scratch);
  radix2Join<Inverse>(N, cur, work, twiddle, lastStageScale<N, Inverse>(work, dst));
  copyScaledToDst<N, Inverse>(work, dst);
  return true;
}

// The radix-8 butterfly on x[0 .. 8) (stage twiddles applied), roots w1, w2, w3 of the direction; y
// written to out[at + k·m].
template <bool Inverse, class C>
inline void radix8Out(const std::array<C, 8>& x, C w1, C w2, C w3, C* out, std::size_t at,
                      std::size_t m) noexcept {
  const C a0 = add(x[0], x[4]);
  const C a1 = sub(x[0], x[4]);
  const C a2 = add(x[2], x[6]);
  const C a3 = sub(x[2], x[6]);
  const C a4 = add(x[1], x[5]);
  const C a5 = sub(x[1], x[5]);
  const C a6 = add(x[3], x[7]);
  const C a7 = sub(x[3], x[7]);
  const C e0 = add(a0, a2);
  const C e2 = sub(a0, a2);
  const C e1 = add(a1, rotateQuarter<Inverse>(a3));
  const C e3 = sub(a1, rotateQuarter<Inverse>(a3));
  const C o0 = add(a4, a6);
  const C o2 = sub(a4, a6);
  const C o1 = add(a5, rotateQuarter<Inverse>(a7));
  const C o3 = sub(a5, rotateQuarter<Inverse>(a7));
  const C p1 = mul(w1, o1);
  const C p2 = mul(w2, o2);
  const C p3 = mul(w3, o3);
  out[at] = add(e0, o0);
  out[at + 4 * m] = sub(e0, o0);
  out[at + m] = add(e1, p1);
  out[at + 5 * m] = sub(e1, p1);
  out[at + 2 * m] = add(e2, p2);
  out[at + 6 * m] = sub(e2, p2);
  out[at + 3 * m] = add(e3, p3);
  out[at + 7 * m] = sub(e3, p3);
}

// 65536-point radix 4: stage 1 into scratch, then dst, scratch, ..., the last stage into dst; no
// test of storage sharing (stage 1 reads all of src before dst is written).
template <bool Inverse, class C>
bool dit65536Radix4(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                    std::span<C> scratch) noexcept {
  if (!lengthsHold<65536>(dst, src, twiddle, scratch, bitrevSize65536Radix4)) return false;
  radix4Alternating<65536, Inverse>(src, twiddle, bitrevSize65536Radix4, scratch.data(),
                                    dst.data());
  return true;
}

// 128-point radix-4-then-2 with no table and no arrays of its own: stage 1 gathers src[c + 32q] (c
// = 0 .. 31) into scratch at 64·(c mod 2) + 4·rev4(c div 2), then span 4 into dst, span 16 into
// scratch, the join into dst, scaled as it is written in the inverse.
template <bool Inverse, class C>
bool dit128Radix4Then2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                       std::span<C> scratch) noexcept {
  if (!lengthsHold<128>(dst, src, twiddle, scratch)) return false;
  C* const s = scratch.data();
  C* const d = dst.data();
  for (std::size_t c = 0; c < 32; ++c) {
    const std::size_t u = (c / 2) / 4;
    const std::size_t v = (c / 2) % 4;
    radix4Out<Inverse>(src[c], src[c + 32], src[c + 64], src[c + 96], s,
                       64 * (c % 2) + 16 * v + 4 * u, 1);
  }
  radix4Pass<Inverse>(128, 4, s, d, twiddle);
  radix4Pass<Inverse>(128, 16, d, s, twiddle);
  radix2Join<Inverse>(128, s, d, twiddle, lastStageScale<128, Inverse>(d, dst));
  return true;
}

// 32768-point radix-4-then-2: stage 1 into scratch, then dst, scratch, ..., the join from scratch
// into dst, scaled as it is written in the inverse; no test of storage sharing.
template <bool Inverse, class C>
bool dit32768Radix4Then2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                         std::span<C> scratch) noexcept {
  constexpr std::size_t n = 32768;
  if (!lengthsHold<n>(dst, src, twiddle, scratch, bitrevSize32768Radix4Then2)) return false;
  C* cur = scratch.data();
  C* next = dst.data();
  radix4Front<Inverse>(n, n / 2, src, bitrevSize32768Radix4Then2, twiddle,
                       apart(src.data(), cur, n) && apart(src.data(), next, n), cur, next);
  radix2Join<Inverse>(n, cur, next, twiddle, lastStageScale<n, Inverse>(next, dst));
  return true;
}

// 512-point radix 8: spans 1, 8 and 64 through two stage arrays, the last into the work buffer. j =
// 0 products with twiddle entry 0 are formed.
template <bool Inverse, class C>
bool dit512Radix8(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                  std::span<C> scratch) noexcept {
  constexpr std::size_t n = 512;
  if (!lengthsHold<n>(dst, src, twiddle, scratch, bitrevSize512Radix8)) return false;
  C* const stage1 = stageStorage<C>(2 * n);
  if (stage1 == nullptr) return false;
  C* const stage2 = stage1 + n;
  const C w1 = twiddleFor<Inverse>(twiddle[64]);
  const C w2 = twiddleFor<Inverse>(twiddle[128]);
  const C w3 = twiddleFor<Inverse>(twiddle[192]);
  std::array<C, 8> x;
  for (std::size_t b = 0; b < n; b += 8) {
    for (std::size_t k = 0; k < 8; ++k) {
      x[k] = src[static_cast<std::size_t>(bitrevSize512Radix8[b + k])];
    }
    radix8Out<Inverse>(x, w1, w2, w3, stage1, b, 1);
  }
  for (std::size_t b = 0; b < n; b += 64) {
    for (std::size_t j = 0; j < 8; ++j) {
      x[0] = stage1[b + j];
      for (std::size_t k = 1; k < 8; ++k) {
        x[k] = mul(twiddleFor<Inverse>(twiddle[8 * k * j]), stage1[b + j + 8 * k]);
      }
      radix8Out<Inverse>(x, w1, w2, w3, stage2, b + j, 8);
    }
  }
  C* const work = workBuffer(sameStart(dst, src), dst, scratch);
  for (std::size_t j = 0; j < 64; ++j) {
    x[0] = stage2[j];
    for (std::size_t k = 1; k < 8; ++k) {
      x[k] = mul(twiddleFor<Inverse>(twiddle[k * j]), stage2[j + 64 * k]);
    }
    radix8Out<Inverse>(x, w1, w2, w3, work, j, 64);
  }
  copyBack(n, work, dst);
  if constexpr (Inverse) scaleDst(n, dst);
  return true;
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
