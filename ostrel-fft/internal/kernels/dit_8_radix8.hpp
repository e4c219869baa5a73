#pragma once
// 8-point codelets of the radix-8 scheme: the even and odd 4-point transforms and their radix-2
// combination, the same operations in the same grouping as the 8-point radix-4 codelets (so the
// same bits); a registry entry of its own.

#include <span>

#include "ostrel-fft/internal/kernels/dit_8_radix4.hpp"

namespace ostrel::fft::kernels {

bool forwardDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool inverseDIT8Radix8Complex64(std::span<Complex64> dst, std::span<const Complex64> src,
                                std::span<const Complex64> twiddle,
                                std::span<Complex64> scratch) noexcept;
bool forwardDIT8Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;
bool inverseDIT8Radix8Complex128(std::span<Complex128> dst, std::span<const Complex128> src,
                                 std::span<const Complex128> twiddle,
                                 std::span<Complex128> scratch) noexcept;

}  // namespace ostrel::fft::kernels
