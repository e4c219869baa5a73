#pragma once
// SSE2 form of the biquad block kernel. The recurrence is serial, so like the portable form it is
// scalar double-precision code, two samples per loop step; results are the portable form's, bit
// for bit.

#include <span>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"

namespace ostrel::dsp::filter::biquad::arch::sse2 {

using registry::Coefficients;
using registry::State;

// As generic::processBlock. Pure and re-entrant.
State processBlock(const Coefficients& c, double d0, double d1, std::span<double> buf) noexcept;

// Registers "sse2" (level 1, priority 10) in registry::Global(); once. [main-thread & loading]
void Init() noexcept;

}  // namespace ostrel::dsp::filter::biquad::arch::sse2
