#pragma once
// The kernels package's load-time tables: the permutation tables its fixed-size codelets read and
// the constants of the radix-3 butterflies. Each table is exactly n signed 64-bit entries (the
// 32768-point SSE entries hand theirs to code that reads 8-byte entries), empty until
// initKernelVariables has run and never changed afterwards.

#include <cstdint>
#include <span>

namespace ostrel::fft::kernels {

// Four-bit reversal: 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15.
extern std::span<const std::int64_t> bitrevSize16Radix2;
// Base-4 digit reversal over three digits: 0, 16, 32, 48, 4, 20, ...
extern std::span<const std::int64_t> bitrevSize64Radix4;
// Bit reversal (radix 2), base-4 digit reversal (radix 4), base-8 digit reversal (radix 8) and the
// radix-4-then-2 order (even-indexed elements then odd-indexed ones, each half base-4 digit
// reversed) of the staged codelets' sizes.
extern std::span<const std::int64_t> bitrevSize256Radix2;
extern std::span<const std::int64_t> bitrevSize256Radix4;
extern std::span<const std::int64_t> bitrevSize512Radix2;
extern std::span<const std::int64_t> bitrevSize512Radix8;
extern std::span<const std::int64_t> bitrevSize512Radix4Then2;
extern std::span<const std::int64_t> bitrevSize1024Radix4;
extern std::span<const std::int64_t> bitrevSize2048Radix4Then2;
extern std::span<const std::int64_t> bitrevSize4096Radix4;
extern std::span<const std::int64_t> bitrevSize8192Radix4Then2;
extern std::span<const std::int64_t> bitrevSize16384Radix4;
extern std::span<const std::int64_t> bitrevSize32768Radix4Then2;
extern std::span<const std::int64_t> bitrevSize65536Radix4;

// Builds every permutation table of the package (those above, the 32-, 64- and 128-point codelets'
// tables and the AVX-512 radix-2 wrappers' tables), the 384-point codelets' 128-point twiddle
// tables between them, and last the radix-3 coefficients, in that fixed order. A table that is not
// a permutation of exactly n entries stays empty. Runs once, before any codelet can be reached;
// later calls do nothing. [main-thread & loading]
void initKernelVariables() noexcept;

}  // namespace ostrel::fft::kernels
