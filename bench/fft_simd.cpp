// The AVX2 and AVX-512 FFT kernels: a few fixed-size codelets and the any-size front ends at a
// small and a large size, forward, out of place. Skipped where the processor lacks the level.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/kernels/radix4_avx2.hpp"
#include "ostrel-fft/internal/kernels/radix8_simd.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"

namespace {

using namespace ostrel::fft;
using fftypes::Complex64;

// Asks for FMA beside AVX2, since a processor may report one without the other; the kernels gated
// here run when both are present.
bool hasAVX2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool hasAVX512() { return __builtin_cpu_supports("avx512f"); }

void run(benchmark::State& state, fftypes::CodeletFunc<Complex64> fn, bool ok,
         const std::vector<Complex64>& tw) {
  // Checked before fn is called, because an instruction the processor lacks would end the whole
  // program with an illegal-instruction signal.
  if (!ok) {
    state.SkipWithError("processor lacks the level");
    return;
  }
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Complex64> src(n), dst(n), scratch(n);
  // A fixed pattern makes runs comparable: the real part climbs from 0 to 0.112 and wraps at i =
  // 113, the imaginary part stays 0.5.
  for (std::size_t i = 0; i < n; ++i) src[i] = {0.001f * static_cast<float>(i % 113), 0.5f};
  for (auto _ : state) {
    fn(dst, src, tw, scratch);
    benchmark::DoNotOptimize(dst.data());
  }
  // Counts points, not transforms: ten iterations at 1024 points are 10240 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void plain(benchmark::State& state, fftypes::CodeletFunc<Complex64> fn, bool ok) {
  run(state, fn, ok, math::ComputeTwiddleFactors<Complex64>(state.range(0)));
}

void BM_AVX2Size64Radix2(benchmark::State& s) {
  plain(s, amd64::ForwardAVX2Size64Radix2Complex64Asm, hasAVX2());
}
void BM_AVX2Size32Radix32(benchmark::State& s) {
  plain(s, amd64::ForwardAVX2Size32Radix32Complex64Asm, hasAVX2());
}
void BM_AVX512Size64Radix4(benchmark::State& s) {
  plain(s, amd64::ForwardAVX512Size64Radix4Complex64Asm, hasAVX512());
}
void BM_AVX512Size256Radix8Then2(benchmark::State& s) {
  plain(s, amd64::ForwardAVX512Size256Radix8Then2Complex64Asm, hasAVX512());
}
BENCHMARK(BM_AVX2Size64Radix2)->Arg(64);
BENCHMARK(BM_AVX2Size32Radix32)->Arg(32);
BENCHMARK(BM_AVX512Size64Radix4)->Arg(64);
BENCHMARK(BM_AVX512Size256Radix8Then2)->Arg(256);

void BM_Radix4AVX2(benchmark::State& s) {
  // Four entries more than the transform length, 1028 for 1024 points; run passes the whole vector
  // on as the twiddles.
  std::vector<Complex64> tw(static_cast<std::size_t>(s.range(0) + 4));
  kernels::prepareTwiddleRadix4AVX2(s.range(0), false, tw);
  run(s, kernels::forwardRadix4AVX2Complex64, hasAVX2(), tw);
}
BENCHMARK(BM_Radix4AVX2)->Arg(1024)->Arg(65536);

void BM_AVX512Radix2(benchmark::State& s) {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so the shared table is filled on the first call and kept.
  if (kernels::bitrevSize1024Radix2.empty()) {
    kernels::bitrevSize1024Radix2.resize(1024);
    for (std::int64_t i = 0; i < 1024; ++i) {
      std::int64_t r = 0;
      // Moves bit b of i to bit 9 - b, reversing ten bits: 1 becomes 512, 3 becomes 768, 1023
      // stays.
      for (int b = 0; b < 10; ++b) r |= ((i >> b) & 1) << (9 - b);
      kernels::bitrevSize1024Radix2[i] = r;
    }
  }
  plain(s, kernels::forwardAVX512Radix2Complex64, hasAVX512());
}
BENCHMARK(BM_AVX512Radix2)->Arg(1024);

}  // namespace
