#include "ostrel-fft/internal/testkit/gate.hpp"

#include "ostrel-fft/internal/cpu/cpu.hpp"

namespace ostrel::fft::testkit {

std::optional<std::string> MissingLevel(fftypes::SIMDLevel level) {
  const cpu::Features f = cpu::DetectFeatures();
  switch (level) {
    case fftypes::SIMDNone:
      return std::nullopt;
    case fftypes::SIMDSSE2:
      if (f.HasSSE2) return std::nullopt;
      return "processor lacks SSE2";
    case fftypes::SIMDSSE3:
      if (f.HasSSE3) return std::nullopt;
      return "processor lacks SSE3";
    case fftypes::SIMDAVX2:
      if (cpu::UsesAVX2(f)) return std::nullopt;
      return "processor or system lacks AVX2 with FMA";
    case fftypes::SIMDAVX512:
      if (f.HasAVX512) return std::nullopt;
      return "processor or system lacks AVX-512F";
    default:
      return "level " + std::to_string(level) + " never runs on x86-64";
  }
}

}  // namespace ostrel::fft::testkit
