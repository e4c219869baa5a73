// The chorus engine on 512-sample stereo blocks at 48 kHz, per factory program and edition.
// "frame" is the time per stereo frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/chorus_programs.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "support/processor_features.hpp"

namespace {

using tarvinchorus::chorus;
using tarvinchorus::chorusSettings;
using tarvinchorus::edition;

constexpr std::size_t blockFrames = 512;

using chorusbench::programSettings;

// kernel: the one chorus::process selects when null.
void run(benchmark::State& state, edition ed, bool perSample,
         tarvinchorus::detail::stereoKernel kernel = nullptr) {
  // The benchmark argument is used unchecked as an index, both in programSettings and for the
  // label below, so each registered value must be a valid position in presets.
  const int program = static_cast<int>(state.range(0));
  chorus engine;
  engine.edition = ed;
  // A true result means failure; returning here leaves the timing loop unentered.
  if (engine.initialize(48000, 12345)) {
    state.SkipWithError("initialize failed");
    return;
  }
  engine.configure(programSettings(program));

  std::vector<float> inL(blockFrames), inR(blockFrames), outL(blockFrames), outR(blockFrames);
  // The fixed seed gives every run the same input. The unsigned product wraps modulo 2^32, and
  // reading x as signed before scaling by 2^-32 puts samples in [-0.5, 0.5): the first x is
  // 1015568748, giving about 0.236.
  std::uint32_t x = 1;
  for (std::size_t i = 0; i < blockFrames; ++i) {
    x = x * 1664525u + 1013904223u;
    inL[i] = static_cast<float>(static_cast<std::int32_t>(x)) * 0x1p-32f;
    x = x * 1664525u + 1013904223u;
    inR[i] = static_cast<float>(static_cast<std::int32_t>(x)) * 0x1p-32f;
  }
  // The same input block repeats, but the engine is not reset, so its state carries over from one
  // iteration to the next.
  for (auto _ : state) {
    // perSample wins over kernel. This path finishes the whole left block before starting the
    // right one, calling sample and shape once per value.
    if (perSample) {
      for (std::size_t i = 0; i < blockFrames; ++i) {
        outL[i] = engine.shape(engine.channels[0].sample(inL[i], engine.settings.mix));
      }
      for (std::size_t i = 0; i < blockFrames; ++i) {
        outR[i] = engine.shape(engine.channels[1].sample(inR[i], engine.settings.mix));
      }
    } else if (kernel != nullptr) {
      tarvinchorus::detail::processWith(engine, kernel, inL.data(), inR.data(), outL.data(),
                                        outR.data(), blockFrames);
    } else {
      engine.process(inL.data(), inR.data(), outL.data(), outR.data(), blockFrames);
    }
    // Output is never read, so these calls and the clobber keep the compiler from dropping the
    // writes.
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(tarvinchorus::presets[static_cast<std::size_t>(program)].name));
  // The rate is frames times iterations over elapsed time, and kInvert turns it into seconds per
  // frame: a block taking 5.12 us shows as 10 ns.
  state.counters["frame"] = benchmark::Counter(
      static_cast<double>(blockFrames),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Modern(benchmark::State& state) { run(state, edition::modern, false); }
void BM_LegacyOrlen(benchmark::State& state) { run(state, edition::legacyOrlen, false); }
void BM_Generic(benchmark::State& state) { run(state, edition::generic, false); }
void BM_PerSampleModern(benchmark::State& state) { run(state, edition::modern, true); }
// Each instruction-set level on its own, where the processor has it.
void BM_KernelSSE2(benchmark::State& state) {
  run(state, edition::modern, false, &tarvinchorus::detail::runSSE2);
}
void BM_KernelAVX2(benchmark::State& state) {
  // The check must come first, since executing instructions the processor lacks would fault.
  if (!support::DetectProcessorFeatures().RunsAVX2Units()) return state.SkipWithError("no AVX2");
  run(state, edition::modern, false, &tarvinchorus::detail::runAVX2);
}
void BM_KernelAVX512(benchmark::State& state) {
  if (!support::DetectProcessorFeatures().RunsAVX512Units()) {
    return state.SkipWithError("no AVX-512");
  }
  run(state, edition::modern, false, &tarvinchorus::detail::runAVX512);
}

// DenseRange includes both ends, so this runs programs 0 to 8, nine rows.
BENCHMARK(BM_Modern)->DenseRange(0, 8);
BENCHMARK(BM_LegacyOrlen)->DenseRange(0, 8);
BENCHMARK(BM_Generic)->Arg(0)->Arg(8);
BENCHMARK(BM_PerSampleModern)->Arg(0)->Arg(8);
BENCHMARK(BM_KernelSSE2)->Arg(0)->Arg(8);
BENCHMARK(BM_KernelAVX2)->Arg(0)->Arg(8);
BENCHMARK(BM_KernelAVX512)->Arg(0)->Arg(8);

}  // namespace
