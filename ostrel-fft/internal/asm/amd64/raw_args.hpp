#pragma once
// Baseline helpers of the span-level kernel entries: the length tests the kernels share and the
// views of complex arrays as interleaved reals that the raw instruction-set entries take.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

inline float* reals(std::span<fftypes::Complex64> a) { return &a.data()->re; }
inline const float* reals(std::span<const fftypes::Complex64> a) { return &a.data()->re; }
inline double* reals(std::span<fftypes::Complex128> a) { return &a.data()->re; }
inline const double* reals(std::span<const fftypes::Complex128> a) { return &a.data()->re; }

// A fixed-size codelet of N points: `src` exactly N, every other array at least N.
template <class C>
bool fixedLengthsOK(std::size_t n, std::span<C> dst, std::span<const C> src,
                    std::span<const C> twiddle, std::span<C> scratch) {
  return src.size() == n && dst.size() >= n && twiddle.size() >= n && scratch.size() >= n;
}

// An any-size radix-r kernel: n = len(src) ≥ minimum, `dst` and `scratch` ≥ n,
// `twiddle` ≥ n + r, `groups` ≥ n/r.
template <class C>
bool anySizeLengthsOK(std::size_t radix, std::size_t minimum, std::span<C> dst,
                      std::span<const C> src, std::span<const C> twiddle, std::span<C> scratch,
                      std::span<const std::int32_t> groups) {
  const std::size_t n = src.size();
  return n >= minimum && dst.size() >= n && scratch.size() >= n && twiddle.size() >= n + radix &&
         groups.size() >= n / radix;
}

// The span entry of an any-size kernel: the length tests, then the raw entry with the arrays as
// reals, the group indices, n and the kernel's own scalars.
template <class C, class Raw, class... Scalars>
bool anySizeKernel(std::size_t radix, std::size_t minimum, std::span<C> dst, std::span<const C> src,
                   std::span<const C> twiddle, std::span<C> scratch,
                   std::span<const std::int32_t> groups, Raw raw, Scalars... scalars) {
  if (!anySizeLengthsOK(radix, minimum, dst, src, twiddle, scratch, groups)) return false;
  raw(reals(dst), reals(src), reals(twiddle), reals(scratch), groups.data(),
      static_cast<std::int64_t>(src.size()), scalars...);
  return true;
}

}  // namespace ostrel::fft::amd64
