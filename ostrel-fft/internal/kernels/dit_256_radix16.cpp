/*
 * Instantiates the unscaled 16-point kernel for single precision, forward and inverse, as ordinary
 * functions around the fft16 template.
 */
#include "ostrel-fft/internal/kernels/dit_256_radix16.hpp"

namespace ostrel::fft::kernels {

std::array<Complex64, 16> fft16Complex64(std::array<Complex64, 16> v) noexcept {
  return detail::fft16<false>(v);
}

std::array<Complex64, 16> fft16Complex64Inverse(std::array<Complex64, 16> v) noexcept {
  return detail::fft16<true>(v);
}

}  // namespace ostrel::fft::kernels
