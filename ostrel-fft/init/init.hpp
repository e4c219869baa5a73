#pragma once
// The FFT library's first step of the module's load-time initialisation. It runs its work once
// however often it is called. Processor features are not detected here: the first
// DetectFeatures call does that.

namespace ostrel::fft {

// Sets the counter frequency to 0 and calibrates the cycle counter (a 10 ms busy wait), creates
// Registry64 then Registry128 (empty), and builds the strategy-name tables. [main-thread & loading]
void InitCycleCounterAndRegistries() noexcept;
// The same, with next (the library's following load steps) run inside the calibration's 10 ms
// window, after the registries and names: the load then waits only for what is left of it.
// Whichever of the two runs first does the work. [main-thread & loading]
void InitCycleCounterAndRegistriesAround(void (*next)()) noexcept;

}  // namespace ostrel::fft
