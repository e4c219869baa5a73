/*
 * Defines the 32-point permutation view and the single-precision forward and inverse entries,
 * which run dit32Radix2.
 */
#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"

namespace ostrel::fft::kernels {

// dit32Radix2 indexes this view directly instead of taking it as an argument, so it must be filled
// before the first transform runs.
constinit std::span<const std::int64_t> bitrev32Radix2;

bool forwardDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit32Radix2<false>(dst, src, twiddle, scratch);
}

bool inverseDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit32Radix2<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
