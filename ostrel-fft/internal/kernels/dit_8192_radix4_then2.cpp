/*
 * Single-precision 8192-point transforms. As 8192 = 2·4^6, six radix-4 stages yield two 4096-point
 * halves, which one closing radix-2 stage joins; bitrevSize8192Radix4Then2 gathers the input in
 * the matching order. The inverse conjugates the twiddles and scales each part by 1/8192 after
 * that stage.
 */
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT8192Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Then2Arrays<8192, false>(dst, src, twiddle, scratch,
                                                   bitrevSize8192Radix4Then2);
}

bool inverseDIT8192Radix4Then2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                        std::span<const Complex64> twiddle,
                                        std::span<Complex64> scratch) noexcept {
  return detail::ditRadix4Then2Arrays<8192, true>(dst, src, twiddle, scratch,
                                                  bitrevSize8192Radix4Then2);
}

}  // namespace ostrel::fft::kernels
