#pragma once
// The DSP and vector-math libraries' steps of the module's load-time initialisation. Each step
// runs its work once however often it is called; nothing reads the results afterwards.

namespace ostrel::dsp {

// Registers the biquad block kernels (AVX2, SSE2, portable, in that order), then the vector-math
// kernels in the same order, whatever the processor supports, and builds the window metadata
// table. [main-thread & loading]
void InitKernels() noexcept;

// Builds the Chebyshev power-basis table; runs after the FFT library's initialisation.
// [main-thread & loading]
void InitChebyshevTable() noexcept;

}  // namespace ostrel::dsp
