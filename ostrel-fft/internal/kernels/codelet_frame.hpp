#pragma once
// What the portable codelets share: the length test, the choice of the work buffer, the final
// copy and scale passes, the 4-point butterfly and the stage networks written once for every
// size. Each codelet file instantiates these for its size, direction and element type.

#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <utility>

#include "ostrel-fft/internal/kernels/complex.hpp"

namespace ostrel::fft::kernels::detail {

// A codelet refuses unless every view holds at least N elements.
template <std::size_t N, class C>
constexpr bool lengthsHold(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                           std::span<C> scratch) noexcept {
  return dst.size() >= N && src.size() >= N && twiddle.size() >= N && scratch.size() >= N;
}

// The same-start test: dst is src when both views begin at the same element, whatever their
// lengths.
template <class C>
constexpr bool sameStart(std::span<C> dst, std::span<const C> src) noexcept {
  return dst.data() == src.data();
}

// The work buffer of a codelet that computes through memory: scratch when dst is src, else dst.
template <class C>
constexpr C* workBuffer(bool dstIsSrc, std::span<C> dst, std::span<C> scratch) noexcept {
  return dstIsSrc ? scratch.data() : dst.data();
}

// Copies the result to dst unless it was computed there.
template <std::size_t N, class C>
inline void copyToDst(const C* work, std::span<C> dst) noexcept {
  if (work == dst.data()) return;
  for (std::size_t i = 0; i < N; ++i) dst[i] = work[i];
}

// The inverse's 1/N in the element's precision; exact, N being a power of two.
template <std::size_t N, class C>
inline constexpr Real<C> inverseScale = Real<C>(1) / Real<C>(N);

// What a last stage multiplies its outputs by: the inverse's 1/N when it writes dst itself, else 1
// (the scale then goes into the copy, so an in-place call leaves the unscaled result in scratch).
template <std::size_t N, bool Inverse, class C>
constexpr Real<C> lastStageScale(const C* work, std::span<C> dst) noexcept {
  return Inverse && work == dst.data() ? inverseScale<N, C> : Real<C>(1);
}

// Copies work to dst unless it is dst, both parts times 1/N in the inverse; work keeps its values.
// One pass instead of a copy and a scale pass over dst, with the same bits in dst.
template <std::size_t N, bool Inverse, class C>
inline void copyScaledToDst(const C* work, std::span<C> dst) noexcept {
  if (work == dst.data()) return;
  for (std::size_t i = 0; i < N; ++i) {
    store(dst.data() + i, Inverse ? scaleParts(work[i], inverseScale<N, C>) : work[i]);
  }
}

// Multiplies both parts of p[0 .. N) by 1/N.
template <std::size_t N, class C>
inline void scalePass(C* p) noexcept {
  for (std::size_t i = 0; i < N; ++i) p[i] = scaleParts(p[i], inverseScale<N, C>);
}

// The unscaled 4-point butterfly with the exact quarter rotation: y1 = t1 + rot(t3) and
// y3 = t1 - rot(t3), rot being -i forward and +i inverse.
template <bool Inverse, class C>
[[gnu::always_inline]] constexpr std::array<C, 4> fourPoint(C a0, C a1, C a2, C a3) noexcept {
  const C t0 = add(a0, a2);
  const C t1 = sub(a0, a2);
  const C t2 = add(a1, a3);
  const C t3 = sub(a1, a3);
  const C r = rotateQuarter<Inverse>(t3);
  return {add(t0, t2), add(t1, r), sub(t0, t2), sub(t1, r)};
}

// fourPoint as a value that stages take as their butterfly.
template <bool Inverse>
struct FourPoint {
  template <class C>
  constexpr std::array<C, 4> operator()(C a0, C a1, C a2, C a3) const noexcept {
    return fourPoint<Inverse>(a0, a1, a2, a3);
  }
};

// Twiddles 1 .. N/2-1 of the N-entry table, read once and conjugated for the inverse; entry 0
// is never read. Rotating by k multiplies by the table entry (a full complex product).
template <std::size_t N, bool Inverse, class C>
struct TableTwiddles {
  std::array<C, N / 2> w;

  explicit TableTwiddles(std::span<const C> twiddle) noexcept {
    w[0] = C{};
    for (std::size_t k = 1; k < N / 2; ++k) w[k] = twiddleFor<Inverse>(twiddle[k]);
  }

