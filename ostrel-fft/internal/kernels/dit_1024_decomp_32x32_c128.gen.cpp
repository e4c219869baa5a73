// Generated from dit_1024_decomp_32x32.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in two_factor.hpp.
#include "ostrel-fft/internal/kernels/two_factor.hpp"

namespace ostrel::fft::kernels {

void stage1ForwardDIT1024Radix32x32Complex128(std::span<Complex128> out,
                                              std::span<const Complex128> src,
                                              std::span<const Complex128> tw) noexcept {
  detail::stage1Forward1024<Complex128>(out, src, tw);
}

bool forwardDIT1024Mixed32x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) noexcept {
  return detail::dit1024Mixed32x32<false>(dst, src, twiddle, scratch);
}

bool inverseDIT1024Mixed32x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                        std::span<const Complex128> twiddle,
                                        std::span<Complex128> scratch) noexcept {
  return detail::dit1024Mixed32x32<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
