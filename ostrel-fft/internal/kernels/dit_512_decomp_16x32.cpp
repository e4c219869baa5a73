/*
 * Single-precision 512-point entry points (16 · 32 = 512) over one shared template, whose bool
 * argument picks the direction; its result is returned unchanged, so a refusal there reaches the
 * caller as false.
 */
#include "ostrel-fft/internal/kernels/two_factor.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT512Mixed16x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) noexcept {
  return detail::dit512Mixed16x32<false>(dst, src, twiddle, scratch);
}

bool inverseDIT512Mixed16x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                      std::span<const Complex64> twiddle,
                                      std::span<Complex64> scratch) noexcept {
  return detail::dit512Mixed16x32<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
