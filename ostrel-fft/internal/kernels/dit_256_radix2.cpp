/*
 * Single-precision forward and inverse 256-point entries over ditRadix2, the template behind the
 * 128-point radix-2 pair as well.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT256Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle,
                            std::span<Complex64> scratch) noexcept {
  // 256 is also a power of four, so the table must match the radix: bit reversal sends index 1 to
  // 128, base-4 digit reversal to 64.
  return detail::ditRadix2<256, 16, false>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}

bool inverseDIT256Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle,
                            std::span<Complex64> scratch) noexcept {
  return detail::ditRadix2<256, 16, true>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}

}  // namespace ostrel::fft::kernels
