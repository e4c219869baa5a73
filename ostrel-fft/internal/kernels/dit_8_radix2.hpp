#pragma once
// 8-point codelets: three radix-2 stages on bit-reversed input. The product with tw[2] is a
// full complex product with the table entry, not an exact rotation; the inverse scales dst
// part by part after the copy.

#include <array>
#include <cstddef>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT8Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool inverseDIT8Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool forwardDIT8Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;
bool inverseDIT8Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;

namespace detail {

// Work-buffer rule with the same-start test; reads tw[1], tw[2], tw[3].
template <bool Inverse, class C>
bool dit8Radix2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                std::span<C> scratch) noexcept {
  static constexpr std::array<std::size_t, 8> order{0, 4, 2, 6, 1, 5, 3, 7};
  return radix2Codelet<8, Inverse, false, false>(dst, src, twiddle, scratch,
                                                 [](std::size_t i) { return order[i]; });
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
