// Generated from dit_256_radix4.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in staged_codelets.hpp.
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT256Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) noexcept {
  return detail::ditRadix4Arrays<256, false, false>(dst, src, twiddle, scratch,
                                                    bitrevSize256Radix4);
}

bool inverseDIT256Radix4Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                   std::span<const Complex128> twiddle,
                                   std::span<Complex128> scratch) noexcept {
  return detail::ditRadix4Arrays<256, true, false>(dst, src, twiddle, scratch, bitrevSize256Radix4);
}

}  // namespace ostrel::fft::kernels
