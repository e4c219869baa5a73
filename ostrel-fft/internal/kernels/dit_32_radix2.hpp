#pragma once
// 32-point codelets: five radix-2 stages on input loaded through bitrev32Radix2, all values in
// locals until the last stage stores; tw[1] .. tw[15] are complex products (tw[8] too), tw[0]
// is never read. The inverse scales dst part by part after the copy.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

// Five-bit reversal: 0, 16, 8, 24, 4, 20, ...; built at load.
extern std::span<const std::int64_t> bitrev32Radix2;

bool forwardDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool inverseDIT32Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool forwardDIT32Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;
bool inverseDIT32Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; every input is read before the first store.
template <bool Inverse, class C>
bool dit32Radix2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                 std::span<C> scratch) noexcept {
  return radix2Codelet<32, Inverse, false, false>(dst, src, twiddle, scratch,
                                                  [](std::size_t i) { return bitrev32Radix2[i]; });
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
