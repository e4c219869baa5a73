#pragma once
// AVX2 forms of the vector-math kernels (256-bit vectors: four doubles or eight floats per step,
// the rest one at a time). The vector code runs only on a processor that runs AVX2 units
// (support::ProcessorFeatures); elsewhere a kernel that has elements to process throws
// std::runtime_error instead of executing an instruction the processor lacks. Nothing is fused,
// although the instruction set could.
//
// Results are those of the portable forms bit for bit, except: Sum and DotProduct of four or
// more elements keep four partial sums (lane j adds elements j, j+4, ...; then
// ((p0 + p1) + p2) + p3, then the remaining elements in order), and MaxAbs keeps per-lane maxima
// with the rule m = (m > e) ? m : e, which keeps a NaN element and drops a NaN running maximum.
// Length tests and failures are the portable forms', including the dither kernels' test of pos,
// and come before the processor test.

#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::vecmath::avx2 {

using registry::DitherField;

// The entry "avx2" (level 3, priority 20) with all eighteen kernels, whatever the processor.
const registry::OpEntry& Entry() noexcept;

// Registers Entry() in registry::Global(). Runs once however often it is called.
// [main-thread & loading]
void Init() noexcept;

}  // namespace ostrel::vecmath::avx2
