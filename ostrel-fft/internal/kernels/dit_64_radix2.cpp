/*
 * Defines the 64-point radix-2 codelets for single precision and the permutation span that both
 * directions read by way of dit64Radix2.
 */
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"

namespace ostrel::fft::kernels {

// Starts empty by static initialisation, so no dynamic initialiser here can undo the load-time
// assignment; the codelets index it and may run only after that.
constinit std::span<const std::int64_t> bitrev64Radix2;

bool forwardDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit64Radix2<false>(dst, src, twiddle, scratch);
}

bool inverseDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit64Radix2<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
