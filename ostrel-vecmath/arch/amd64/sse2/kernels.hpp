#pragma once
// SSE2 forms of the vector-math kernels (128-bit vectors: two doubles or four floats per step,
// the rest one at a time). SSE2 is part of every x86-64 processor, so these run everywhere.
//
// Results are those of the portable forms bit for bit, except: Sum and DotProduct of two or more
// elements keep two partial sums (lane j adds elements j, j+2, ...; then p0 + p1, then the
// remaining element), and MaxAbs keeps per-lane maxima with the rule m = (m > e) ? m : e, which
// keeps a NaN element and drops a NaN running maximum. Length tests and failures are the
// portable forms', including the dither kernels' test of pos.

#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::vecmath::sse2 {

using registry::DitherField;

// The entry "sse2" (level 1, priority 10) with seventeen kernels: AddScaledBlockInPlace is empty.
const registry::OpEntry& Entry() noexcept;

// Registers Entry() in registry::Global(). Runs once however often it is called.
// [main-thread & loading]
void Init() noexcept;

}  // namespace ostrel::vecmath::sse2
