/*
 * Turns SIMD levels and kernel types into fixed names, with the overload picked by the argument's
 * integer type.
 */
#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::fftypes {

std::string_view String(SIMDLevel level) {
  // The views point at string literals, so they stay valid for the whole program.
  switch (level) {
    case SIMDNone:
      return "generic";
    case SIMDSSE2:
      return "sse2";
    case SIMDSSE3:
      return "sse3";
    case SIMDAVX2:
      return "avx2";
    case SIMDAVX512:
      return "avx512";
    case SIMDNEON:
      return "neon";
    default:
      return "unknown";
  }
}

std::string_view String(KernelType type) {
  switch (type) {
    case KernelTypeCore:
      return "core";
    case KernelTypeDIT:
      return "dit";
    default:
      return "unknown";
  }
}

}  // namespace ostrel::fft::fftypes
