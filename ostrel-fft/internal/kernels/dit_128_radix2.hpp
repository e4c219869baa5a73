#pragma once
// The 128-point radix-2 codelets' table; the codelets are declared with the other staged ones.

#include <cstdint>
#include <span>

#include "ostrel-fft/internal/kernels/staged_codelets.hpp"

namespace ostrel::fft::kernels {

// Seven-bit reversal: 0, 64, 32, 96, ...; built at load.
extern std::span<const std::int64_t> bitrev128Radix2;

}  // namespace ostrel::fft::kernels
