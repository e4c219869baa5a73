#pragma once
// The FFT library's first step of the module's load-time initialisation. It runs its work once
// however often it is called. Processor features are not detected here: the first
// DetectFeatures call does that.

namespace ostrel::fft {

// Sets the counter frequency to 0 and calibrates the cycle counter (a 10 ms busy wait), creates
// Registry64 then Registry128 (empty), and builds the strategy-name tables. [load thread]
void InitCycleCounterAndRegistries() noexcept;

}  // namespace ostrel::fft
