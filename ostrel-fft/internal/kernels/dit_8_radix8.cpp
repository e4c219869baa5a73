/*
 * Gives the radix-8 names their single-precision entry points by running dit8Halves, the template
 * of the radix-4 codelets. The inverse scales dst only after the copy, so an in-place call leaves
 * the unscaled result in scratch.
 */
#include "ostrel-fft/internal/kernels/dit_8_radix8.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept {
  return detail::dit8Halves<false>(dst, src, twiddle, scratch);
}

bool inverseDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept {
  return detail::dit8Halves<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
