// Generated from dit_128_radix4_then2.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in staged_codelets.hpp.
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT128Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) noexcept {
  return detail::dit128Radix4Then2<false>(dst, src, twiddle, scratch);
}

bool inverseDIT128Radix4Then2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) noexcept {
  return detail::dit128Radix4Then2<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
