// The cost of the binding's process call: 512-sample stereo blocks handed to a processor that
// does nothing, with no parameter change, one change per block and a change every 32 samples.
// The per-change cost is the difference to the no-change figure divided by the changes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harmel/tests/host/fake_process_data.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/road_instance.hpp"

namespace {

using harmel::tests::host::FakeBlock;
using harmel::tests::host::FakeParameterChanges;
using harmel::tests::host::FakePoint;
using harmel::tests::host::RoadInstance;

constexpr int32_t kBlock = 512;

std::unique_ptr<RoadInstance> idleInstance() {
  auto loaded = harmel::tests::host::LoadModule(HARMEL_RECORDING_TEST_MODULE);
  if (!loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().Message().c_str());
    std::abort();
  }
  std::string error;
  auto instance = RoadInstance::Create(**loaded, "Harmel Test Idle", {}, &error);
  if (!instance) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return instance;
}

// changeEvery: 0 for no change, else one Gain change every changeEvery samples.
void processBlocks(benchmark::State& state, int32_t changeEvery) {
  std::unique_ptr<RoadInstance> instance = idleInstance();
  FakeBlock block(kBlock, 2, 0.25f);
  FakeParameterChanges changes;
  int64_t perBlock = 0;
  if (changeEvery > 0) {
    std::vector<FakePoint> points;
    for (int32_t at = 0; at < kBlock; at += changeEvery) {
      points.push_back({at, (at % 64) / 64.0});
    }
    perBlock = static_cast<int64_t>(points.size());
    changes.Add(0, std::move(points));
    block.data.inputParameterChanges = changes.get();
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(instance->Process(block.data));
  }
  state.counters["changes/block"] = static_cast<double>(perBlock);
}

void BM_ProcessNoChanges(benchmark::State& state) { processBlocks(state, 0); }
void BM_ProcessOneChange(benchmark::State& state) { processBlocks(state, kBlock); }
void BM_ProcessChangeEvery32(benchmark::State& state) { processBlocks(state, 32); }

BENCHMARK(BM_ProcessNoChanges);
BENCHMARK(BM_ProcessOneChange);
BENCHMARK(BM_ProcessChangeEvery32);

}  // namespace
