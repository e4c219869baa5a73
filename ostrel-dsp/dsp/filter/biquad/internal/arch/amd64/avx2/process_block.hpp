#pragma once
// AVX2 form of the biquad block kernel. The recurrence is serial and must not be fused, so it is
// scalar double-precision code unrolled four samples per loop step (the remaining one to three
// one at a time); it needs no AVX2 instruction and runs on any processor. Results are the
// portable form's, bit for bit.

#include <span>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"

namespace ostrel::dsp::filter::biquad::arch::avx2 {

using registry::Coefficients;
using registry::State;

// As generic::processBlock. Pure and re-entrant.
State processBlock(const Coefficients& c, double d0, double d1, std::span<double> buf) noexcept;

// Registers "avx2" (level 3, priority 20) in registry::Global(); once. [main-thread & loading]
void Init() noexcept;

}  // namespace ostrel::dsp::filter::biquad::arch::avx2
