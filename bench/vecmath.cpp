// The vector-math kernels in their portable, SSE2 and AVX2 forms on 4096-element blocks, taken
// from the registry as the module fills it. The AVX2 forms are left out on processors without
// AVX2.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ostrel-vecmath/arch/amd64/avx2/kernels.hpp"
#include "ostrel-vecmath/arch/amd64/sse2/kernels.hpp"
#include "ostrel-vecmath/arch/generic/kernels.hpp"
#include "ostrel-vecmath/internal/registry/op_registry.hpp"
#include "support/processor_features.hpp"

namespace {

using namespace ostrel::vecmath;
using registry::OpEntry;

constexpr std::size_t kBlock = 4096;

// Input and output of one benchmark run. The buffers persist across iterations, so in-place
// kernels keep working on what the previous call left.
struct Blocks {
  std::vector<double> a, b, c, dst;
  std::vector<float> re, im, cosW, sinW, decay, gain, fdst;
  registry::DitherField field{};
  // Position in field: the dither kernels take it and their return value replaces it, so the next
  // call carries on from there.
  int pos = 0;

  // cosW squared plus sinW squared is about 0.9999999985 and decay is 1, so repeated rotation of
  // re and im barely changes their magnitude.
  Blocks()
      : a(kBlock), b(kBlock), c(kBlock), dst(kBlock), re(kBlock, 0.5f), im(kBlock, 0.25f),
        cosW(kBlock, 0.99995f), sinW(kBlock, 0.0099998f), decay(kBlock, 1),
        gain(kBlock, 0.125f), fdst(kBlock) {
    // a runs from -0.03 to 0.066 and so has both signs; b runs from 0.75 down to 0.706. Their
    // periods, 97 and 89, share no factor, so a pair of values first repeats after 8633 elements,
    // beyond the block.
    for (std::size_t i = 0; i < kBlock; ++i) {
      a[i] = 0.001 * static_cast<double>(i % 97) - 0.03;
      b[i] = 0.75 - 0.0005 * static_cast<double>(i % 89);
      c[i] = 0.25;
    }
    for (std::size_t i = 0; i < field.size(); ++i) field[i] = 2654435761u * (i + 1);
  }
};

using Kernel = std::function<void(const OpEntry&, Blocks&)>;

// One kernel to measure: present tells whether an entry supplies it, and run makes one call on a
// whole block, so the cost of the std::function is paid once per 4096 elements.
struct Case {
  const char* name;
  bool (*present)(const OpEntry&);
  Kernel run;
};

// Takes the member pointer as a template argument, which makes each instance a plain function that
// fits Case::present.
template <auto Member>
bool has(const OpEntry& e) {
  return e.*Member != nullptr;
}

const Case kCases[] = {
    {"AddBlock", has<&OpEntry::AddBlock>, [](auto& e, Blocks& s) { e.AddBlock(s.dst, s.a, s.b); }},
    {"AddBlockInPlace", has<&OpEntry::AddBlockInPlace>,
     [](auto& e, Blocks& s) { e.AddBlockInPlace(s.dst, s.a); }},
    {"MulBlock", has<&OpEntry::MulBlock>, [](auto& e, Blocks& s) { e.MulBlock(s.dst, s.a, s.b); }},
    {"MulBlockInPlace", has<&OpEntry::MulBlockInPlace>,
     [](auto& e, Blocks& s) { e.MulBlockInPlace(s.dst, s.b); }},
    {"ScaleBlock", has<&OpEntry::ScaleBlock>,
     [](auto& e, Blocks& s) { e.ScaleBlock(s.dst, s.a, 0.5); }},
    {"ScaleBlockInPlace", has<&OpEntry::ScaleBlockInPlace>,
     [](auto& e, Blocks& s) { e.ScaleBlockInPlace(s.dst, 0.999); }},
    {"AddMulBlock", has<&OpEntry::AddMulBlock>,
     [](auto& e, Blocks& s) { e.AddMulBlock(s.dst, s.a, s.b, 0.5); }},
    {"MulAddBlock", has<&OpEntry::MulAddBlock>,
     [](auto& e, Blocks& s) { e.MulAddBlock(s.dst, s.a, s.b, s.c); }},
    {"AddScaledBlockInPlace", has<&OpEntry::AddScaledBlockInPlace>,
     [](auto& e, Blocks& s) { e.AddScaledBlockInPlace(s.dst, s.a, 0.5); }},
    {"MaxAbs", has<&OpEntry::MaxAbs>,
     [](auto& e, Blocks& s) { benchmark::DoNotOptimize(e.MaxAbs(s.a)); }},
    {"Sum", has<&OpEntry::Sum>, [](auto& e, Blocks& s) { benchmark::DoNotOptimize(e.Sum(s.a)); }},
    {"DotProduct", has<&OpEntry::DotProduct>,
     [](auto& e, Blocks& s) { benchmark::DoNotOptimize(e.DotProduct(s.a, s.b)); }},
    {"Magnitude", has<&OpEntry::Magnitude>,
     [](auto& e, Blocks& s) { e.Magnitude(s.dst, s.a, s.b); }},
    {"Power", has<&OpEntry::Power>, [](auto& e, Blocks& s) { e.Power(s.dst, s.a, s.b); }},
    {"GenerateTPDF", has<&OpEntry::GenerateTPDF>,
     [](auto& e, Blocks& s) { s.pos = e.GenerateTPDF(s.dst, 0x1p-40, s.field, s.pos); }},
    {"AddDitherTPDF", has<&OpEntry::AddDitherTPDF>,
     [](auto& e, Blocks& s) { s.pos = e.AddDitherTPDF(s.dst, 0x1p-40, s.field, s.pos); }},
    {"RotateDecayComplexF32", has<&OpEntry::RotateDecayComplexF32>,
     [](auto& e, Blocks& s) { e.RotateDecayComplexF32(s.re, s.im, s.cosW, s.sinW, s.decay); }},
    {"RotateDecayAccumulateF32", has<&OpEntry::RotateDecayAccumulateF32>,
     [](auto& e, Blocks& s) {
       e.RotateDecayAccumulateF32(s.fdst, s.re, s.im, s.cosW, s.sinW, s.decay, s.gain);
     }},
};

bool registerAll() {
  avx2::Init();
  sse2::Init();
  generic::Init();
  const std::vector<OpEntry> entries = registry::Global()->Entries();
  for (const Case& tc : kCases) {
    // Portable first, then SSE2, then AVX2, so each kernel's rows read as a comparison.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      // A copy, because entries is gone when this function returns while the benchmark body runs
      // later; the lambda holds its own e and run.
      const OpEntry e = *it;
      if (!tc.present(e)) continue;
      if (e.Name == "avx2" && !support::DetectProcessorFeatures().RunsAVX2Units()) continue;
      const std::string name = std::string(tc.name) + "/" + std::string(e.Name);
      benchmark::RegisterBenchmark(name.c_str(), [e, run = tc.run](benchmark::State& state) {
        // Built anew for each run and outside the timed loop, so one kernel's leftovers do not
        // reach another.
        Blocks blocks;
        for (auto _ : state) {
          run(e, blocks);
          benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
      });
    }
  }
  return true;
}

// Initialised before main, so the benchmarks are registered by the time the library looks for
// them. It must stay below kCases: within a file, such objects are initialised in order of
// definition.
const bool registered = registerAll();

}  // namespace
