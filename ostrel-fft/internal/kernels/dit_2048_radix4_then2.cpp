/*
 * Single-precision forward and inverse 2048-point entries; both pass the same permutation table to
 * ditRadix4Then2Arrays and return its bool as it comes.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT2048Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) noexcept {
  // 2048 is 4^5 * 2 and not a power of four, so radix-4 steps alone cannot reach it and one factor
  // of two is left over.
  return detail::ditRadix4Then2Arrays<2048, false>(dst, src, twiddle, scratch,
                                                   bitrevSize2048Radix4Then2);
}

bool inverseDIT2048Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Then2Arrays<2048, true>(dst, src, twiddle, scratch,
                                                  bitrevSize2048Radix4Then2);
}

}  // namespace ostrel::fft::kernels
