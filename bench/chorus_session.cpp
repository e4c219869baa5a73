// The chorus engine in a session of many instances, as a host runs them: N engines, each with
// its own state and its own input and output buffers, one 512-frame block of each in turn, so
// that between two blocks of one engine all the others pass through the caches. "frame" is the
// time per stereo frame and engine; "heap" the bytes one engine holds after initialize(48000).
//
// Arguments: factory program, N. The BM_Cold rows time one engine whose every cycle starts from
// memory (see cold below), the BM_Idle rows one whose every cycle follows a sleep (see idle);
// their argument is the program.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench/chorus_programs.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "support/processor_features.hpp"

namespace {

// Bytes allocated so far by this program; counted by the replaced operator new below.
std::atomic<std::size_t> allocated{0};

}  // namespace

// GCC takes the free of what this operator new returns for a mismatched pair once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  allocated.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tarvinchorus::chorus;
using tarvinchorus::chorusSettings;

constexpr std::size_t blockFrames = 512;

using chorusbench::programSettings;

// One instance of the session: the engine and the host's buffers for it, each allocated on its
// own as a host's would be.
struct instance {
  std::unique_ptr<chorus> engine;
  std::vector<float> inL, inR, outL, outR;
};

// Uniform noise of about -6 dBFS into both channels, different for every call.
void fillNoise(std::vector<float>& left, std::vector<float>& right, std::uint32_t& x) {
  for (std::size_t i = 0; i < left.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    left[i] = static_cast<float>(static_cast<std::int32_t>(x)) * 0x1p-32f;
    x = x * 1664525u + 1013904223u;
    right[i] = static_cast<float>(static_cast<std::int32_t>(x)) * 0x1p-32f;
  }
}

