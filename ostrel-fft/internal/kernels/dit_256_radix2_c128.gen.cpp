// Generated from dit_256_radix2.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in staged_codelets.hpp.
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT256Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle,
                             std::span<Complex128> scratch) noexcept {
  return detail::ditRadix2<256, 16, false>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}

bool inverseDIT256Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                             std::span<const Complex128> twiddle,
                             std::span<Complex128> scratch) noexcept {
  return detail::ditRadix2<256, 16, true>(dst, src, twiddle, scratch, bitrevSize256Radix2);
}

}  // namespace ostrel::fft::kernels
