/*
 * Runs the three table builders in a fixed order under one call_once, so concurrent callers wait
 * until the first run has finished.
 */
#include "ostrel-fft/internal/kernels/init.hpp"

#include <mutex>

#include "ostrel-fft/internal/kernels/butterflies.hpp"
#include "ostrel-fft/internal/kernels/codelet_registry.hpp"
#include "ostrel-fft/internal/kernels/dit.hpp"

namespace ostrel::fft::kernels {

void InitCodeletRegistration() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    initKernelVariables();
    initCodeletRegistry();
    initRadixTables();
  });
}

}  // namespace ostrel::fft::kernels
