// Generated from dit_16_radix2.cpp: the same codelets instantiated for Complex128 (double
// precision, constants rounded to double). Do not edit; change the template in dit_16_radix2.hpp.

#include "ostrel-fft/internal/kernels/dit_16_radix2.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept {
  return detail::dit16Radix2<false>(dst, src, twiddle, scratch);
}

bool inverseDIT16Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept {
  return detail::dit16Radix2<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
