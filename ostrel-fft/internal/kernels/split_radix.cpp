/*
 * Computes a power-of-two transform by splitting the input into its even-index half and two
 * odd-index quarters, transforming each into its own part of the output, then merging them four
 * outputs at a time. The Forward and Inverse entries fix direction and precision and go through
 * splitRadix, which checks lengths, picks the work buffer, and scales or copies the result. The
 * Recurse entries go straight to the recursion, without those checks, the scaling or the in-place
 * handling.
 */
#include "ostrel-fft/internal/kernels/split_radix.hpp"

#include <bit>

#include "ostrel-fft/internal/kernels/complex.hpp"

namespace ostrel::fft::kernels {

namespace {

// src from element off; empty when off is past the end (a span is never formed beyond it).
template <class C>
std::span<const C> from(std::span<const C> s, std::size_t off) {
  return off <= s.size() ? s.subspan(off) : std::span<const C>{};
}

// The input is never reordered: stride walks the original src, and each split multiplies stride
// and step by the same factor, so step * dst.size() stays constant and one table serves every
// level. dst must not overlap src, because later sub-transforms still read src after earlier ones
// have written dst.
template <bool Inverse, class C>
void recurse(std::span<C> dst, std::span<const C> src, std::size_t stride, std::size_t step,
             std::span<const C> twiddle) {
  const std::size_t n = dst.size();
  if (n == 1) {
    dst[0] = src[0];
    return;
  }
  if (n == 2) {
    const C x0 = src[0], x1 = src[stride];
    dst[0] = add(x0, x1);
    dst[1] = sub(x0, x1);
    return;
  }
  if (n == 4) {
    const C x0 = src[0], x1 = src[stride], x2 = src[2 * stride], x3 = src[3 * stride];
    const C a = add(x0, x2), b = sub(x0, x2), c = add(x1, x3), d = sub(x1, x3);
    dst[0] = add(a, c);
    dst[2] = sub(a, c);
    dst[1] = add(b, rotateQuarter<Inverse>(d));
    dst[3] = sub(b, rotateQuarter<Inverse>(d));
    return;
  }
  // Only a length that is not a power of two gets here, and its dst stays unwritten. A power of
  // two from 8 up splits into parts of at least 4 and 2, which end in the cases above.
  if (n < 8) {
    return;
  }
  const std::size_t h = n / 2;
  const std::size_t q = n / 4;
  // For n = 8, in units of stride, src 0, 2, 4, 6 go to dst[0..4), 1 and 5 to dst[4..6), 3 and 7
  // to dst[6..8).
  recurse<Inverse>(dst.first(h), src, 2 * stride, 2 * step, twiddle);
  recurse<Inverse>(dst.subspan(h, q), from(src, stride), 4 * stride, 4 * step, twiddle);
  recurse<Inverse>(dst.subspan(h + q, q), from(src, 3 * stride), 4 * stride, 4 * step, twiddle);
  // Each k reads its four slots before overwriting the same four, so the merge needs no extra
  // buffer. The largest twiddle index is 3 * step * (q - 1), which is 9 for n = 16 and step = 1.
  for (std::size_t k = 0; k < q; ++k) {
    C j = dst[h + k];
    C kk = dst[h + q + k];
    if (k != 0) {
      j = mul(twiddleFor<Inverse>(twiddle[step * k]), j);
      kk = mul(twiddleFor<Inverse>(twiddle[3 * step * k]), kk);
    }
    const C u = dst[k];
    const C v = dst[q + k];
    const C s = add(j, kk);
    // Advancing k by q turns the two twiddles a quarter turn in opposite directions, so outputs q
    // + k and h + q + k take the rotated difference instead of the sum.
    const C r = rotateQuarter<Inverse>(sub(j, kk));
    dst[k] = add(u, s);
    dst[h + k] = sub(u, s);
    dst[q + k] = add(v, r);
    dst[h + q + k] = sub(v, r);
  }
}

template <bool Inverse, class C>
bool splitRadix(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, std::span<C> scratch) {
  const std::size_t n = src.size();
  if (n == 0) {
    return true;
  }
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n || !std::has_single_bit(n)) {
    return false;
  }
  const bool inPlace = sameSlice<C>(dst, src);
  std::span<C> work = inPlace ? scratch.first(n) : dst.first(n);
  // A 64-entry table with n = 16 gives step 4.
  recurse<Inverse>(work, src.first(n), 1, twiddle.size() / n, twiddle);
  if constexpr (Inverse) {
    const Real<C> scale = Real<C>(1) / static_cast<Real<C>>(n);
    // For an in-place call this pass also carries the result from scratch to dst, so only the
    // forward direction needs a separate copy.
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = scaleParts(work[i], scale);
    }
  } else if (inPlace) {
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = work[i];
    }
  }
  return true;
}

}  // namespace

bool ForwardSplitRadixComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                std::span<const fftypes::Complex64> twiddle, std::span<fftypes::Complex64> scratch) {
  return splitRadix<false>(dst, src, twiddle, scratch);
}
bool InverseSplitRadixComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                std::span<const fftypes::Complex64> twiddle, std::span<fftypes::Complex64> scratch) {
  return splitRadix<true>(dst, src, twiddle, scratch);
}
bool ForwardSplitRadixComplex128(std::span<fftypes::Complex128> dst, std::span<const fftypes::Complex128> src,
                                 std::span<const fftypes::Complex128> twiddle,
                                 std::span<fftypes::Complex128> scratch) {
  return splitRadix<false>(dst, src, twiddle, scratch);
}
bool InverseSplitRadixComplex128(std::span<fftypes::Complex128> dst, std::span<const fftypes::Complex128> src,
                                 std::span<const fftypes::Complex128> twiddle,
                                 std::span<fftypes::Complex128> scratch) {
  return splitRadix<true>(dst, src, twiddle, scratch);
}

// The caller must supply a power-of-two dst, a src reaching index (dst.size() - 1) * stride, and a
// table covering the merge indices.
void splitRadixForwardRecurseComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const fftypes::Complex64> twiddle) {
  recurse<false>(dst, src, stride, step, twiddle);
}
void splitRadixInverseRecurseComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const fftypes::Complex64> twiddle) {
  recurse<true>(dst, src, stride, step, twiddle);
}
void splitRadixForwardRecurseComplex128(std::span<fftypes::Complex128> dst,
                                        std::span<const fftypes::Complex128> src, std::size_t stride,
                                        std::size_t step, std::span<const fftypes::Complex128> twiddle) {
  recurse<false>(dst, src, stride, step, twiddle);
}
void splitRadixInverseRecurseComplex128(std::span<fftypes::Complex128> dst,
                                        std::span<const fftypes::Complex128> src, std::size_t stride,
                                        std::size_t step, std::span<const fftypes::Complex128> twiddle) {
  recurse<true>(dst, src, stride, step, twiddle);
}

}  // namespace ostrel::fft::kernels
