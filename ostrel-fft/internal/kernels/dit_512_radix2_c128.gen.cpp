// Generated from dit_512_radix2.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in staged_codelets.hpp.
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle,
                             std::span<Complex128> scratch) noexcept {
  return detail::ditRadix2<512, 0, false>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}

bool inverseDIT512Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle,
                             std::span<Complex128> scratch) noexcept {
  return detail::ditRadix2<512, 0, true>(dst, src, twiddle, scratch, bitrevSize512Radix2);
}

}  // namespace ostrel::fft::kernels
