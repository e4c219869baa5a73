#pragma once
// The kernels package's step of the module's load-time initialisation.

namespace ostrel::fft::kernels {

// The kernel tables, every codelet entry of both registries (which must exist), then the
// radix-11, radix-5 and radix-7 cosine and sine tables. Runs its work once however often it is
// called; no codelet or butterfly may run before it. [main-thread & loading]
void InitCodeletRegistration() noexcept;

}  // namespace ostrel::fft::kernels
