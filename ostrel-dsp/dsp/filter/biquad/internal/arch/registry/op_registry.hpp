#pragma once
// The DSP library's registry of biquad block kernels: one entry per instruction-set level, filled
// once while the module loads (see support::OpRegistry).

#include <span>
#include <string_view>

#include "ostrel-vecmath/internal/registry/op_registry.hpp"
#include "support/op_registry.hpp"

namespace ostrel::dsp::filter::biquad::arch::registry {

using vecmath::registry::SIMDAVX2;
using vecmath::registry::SIMDGeneric;
using vecmath::registry::SIMDLevel;
using vecmath::registry::SIMDSSE2;

// One second-order section normalised to a leading feedback coefficient of 1:
// H(z) = (B0 + B1 z^-1 + B2 z^-2) / (1 + A1 z^-1 + A2 z^-2).
struct Coefficients {
  double B0 = 0;
  double B1 = 0;
  double B2 = 0;
  double A1 = 0;
  double A2 = 0;
};

// The two delay values of the transposed direct form II; the caller owns them.
struct State {
  double d0 = 0;
  double d1 = 0;
};

// Filters buf in place from state (d0, d1) and returns the state after the last sample.
using ProcessBlockFn = State (*)(const Coefficients& c, double d0, double d1,
                                 std::span<double> buf) noexcept;

struct OpEntry {
  std::string_view Name;
  registry::SIMDLevel SIMDLevel = 0;
  int Priority = 0;  // higher for wider instruction sets
  ProcessBlockFn ProcessBlock = nullptr;
};

using OpRegistry = support::OpRegistry<OpEntry>;

// The library's one registry; statically allocated, so it exists before any initialisation.
OpRegistry* Global() noexcept;

}  // namespace ostrel::dsp::filter::biquad::arch::registry

extern template class support::OpRegistry<ostrel::dsp::filter::biquad::arch::registry::OpEntry>;
