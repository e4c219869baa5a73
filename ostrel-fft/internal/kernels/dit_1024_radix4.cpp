/*
 * Gives the 1024-point single-precision transform its two named entries, forward and inverse, both
 * running ditRadix4Arrays on one shared permutation table and returning its bool unaltered.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT1024Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) noexcept {
  // 1024 is 4 to the fifth power, so radix-4 stages alone can cover the size with no radix-2 step.
  return detail::ditRadix4Arrays<1024, false, false>(dst, src, twiddle, scratch,
                                                     bitrevSize1024Radix4);
}

bool inverseDIT1024Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Arrays<1024, true, false>(dst, src, twiddle, scratch,
                                                    bitrevSize1024Radix4);
}

}  // namespace ostrel::fft::kernels
