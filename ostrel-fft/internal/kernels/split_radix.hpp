#pragma once
// The recursive split-radix transform of any power of two, forward and inverse, natural order
// in and out; the inverse scales by 1/n. It reads twiddle[step*k] with step = len(twiddle)/n, so
// the plain table of any multiple of n serves (a length that is not a multiple gives a wrong
// result, unreported). Work buffer: scratch when dst and src are the same view, else dst. No
// allocation; recursion depth log2 n.

#include <cstddef>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

// n = len(src); n = 0: true, nothing written. False and nothing written unless dst, twiddle and
// scratch hold n and n is a power of two.
bool ForwardSplitRadixComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                std::span<const fftypes::Complex64> twiddle,
                                std::span<fftypes::Complex64> scratch);
bool InverseSplitRadixComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                std::span<const fftypes::Complex64> twiddle,
                                std::span<fftypes::Complex64> scratch);
bool ForwardSplitRadixComplex128(std::span<fftypes::Complex128> dst,
                                 std::span<const fftypes::Complex128> src,
                                 std::span<const fftypes::Complex128> twiddle,
                                 std::span<fftypes::Complex128> scratch);
bool InverseSplitRadixComplex128(std::span<fftypes::Complex128> dst,
                                 std::span<const fftypes::Complex128> src,
                                 std::span<const fftypes::Complex128> twiddle,
                                 std::span<fftypes::Complex128> scratch);

// The recursion: the unscaled transform of src[k*stride], k < len(dst), into dst.
void splitRadixForwardRecurseComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const fftypes::Complex64> twiddle);
void splitRadixInverseRecurseComplex64(std::span<fftypes::Complex64> dst, std::span<const fftypes::Complex64> src,
                                       std::size_t stride, std::size_t step,
                                       std::span<const fftypes::Complex64> twiddle);
void splitRadixForwardRecurseComplex128(std::span<fftypes::Complex128> dst,
                                        std::span<const fftypes::Complex128> src, std::size_t stride,
                                        std::size_t step, std::span<const fftypes::Complex128> twiddle);
void splitRadixInverseRecurseComplex128(std::span<fftypes::Complex128> dst,
                                        std::span<const fftypes::Complex128> src, std::size_t stride,
                                        std::size_t step, std::span<const fftypes::Complex128> twiddle);

}  // namespace ostrel::fft::kernels
