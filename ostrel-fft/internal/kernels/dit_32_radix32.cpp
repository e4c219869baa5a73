/*
 * Single-precision forward and inverse 32-point entries over dit32Radix32, which forms 32 products
 * for each output, 1024 in all, and uses no permutation table.
 */
#include "ostrel-fft/internal/kernels/dit_32_radix32.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept {
  // For k = 5 and j = 7 the index 35 wraps to twiddle[3].
  return detail::dit32Radix32<false>(dst, src, twiddle, scratch);
}

bool inverseDIT32Radix32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept {
  return detail::dit32Radix32<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
