#pragma once
// The 384-point codelets' 128-point sub-transform twiddle tables: the packed
// tables of the radix-4 AVX2 transform for 128 points (three rows each for the
// 16- and 64-point stages, the radix-2 stage's 64 entries, eight zeros),
// forward and inverse, in both precisions.

#include <array>
#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

// 132 entries each once the kernel tables are built; empty before.
extern std::span<const fftypes::Complex64> dit384Sub128FwdTwiddleC64;
extern std::span<const fftypes::Complex64> dit384Sub128InvTwiddleC64;
extern std::span<const fftypes::Complex128> dit384Sub128FwdTwiddleC128;
extern std::span<const fftypes::Complex128> dit384Sub128InvTwiddleC128;

// A zero-filled table of 132 entries filled by the radix-4 AVX2 preparation for
// 128 points.
std::array<fftypes::Complex64, 132>
newDIT384Sub128TwiddleC64(bool inverse) noexcept;
std::array<fftypes::Complex128, 132>
newDIT384Sub128TwiddleC128(bool inverse) noexcept;

// Builds the four tables in the order forward, inverse single precision, then
// double; part of the kernel tables' build. [load thread]
void initDIT384Sub128Twiddles() noexcept;

} // namespace ostrel::fft::kernels
