#pragma once
// The Stockham transform: forward only, any power of two, natural order in and out, ping-pong
// between dst and scratch (scratch first when dst and src are the same view). It reads entries
// below n/2 of the plain n-entry table. In single precision each stage's product (a - b)·w is
// formed in double precision and rounded back once. No allocation.

#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::kernels {

// The routines, as constant function variables the transform module copies at load.
extern const fftypes::CodeletFunc<fftypes::Complex64> ForwardStockhamComplex64;
extern const fftypes::CodeletFunc<fftypes::Complex128> ForwardStockhamComplex128;

}  // namespace ostrel::fft::kernels