  template <std::size_t K>
  C rotate(C b) const noexcept {
    return mul(w[K], b);
  }
};

// One butterfly of the radix-2 network: index I of N/2 in the stage of half-width H. The
// product with w_0 is skipped.
template <std::size_t N, std::size_t H, std::size_t I, class C, class Rot>
inline void radix2Butterfly(std::array<C, N>& v, const Rot& rot) noexcept {
  constexpr std::size_t j = I % H;
  constexpr std::size_t p = (I / H) * 2 * H;
  constexpr std::size_t k = j * (N / (2 * H));
  const C a = v[p + j];
  C t = v[p + j + H];
  if constexpr (k != 0) t = rot.template rotate<k>(t);
  v[p + j] = add(a, t);
  v[p + j + H] = sub(a, t);
}

template <std::size_t N, std::size_t H, class C, class Rot, std::size_t... I>
inline void radix2Stage(std::array<C, N>& v, const Rot& rot, std::index_sequence<I...>) noexcept {
  (radix2Butterfly<N, H, I>(v, rot), ...);
}

template <std::size_t N, class C, class Rot, std::size_t... S>
inline void radix2Stages(std::array<C, N>& v, const Rot& rot, std::index_sequence<S...>) noexcept {
  (radix2Stage<N, (std::size_t{1} << S)>(v, rot, std::make_index_sequence<N / 2>{}), ...);
}

// The radix-2 decimation-in-time network, unrolled at compile time, on N values in bit-reversed
// order held in locals; natural order out. Stage h combines pairs (p + j, p + j + h) with
// t = w_(j·N/2h)·b.
template <std::size_t N, class C, class Rot>
inline void radix2Network(std::array<C, N>& v, const Rot& rot) noexcept {
  radix2Stages(v, rot, std::make_index_sequence<std::bit_width(N) - 1>{});
}

// One radix-4 decimation-in-time stage of an N-point transform through memory: blocks of 4Q
// elements; butterfly j of a block takes in[b + j + mQ] (m = 0 .. 3), legs m = 1 .. 3 times
// w_(m·j·N/4Q), and writes out[b + j + mQ]. The product with w_0 is carried out when
// MultiplyFirst is set and skipped otherwise. in may be out: a butterfly reads its four values
// before it writes them back. butterfly is the 4-point butterfly of the direction. An outScale
// other than 1 multiplies both parts of every result as it is stored.
template <std::size_t N, std::size_t Q, bool Inverse, bool MultiplyFirst, class C, class Butterfly>
inline void radix4Stage(const C* in, C* out, std::span<const C> twiddle, Butterfly butterfly,
                        Real<C> outScale = Real<C>(1)) noexcept {
  constexpr std::size_t step = N / (4 * Q);
  for (std::size_t b = 0; b < N; b += 4 * Q) {
    for (std::size_t j = 0; j < Q; ++j) {
      const C a0 = in[b + j];
      C a1 = in[b + j + Q];
      C a2 = in[b + j + 2 * Q];
      C a3 = in[b + j + 3 * Q];
      if (MultiplyFirst || j != 0) {
        a1 = mul(twiddleFor<Inverse>(twiddle[j * step]), a1);
        a2 = mul(twiddleFor<Inverse>(twiddle[2 * j * step]), a2);
        a3 = mul(twiddleFor<Inverse>(twiddle[3 * j * step]), a3);
      }
      const std::array<C, 4> y = butterfly(a0, a1, a2, a3);
#pragma GCC unroll 4
      for (std::size_t m = 0; m < 4; ++m) {
        store(out + b + j + m * Q, outScale == Real<C>(1) ? y[m] : scaleParts(y[m], outScale));
      }
    }
  }
}

// A radix-2 codelet whose values stay in locals: gathers src[index(i)] (bit-reversed order) and
// the twiddles before any store, runs the network, stores into the work buffer and copies to
// dst. dst is src by the SameSlice test when SameSliceTest is set, else by the same-start test.
// The inverse multiplies by 1/N in a pass over the work buffer before the copy when ScaleWork
// is set, else in a pass over dst after it.
template <std::size_t N, bool Inverse, bool SameSliceTest, bool ScaleWork, class C, class Index>
inline bool radix2Codelet(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                          std::span<C> scratch, Index index) noexcept {
  if (!lengthsHold<N>(dst, src, twiddle, scratch)) return false;
  std::array<C, N> v;
  for (std::size_t i = 0; i < N; ++i) v[i] = src[static_cast<std::size_t>(index(i))];
  const TableTwiddles<N, Inverse, C> w(twiddle);
  radix2Network(v, w);
  const bool dstIsSrc =
      SameSliceTest ? sameSlice<C>(std::span<const C>(dst), src) : sameStart(dst, src);
  C* work = workBuffer(dstIsSrc, dst, scratch);
  for (std::size_t i = 0; i < N; ++i) work[i] = v[i];
  if constexpr (Inverse && ScaleWork) scalePass<N>(work);
  copyToDst<N>(work, dst);
  if constexpr (Inverse && !ScaleWork) scalePass<N>(dst.data());
  return true;
}

}  // namespace ostrel::fft::kernels::detail
