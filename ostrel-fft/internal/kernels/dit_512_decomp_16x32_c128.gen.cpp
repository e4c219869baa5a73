// Generated from dit_512_decomp_16x32.cpp: the same codelets instantiated for Complex128 (double
// precision). Do not edit; change the template in two_factor.hpp.
#include "ostrel-fft/internal/kernels/two_factor.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT512Mixed16x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) noexcept {
  return detail::dit512Mixed16x32<false>(dst, src, twiddle, scratch);
}

bool inverseDIT512Mixed16x32Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                       std::span<const Complex128> twiddle,
                                       std::span<Complex128> scratch) noexcept {
  return detail::dit512Mixed16x32<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
