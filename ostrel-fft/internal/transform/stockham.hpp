#pragma once
// The transform module's copies of the kernels module's Stockham routines, null until the load
// step sets them; nothing in the module calls them.

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::transform {

extern fftypes::CodeletFunc<fftypes::Complex64> forwardStockhamComplex64;
extern fftypes::CodeletFunc<fftypes::Complex128> forwardStockhamComplex128;

// Copies kernels::ForwardStockhamComplex64 and ...128 into the variables above.
// [main-thread & loading]
void initStockhamFunctions() noexcept;

}  // namespace ostrel::fft::transform

namespace ostrel::fft {

// The module's engine-functions load step, run once however often it is called: the engine's
// function variables first, then, as its last act, the transform module's Stockham copies.
// [main-thread & loading]
void InitEngineFunctions() noexcept;

}  // namespace ostrel::fft
