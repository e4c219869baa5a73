// Generated from dit_2048_radix4_then2.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in staged_codelets.hpp.
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT2048Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) noexcept {
  return detail::ditRadix4Then2Arrays<2048, false>(dst, src, twiddle, scratch,
                                                   bitrevSize2048Radix4Then2);
}

bool inverseDIT2048Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                         std::span<const Complex128> twiddle,
                                         std::span<Complex128> scratch) noexcept {
  return detail::ditRadix4Then2Arrays<2048, true>(dst, src, twiddle, scratch,
                                                  bitrevSize2048Radix4Then2);
}

}  // namespace ostrel::fft::kernels
