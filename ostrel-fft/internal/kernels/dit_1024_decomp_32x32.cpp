/*
 * Gives the 1024-point 32x32 codelets their Complex64 entry points: each passes its views
 * unchanged to a template from two_factor.hpp, where the arithmetic is done, so a change there
 * also reaches the Complex128 twins.
 */
#include "ostrel-fft/internal/kernels/two_factor.hpp"

namespace ostrel::fft::kernels {

void stage1ForwardDIT1024Radix32x32Complex64(std::span<Complex64> out,
                                             std::span<const Complex64> src,
                                             std::span<const Complex64> tw) noexcept {
  detail::stage1Forward1024<Complex64>(out, src, tw);
}

bool forwardDIT1024Mixed32x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) noexcept {
  // The template argument is the direction, false for forward, and the template's bool goes back
  // to the caller as it is.
  return detail::dit1024Mixed32x32<false>(dst, src, twiddle, scratch);
}

bool inverseDIT1024Mixed32x32Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                       std::span<const Complex64> twiddle,
                                       std::span<Complex64> scratch) noexcept {
  return detail::dit1024Mixed32x32<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
