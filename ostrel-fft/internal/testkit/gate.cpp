#include "ostrel-fft/internal/testkit/gate.hpp"

namespace ostrel::fft::testkit {

std::optional<std::string> MissingLevel(fftypes::SIMDLevel level) {
  switch (level) {
    case fftypes::SIMDNone:
      return std::nullopt;
    case fftypes::SIMDSSE2:
      if (__builtin_cpu_supports("sse2")) return std::nullopt;
      return "processor lacks SSE2";
    case fftypes::SIMDSSE3:
      if (__builtin_cpu_supports("sse3")) return std::nullopt;
      return "processor lacks SSE3";
    case fftypes::SIMDAVX2:
      if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return std::nullopt;
      return "processor lacks AVX2 with FMA";
    case fftypes::SIMDAVX512:
      if (__builtin_cpu_supports("avx512f")) return std::nullopt;
      return "processor lacks AVX-512F";
    default:
      return "level " + std::to_string(level) + " never runs on x86-64";
  }
}

}  // namespace ostrel::fft::testkit
