/*
 * Single-precision 512-point transforms, forward and inverse, through nine radix-2 stages on input
 * gathered by bitrevSize512Radix2. Both directions share that table and the forward twiddles; the
 * inverse conjugates them and multiplies each part by 1/512.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle,
                            std::span<Complex64> scratch) noexcept {
  return detail::ditRadix2<512, 0, false>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}

bool inverseDIT512Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                            std::span<const Complex64> twiddle,
                            std::span<Complex64> scratch) noexcept {
  return detail::ditRadix2<512, 0, true>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}

}  // namespace ostrel::fft::kernels
