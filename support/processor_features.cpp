#include "support/processor_features.hpp"

namespace support {

ProcessorFeatures DetectProcessorFeatures() noexcept {
  // The compiler's probe also checks that the system saves the wider registers (XGETBV), which
  // CPUID alone does not say. Initialising it again is cheap and harmless.
  __builtin_cpu_init();
  return {.SSE3 = __builtin_cpu_supports("sse3") != 0,
          .AVX2 = __builtin_cpu_supports("avx2") != 0,
          .FMA = __builtin_cpu_supports("fma") != 0,
          .AVX512F = __builtin_cpu_supports("avx512f") != 0};
}

}  // namespace support
