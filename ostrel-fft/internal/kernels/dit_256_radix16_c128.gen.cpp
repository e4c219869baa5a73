// Generated from dit_256_radix16.cpp: the same kernels instantiated for Complex128 (double
// precision, constants rounded to double). Do not edit; change the template in
// dit_256_radix16.hpp.

#include "ostrel-fft/internal/kernels/dit_256_radix16.hpp"

namespace ostrel::fft::kernels {

std::array<Complex128, 16> fft16Complex128(std::array<Complex128, 16> v) noexcept {
  return detail::fft16<false>(v);
}

std::array<Complex128, 16> fft16Complex128Inverse(std::array<Complex128, 16> v) noexcept {
  return detail::fft16<true>(v);
}

}  // namespace ostrel::fft::kernels
