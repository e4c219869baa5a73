// The whole chorus processor (parameters read and turned into engine settings per chunk, the
// engine over both channels) on 512-sample stereo blocks at 48 kHz: per factory program, and
// with a parameter change every 32 samples, cut into chunks as the binding's process road
// does. "frame" is the time per stereo frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/processor.hpp"
#include "harmel/pkg/framework/param/builder.hpp"

namespace {

namespace param = harmel::framework::param;
namespace process = harmel::framework::process;
using tarvinchorus::edition;

constexpr std::size_t blockFrames = 512;
constexpr std::size_t changeEvery = 32;

struct rig {
  std::shared_ptr<tarvinchorus::processor> p;
  std::shared_ptr<param::Parameter> program;
  std::vector<float> inL, inR, outL, outR;
  std::unique_ptr<process::Context> ctx;

  explicit rig(edition e) : p(tarvinchorus::newProcessor(e)) {
    // The Program parameter as the binding adds it.
    std::vector<param::ChoiceOption> options;
    for (std::size_t i = 0; i < tarvinchorus::presets.size(); ++i) {
      options.push_back({static_cast<double>(i), std::string(tarvinchorus::presets[i].name), {}});
    }
    program = param::Choice(tarvinchorus::programID, "Program", options)
                  .AddFlags(param::IsProgramChange)
                  .Build();
    (void)p->GetParameters()->Add(program);
    (void)p->Initialize(48000, static_cast<int32_t>(blockFrames));
    (void)p->SetActive(true);
    std::uint32_t x = 1;
    for (auto* v : {&inL, &inR}) {
      v->resize(blockFrames);
      for (float& s : *v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<std::int32_t>(x)) * 0x1p-32f;
      }
    }
    outL.resize(blockFrames);
    outR.resize(blockFrames);
    ctx = std::make_unique<process::Context>(static_cast<int64_t>(blockFrames), p->GetParameters());
    ctx->Input.reserve(2);
    ctx->Output.reserve(2);
  }

  void selectProgram(int index) {
    p->ApplyFactoryProgram(index);
    program->SetPlain(index);
  }

  // One chunk of the block: views of frames [at, at + n).
  void chunk(std::size_t at, std::size_t n) {
    ctx->Input.clear();
    ctx->Output.clear();
    ctx->Input.push_back(std::span(inL).subspan(at, n));
    ctx->Input.push_back(std::span(inR).subspan(at, n));
    ctx->Output.push_back(std::span(outL).subspan(at, n));
    ctx->Output.push_back(std::span(outR).subspan(at, n));
    ctx->SetNumSamples(static_cast<int64_t>(n));
    p->ProcessAudio(*ctx);
  }
};

void frameCounter(benchmark::State& state) {
  state.counters["frame"] = benchmark::Counter(
      static_cast<double>(blockFrames),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Program(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  rig r(static_cast<edition>(state.range(1)));
  r.selectProgram(index);
  r.chunk(0, blockFrames);  // the program's settings are applied once, as after a switch
  for (auto _ : state) {
    r.chunk(0, blockFrames);
    benchmark::DoNotOptimize(r.outL.data());
    benchmark::DoNotOptimize(r.outR.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(tarvinchorus::presets[static_cast<std::size_t>(index)].name));
  frameCounter(state);
}

// The Default program while one parameter (the argument's ID) is automated: a new value every
// 32 samples, applied and re-quantized as host automation is, then the chunk up to the next.
void BM_DefaultChangeEvery32(benchmark::State& state) {
  const auto id = static_cast<uint32_t>(state.range(0));
  rig r(edition::modern);
  param::Parameter& control = *r.p->Controls()[id];
  const double centre = control.GetNormalized();
  std::uint64_t step = 0;
  for (auto _ : state) {
    for (std::size_t at = 0; at < blockFrames; at += changeEvery) {
      // A slow triangle around the default, so every chunk brings a new value.
      const double offset = static_cast<double>(step++ % 64) / 64.0 * 0.2 - 0.1;
      double v = centre + offset;
      v = v < 0 ? 0 : (v > 1 ? 1 : v);
      control.SetNormalized(v);
      r.p->AutomationParameterChanged(id, v);
      r.chunk(at, changeEvery);
    }
    benchmark::DoNotOptimize(r.outL.data());
    benchmark::DoNotOptimize(r.outR.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(control.Name);
  frameCounter(state);
}

BENCHMARK(BM_Program)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {static_cast<int>(edition::modern)}})
    ->ArgNames({"program", "edition"});
BENCHMARK(BM_Program)
    ->ArgsProduct({{0, 8},
                   {static_cast<int>(edition::legacyOrlen), static_cast<int>(edition::generic)}})
    ->ArgNames({"program", "edition"});
BENCHMARK(BM_DefaultChangeEvery32)->DenseRange(0, 4)->ArgName("param");

}  // namespace
