/*
 * Single-precision 4096-point entry points over the shared ditRadix4Arrays template; 4096 = 4^6,
 * so radix-4 alone covers the length.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT4096Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Arrays<4096, false, false>(dst, src, twiddle, scratch,
                                                     bitrevSize4096Radix4);
}

// Passes the same bitrevSize4096Radix4 order as the forward; only the second template argument
// changes, so both directions depend on that one table.
bool inverseDIT4096Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                   std::span<const Complex64> twiddle,
                                   std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Arrays<4096, true, false>(dst, src, twiddle, scratch,
                                                    bitrevSize4096Radix4);
}

}  // namespace ostrel::fft::kernels
