#pragma once
// Portable forms of the vector-math kernels, one element at a time. They define the results
// (registry::OpEntry says what each kernel does): the SSE2 and AVX2 forms do the same
// per-element arithmetic and differ only in the summation order of Sum and DotProduct and in
// how MaxAbs treats NaN.

#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::vecmath::generic {

using registry::DitherField;

// The entry "generic" (level 0, priority 0) with all eighteen kernels. Sum and DotProduct add
// in index order; MaxAbs starts from |x[0]| and takes a later element only when it is larger.
const registry::OpEntry& Entry() noexcept;

// Registers Entry() in registry::Global(). Runs once however often it is called.
// [main-thread & loading]
void Init() noexcept;

}  // namespace ostrel::vecmath::generic
