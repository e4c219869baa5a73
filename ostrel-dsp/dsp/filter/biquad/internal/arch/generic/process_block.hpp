#pragma once
// Portable form of the biquad block kernel: two samples per loop step, then the odd one.

#include <span>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"

namespace ostrel::dsp::filter::biquad::arch::generic {

using registry::Coefficients;
using registry::State;

// Filters buf in place through c from state (d0, d1) and returns the new state; per sample
// y = B0 x + d0, d0' = d1 + (B1 x - A1 y), d1' = B2 x - A2 y, each operation rounded on its own.
// Pure and re-entrant.
State processBlock(const Coefficients& c, double d0, double d1, std::span<double> buf) noexcept;

// Registers "generic" (level 0, priority 0) in registry::Global(); once. [main-thread & loading]
void Init() noexcept;

}  // namespace ostrel::dsp::filter::biquad::arch::generic
