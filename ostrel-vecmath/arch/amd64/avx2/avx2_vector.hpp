#pragma once
// The routines of avx2_vector.cpp, a unit built for AVX2 and FMA. Call them only on a processor
// that runs such units. A declaration only: nothing here is compiled into baseline code.

#include "ostrel-vecmath/internal/registry/vector_routines.hpp"

namespace ostrel::vecmath::avx2::detail {

extern const registry::VectorRoutines routines;

}  // namespace ostrel::vecmath::avx2::detail
