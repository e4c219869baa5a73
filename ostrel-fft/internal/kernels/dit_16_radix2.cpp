/*
 * Single-precision forward and inverse 16-point entries over the shared dit16Radix2 template,
 * which returns false before writing anything when its length check fails.
 */
#include "ostrel-fft/internal/kernels/dit_16_radix2.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  // The pass of half-width 4 steps its twiddle index by 8 / 4 = 2, so j = 3 reads w.w[6].
  return detail::dit16Radix2<false>(dst, src, twiddle, scratch);
}

bool inverseDIT16Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit16Radix2<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
