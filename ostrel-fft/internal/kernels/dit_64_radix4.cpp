/*
 * Single-precision entry points of the 64-point radix-4 template. Both return false before reading
 * a sample if the length check fails; the flag sets the rotation sense, the twiddle conjugation
 * and whether 1/64 is applied.
 */
#include "ostrel-fft/internal/kernels/dit_64_radix4.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit64Radix4<false>(dst, src, twiddle, scratch);
}

bool inverseDIT64Radix4Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept {
  return detail::dit64Radix4<true>(dst, src, twiddle, scratch);
}

}  // namespace ostrel::fft::kernels