void run(benchmark::State& state, tarvinchorus::detail::stereoKernel kernel) {
  const int program = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  std::vector<instance> session(static_cast<std::size_t>(count));
  std::size_t heap = 0;
  std::uint32_t x = 1;
  for (int n = 0; n < count; ++n) {
    instance& in = session[static_cast<std::size_t>(n)];
    in.engine = std::make_unique<chorus>();
    const std::size_t before = allocated.load();
    if (in.engine->initialize(48000, 12345u + static_cast<std::uint32_t>(n))) {
      state.SkipWithError("initialize failed");
      return;
    }
    heap = allocated.load() - before;
    in.engine->configure(programSettings(program));
    for (auto* v : {&in.inL, &in.inR, &in.outL, &in.outR}) v->assign(blockFrames, 0.0f);
    fillNoise(in.inL, in.inR, x);
  }
  // A second of audio first, so that every engine runs as it does in a long session.
  for (int warm = 0; warm < 100; ++warm) {
    for (instance& in : session) {
      tarvinchorus::detail::processWith(*in.engine, kernel, in.inL.data(), in.inR.data(),
                                        in.outL.data(), in.outR.data(), blockFrames);
    }
  }
  for (auto _ : state) {
    for (instance& in : session) {
      tarvinchorus::detail::processWith(*in.engine, kernel, in.inL.data(), in.inR.data(),
                                        in.outL.data(), in.outR.data(), blockFrames);
      benchmark::DoNotOptimize(in.outL.data());
      benchmark::DoNotOptimize(in.outR.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(tarvinchorus::presets[static_cast<std::size_t>(program)].name));
  state.counters["frame"] = benchmark::Counter(
      static_cast<double>(blockFrames) * count,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["heap"] = static_cast<double>(heap);
}

// One engine's 1024-frame cycles, each after between(inL, inR), which is not timed.
template <class Between>
void cycles(benchmark::State& state, tarvinchorus::detail::stereoKernel kernel,
            Between between) {
  constexpr std::size_t cycleFrames = 1024;
  const int program = static_cast<int>(state.range(0));
  chorus engine;
  if (engine.initialize(48000, 12345u)) {
    state.SkipWithError("initialize failed");
    return;
  }
  engine.configure(programSettings(program));
  std::vector<float> inL(cycleFrames), inR(cycleFrames), outL(cycleFrames), outR(cycleFrames);
  std::uint32_t x = 1;
  fillNoise(inL, inR, x);
  for (int warm = 0; warm < 50; ++warm) {
    tarvinchorus::detail::processWith(engine, kernel, inL.data(), inR.data(), outL.data(),
                                      outR.data(), cycleFrames);
  }
  for (auto _ : state) {
    between(inL, inR);
    benchmark::ClobberMemory();
    const auto start = std::chrono::steady_clock::now();
    tarvinchorus::detail::processWith(engine, kernel, inL.data(), inR.data(), outL.data(),
                                      outR.data(), cycleFrames);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetLabel(std::string(tarvinchorus::presets[static_cast<std::size_t>(program)].name));
  state.counters["frame"] = benchmark::Counter(
      static_cast<double>(cycleFrames),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One engine as a real-time host runs it on a core that does other work between two cycles:
// each cycle starts with the engine's code, state and stack out of every cache (a buffer twice
// the size of a large shared L3 is written in between), as a host's cycles do where other
// processes or guests share the machine. The caches up to L2 alone make no difference: the
// engine's working set comes back from L3 as fast as it is read.
void cold(benchmark::State& state, tarvinchorus::detail::stereoKernel kernel) {
  std::vector<std::uint64_t> other(std::size_t{64} << 20 >> 3);
  std::uint64_t seed = 1;
  cycles(state, kernel, [&](std::vector<float>&, std::vector<float>&) {
    for (std::uint64_t& word : other) word = seed++;
    benchmark::DoNotOptimize(other.data());
  });
}

// One engine as a real-time host runs a single instance: each cycle, with new input, follows
// 20 ms of sleep, the rest of a 21 ms period at 48 kHz. On a shared machine a core can run
// slower for a while after such a pause, which no warming of the engine's own code and data
// undoes (see docs/architecture.md).
void idle(benchmark::State& state, tarvinchorus::detail::stereoKernel kernel) {
  std::uint32_t x = 7;
  cycles(state, kernel, [&](std::vector<float>& left, std::vector<float>& right) {
    fillNoise(left, right, x);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
}

void BM_ColdSSE2(benchmark::State& state) { cold(state, &tarvinchorus::detail::runSSE2); }
void BM_ColdAVX2(benchmark::State& state) {
  if (!support::DetectProcessorFeatures().RunsAVX2Units()) return state.SkipWithError("no AVX2");
  cold(state, &tarvinchorus::detail::runAVX2);
}

void BM_IdleSSE2(benchmark::State& state) { idle(state, &tarvinchorus::detail::runSSE2); }
void BM_IdleAVX2(benchmark::State& state) {
  if (!support::DetectProcessorFeatures().RunsAVX2Units()) return state.SkipWithError("no AVX2");
  idle(state, &tarvinchorus::detail::runAVX2);
}

void BM_SessionSSE2(benchmark::State& state) { run(state, &tarvinchorus::detail::runSSE2); }
void BM_SessionAVX2(benchmark::State& state) {
  if (!support::DetectProcessorFeatures().RunsAVX2Units()) return state.SkipWithError("no AVX2");
  run(state, &tarvinchorus::detail::runAVX2);
}
void BM_SessionAVX512(benchmark::State& state) {
  if (!support::DetectProcessorFeatures().RunsAVX512Units()) {
    return state.SkipWithError("no AVX-512");
  }
  run(state, &tarvinchorus::detail::runAVX512);
}

void sessions(benchmark::internal::Benchmark* b) {
  b->ArgNames({"program", "engines"});
  for (int program : {0, 4, 7, 8}) {
    for (int count : {1, 16, 64}) b->Args({program, count});
  }
}

// Each iteration writes 64 MB besides the cycle it times: a fixed count keeps the rows short.
BENCHMARK(BM_ColdSSE2)->ArgName("program")->Arg(0)->Arg(8)->UseManualTime()->Iterations(300);
BENCHMARK(BM_ColdAVX2)->ArgName("program")->Arg(0)->Arg(8)->UseManualTime()->Iterations(300);
// 150 cycles of 20 ms sleep each: 3 s a row.
BENCHMARK(BM_IdleSSE2)->ArgName("program")->Arg(0)->Arg(8)->UseManualTime()->Iterations(150);
BENCHMARK(BM_IdleAVX2)->ArgName("program")->Arg(0)->Arg(8)->UseManualTime()->Iterations(150);
BENCHMARK(BM_SessionSSE2)->Apply(sessions);
BENCHMARK(BM_SessionAVX2)->Apply(sessions);
BENCHMARK(BM_SessionAVX512)->Apply(sessions);

}  // namespace
