#pragma once
// The SSE2 scale kernels (baseline on x86-64): both parts of every element times one real
// factor, each a single IEEE product; an empty array is not touched.

#include <span>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::amd64 {

// Two elements per 128-bit step, the last of an odd length by scalar products.
void ScaleComplex64SSE2Asm(std::span<fftypes::Complex64> dst, float scale);
// One element per 128-bit step.
void ScaleComplex128SSE2Asm(std::span<fftypes::Complex128> dst, double scale);

}  // namespace ostrel::fft::amd64
