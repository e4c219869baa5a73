/*
 * Holds the 128-point permutation view and the single-precision forward and inverse entries, which
 * hand that view to the shared ditRadix2 template.
 */
#include "ostrel-fft/internal/kernels/dit_128_radix2.hpp"

#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

// Constant initialization makes this an empty span before any dynamic initializer runs, so a table
// set at load cannot be overwritten by this definition.
constinit std::span<const std::int64_t> bitrev128Radix2;

bool forwardDIT128Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept {
  return detail::ditRadix2<128, 0, false>(dst, src, twiddle, scratch, bitrev128Radix2);
}

bool inverseDIT128Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                  std::span<const Complex64> twiddle,
                                  std::span<Complex64> scratch) noexcept {
  return detail::ditRadix2<128, 0, true>(dst, src, twiddle, scratch, bitrev128Radix2);
}

}  // namespace ostrel::fft::kernels
