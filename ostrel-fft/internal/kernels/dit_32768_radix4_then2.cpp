/*
 * Single-precision forward and inverse 32768-point entries that choose only the direction of
 * dit32768Radix4Then2; unlike the 2048-point pair they pass no permutation table.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT32768Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch) noexcept {
  // 32768 is 4^7 * 2, so a factor of two remains after seven radix-4 steps.
  return detail::dit32768Radix4Then2<false>(dst, src, twiddle, scratch);
}

bool inverseDIT32768Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                         std::span<const Complex64> twiddle,
                                         std::span<Complex64> scratch) noexcept {
  return detail::dit32768Radix4Then2<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
