#pragma once
// The kernels package's load-time tables: the permutation tables its fixed-size codelets read
// and the constants of the radix-3 butterflies. Each table is exactly n signed 64-bit entries,
// empty until initKernelVariables has run and never changed afterwards.

#include <cstdint>
#include <span>

namespace ostrel::fft::kernels {

// Four-bit reversal: 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15.
extern std::span<const std::int64_t> bitrevSize16Radix2;
// Base-4 digit reversal over three digits: 0, 16, 32, 48, 4, 20, ...
extern std::span<const std::int64_t> bitrevSize64Radix4;

// Builds every table above, the 32- and 64-point codelets' tables and the radix-3
// coefficients, in their fixed order. Runs once, before any codelet can be reached; later calls
// do nothing. [load thread]
void initKernelVariables() noexcept;

}  // namespace ostrel::fft::kernels
