#pragma once
// 64-point codelets: six radix-2 stages fully unrolled on input gathered through
// bitrev64Radix2, every value in locals until the last stage stores; tw[1] .. tw[31] each read
// once, tw[0] never. dst is src only by the SameSlice test (same start and same length); the
// inverse scales the work buffer before the copy, so after an in-place inverse scratch holds the
// scaled result.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/kernels/codelet_frame.hpp"

namespace ostrel::fft::kernels {

// Six-bit reversal: entry 1 is 32, entry 3 is 48; built at load.
extern std::span<const std::int64_t> bitrev64Radix2;

bool forwardDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool inverseDIT64Radix2Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                 std::span<const Complex64> twiddle,
                                 std::span<Complex64> scratch) noexcept;
bool forwardDIT64Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;
bool inverseDIT64Radix2Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                  std::span<const Complex128> twiddle,
                                  std::span<Complex128> scratch) noexcept;

namespace detail {

template <bool Inverse, class C>
bool dit64Radix2(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle,
                 std::span<C> scratch) noexcept {
  return radix2Codelet<64, Inverse, true, true>(dst, src, twiddle, scratch,
                                                [](std::size_t i) { return bitrev64Radix2[i]; });
}

}  // namespace detail
}  // namespace ostrel::fft::kernels
