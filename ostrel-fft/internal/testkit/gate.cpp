#include "ostrel-fft/internal/testkit/gate.hpp"

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace ostrel::fft::testkit {

std::optional<std::string> MissingLevel(fftypes::SIMDLevel level) {
  // The registry's rule, so a test runs exactly where the registry would select the code.
  if (registry::CPUSupports(cpu::DetectFeatures(), level)) {
    return std::nullopt;
  }
  switch (level) {
    case fftypes::SIMDSSE2:
      return "processor lacks SSE2";
    case fftypes::SIMDSSE3:
      return "processor lacks SSE3";
    case fftypes::SIMDAVX2:
      return "processor or system lacks AVX2 with FMA";
    case fftypes::SIMDAVX512:
      return "processor or system lacks AVX-512F";
    default:
      return "level " + std::to_string(level) + " never runs on x86-64";
  }
}

}  // namespace ostrel::fft::testkit
