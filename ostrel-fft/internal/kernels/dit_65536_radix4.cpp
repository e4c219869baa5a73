/*
 * Single-precision 65536-point transforms in eight radix-4 stages (4^8 = 65536). The inverse folds
 * 1/65536 into the operands of its last stage instead of scaling the finished sums, so those last
 * sums stay small.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT65536Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) noexcept {
  return detail::dit65536Radix4<false>(dst, src, twiddle, scratch);
}

bool inverseDIT65536Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                    std::span<const Complex64> twiddle,
                                    std::span<Complex64> scratch) noexcept {
  return detail::dit65536Radix4<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
