#include "ostrel-fft/internal/cpu/cpu.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace ostrel::fft::cpu {
namespace {

constexpr std::uint32_t b(int n) { return std::uint32_t{1} << n; }

// Leaf 1 ECX bits.
constexpr std::uint32_t kSSE3 = b(0), kSSSE3 = b(9), kFMA = b(12), kSSE41 = b(19), kOSXSAVE = b(27),
                        kAVX = b(28);
// Leaf 1 EDX, leaf 7 EBX.
constexpr std::uint32_t kSSE2 = b(26);
constexpr std::uint32_t kAVX2 = b(5), kAVX512F = b(16);

ProbeValues probe(std::uint32_t maxLeaf, std::uint32_t ecx1, std::uint32_t ebx7, std::uint64_t xcr0,
                  std::uint32_t eax1 = 0) {
  ProbeValues v;
  v.leaf0.eax = maxLeaf;
  // "GenuineIntel" in EBX, EDX, ECX.
  std::memcpy(&v.leaf0.ebx, "Genu", 4);
  std::memcpy(&v.leaf0.edx, "ineI", 4);
  std::memcpy(&v.leaf0.ecx, "ntel", 4);
  v.leaf1.eax = eax1;
  v.leaf1.ecx = ecx1;
  v.leaf1.edx = kSSE2;
  v.leaf7.ebx = ebx7;
  v.xcr0 = xcr0;
  return v;
}

TEST(DecodeFeatures, InstructionSetsNeedTheSystemsStateToo) {
  constexpr std::uint32_t kAll1 = kSSE3 | kSSSE3 | kFMA | kSSE41 | kOSXSAVE | kAVX;
  struct Case {
    const char* what;
    ProbeValues v;
    bool sse3, avx, avx2, fma, avx512;
  };
  const Case cases[] = {
      {"everything enabled", probe(7, kAll1, kAVX2 | kAVX512F, 0xE7), true, true, true, true, true},
      {"YMM state off: FMA stays", probe(7, kAll1, kAVX2 | kAVX512F, 0x3), true, false, false, true, false},
      {"OSXSAVE clear: XCR0 ignored", probe(7, kAll1 & ~kOSXSAVE, kAVX2, 0xE7), true, false, false, true, false},
      {"ZMM state off", probe(7, kAll1, kAVX2 | kAVX512F, 0x7), true, true, true, true, false},
      {"ZMM partly on", probe(7, kAll1, kAVX2 | kAVX512F, 0x67), true, true, true, true, false},
      {"AVX-512F without AVX2", probe(7, kAll1, kAVX512F, 0xE7), true, true, false, true, true},
      {"AVX2 without FMA", probe(7, kAll1 & ~kFMA, kAVX2, 0x7), true, true, true, false, false},
      {"leaf 7 out of range", probe(6, kAll1, kAVX2 | kAVX512F, 0xE7), true, true, false, true, false},
      {"SSE2 only", probe(7, 0, 0, 0), false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const Features f = DecodeFeatures(c.v);
    EXPECT_TRUE(f.HasSSE && f.HasSSE2) << c.what;
    EXPECT_EQ(f.HasSSE3, c.sse3) << c.what;
    EXPECT_EQ(f.HasSSSE3, c.sse3) << c.what;
    EXPECT_EQ(f.HasSSE41, c.sse3) << c.what;
    EXPECT_EQ(f.HasAVX, c.avx) << c.what;
    EXPECT_EQ(f.HasAVX2, c.avx2) << c.what;
    EXPECT_EQ(f.HasFMA, c.fma) << c.what;
    EXPECT_EQ(f.HasAVX512, c.avx512) << c.what;
    EXPECT_FALSE(f.HasNEON || f.ForceGeneric) << c.what;
    EXPECT_EQ(f.Architecture, "amd64") << c.what;
    EXPECT_EQ(f.CPUVendor, "GenuineIntel") << c.what;
  }
}

TEST(DecodeFeatures, NoBasicLeaves) {
  ProbeValues v = probe(0, ~0u, ~0u, ~0ull, 0x906EA);
  v.leaf1.edx = ~0u;
  const Features f = DecodeFeatures(v);
  Features want;
  want.HasSSE = true;
  want.Architecture = "amd64";
  EXPECT_EQ(f, want);
}

TEST(DecodeFeatures, FamilyAndModel) {
  struct Case {
    std::uint32_t eax;
    std::uint32_t family, model;
  };
  // EAX: extended family 27..20, extended model 19..16, base family 11..8, base model 7..4.
  const Case cases[] = {
      {0x00100F00, 16, 0},     // base family 15 + extended family 1
      {0x00800F10, 23, 1},     // family 15 also takes the extended model: 0x1 + 16*0
      {0x00A20F12, 25, 0x21},  // family 0x19, model 0x21
      {0x000906E0, 6, 0x9E},   // base family 6 takes the extended model
      {0x00090580, 5, 8},      // base family 5 ignores bits 16..19
      {0x0FF90480, 4, 8},      // and the extended family
  };
  for (const auto& c : cases) {
    const Features f = DecodeFeatures(probe(1, 0, 0, 0, c.eax));
    EXPECT_EQ(f.CPUFamily, c.family) << std::hex << c.eax;
    EXPECT_EQ(f.CPUModel, c.model) << std::hex << c.eax;
  }
}

// A scripted processor that records what the probe executed.
struct FakeCPU {
  ProbeValues values;
  std::vector<std::uint32_t> leaves;
  int xgetbvCalls = 0;

  ProbeOps ops() {
    return ProbeOps{
        [](std::uint32_t leaf, std::uint32_t, void* ctx) {
          auto* self = static_cast<FakeCPU*>(ctx);
          self->leaves.push_back(leaf);
          return leaf == 0 ? self->values.leaf0 : leaf == 1 ? self->values.leaf1 : self->values.leaf7;
        },
        [](void* ctx) {
          auto* self = static_cast<FakeCPU*>(ctx);
          ++self->xgetbvCalls;
          return self->values.xcr0;
        },
        this};
  }
};

TEST(ReadProbe, ReadsOnlyWhatTheProcessorHas) {
  struct Case {
    const char* what;
    ProbeValues v;
    std::vector<std::uint32_t> leaves;
    int xgetbv;
  };
  const Case cases[] = {
      {"full", probe(13, kOSXSAVE, kAVX2, 0xE7), {0, 1, 7}, 1},
      {"OSXSAVE clear never runs XGETBV", probe(13, kAVX | kFMA, kAVX2, 0xE7), {0, 1, 7}, 0},
      {"below leaf 7", probe(6, kOSXSAVE, kAVX2, 0x7), {0, 1}, 1},
      {"no basic leaves", probe(0, kOSXSAVE, kAVX2, 0x7), {0}, 0},
  };
  for (const auto& c : cases) {
    FakeCPU cpu{c.v, {}, 0};
    const ProbeValues got = ReadProbe(cpu.ops());
    EXPECT_EQ(cpu.leaves, c.leaves) << c.what;
    EXPECT_EQ(cpu.xgetbvCalls, c.xgetbv) << c.what;
    EXPECT_EQ(got.xcr0, c.xgetbv != 0 ? c.v.xcr0 : 0u) << c.what;
  }
}

// The live record agrees with the compiler's own probe: natively and under each emulated
// processor (CTest runs this test under qemu-x86_64 -cpu qemu64,-pni / qemu64 / max,-fma / max).
TEST(LiveFeatures, MatchCompilerProbe) {
  __builtin_cpu_init();
  const Features f = DetectFeatures();
  EXPECT_TRUE(f.HasSSE);
  EXPECT_EQ(f.HasSSE2, __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(f.HasSSE3, __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ(f.HasSSSE3, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ(f.HasSSE41, __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ(f.HasAVX, __builtin_cpu_supports("avx") != 0);
  EXPECT_EQ(f.HasAVX2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(f.HasAVX512, __builtin_cpu_supports("avx512f") != 0);
  // The compiler's probe reports FMA only with AVX state enabled; the record reads CPUID alone.
  if (f.HasAVX) {
    EXPECT_EQ(f.HasFMA, __builtin_cpu_supports("fma") != 0);
  }
  EXPECT_EQ(f.Architecture, "amd64");
  EXPECT_EQ(f.CPUVendor.size(), 12u);
  EXPECT_FALSE(f.ForceGeneric || f.HasNEON);
  EXPECT_EQ(DetectFeatures(), f);
  EXPECT_EQ(ProcessDetections(), 1);
  std::printf("features: sse3=%d avx=%d avx2=%d fma=%d avx512=%d vendor=%s family=%u model=%u\n",
              f.HasSSE3, f.HasAVX, f.HasAVX2, f.HasFMA, f.HasAVX512, f.CPUVendor.c_str(), f.CPUFamily,
              f.CPUModel);
}

TEST(Detector, ConcurrentFirstCallersShareOneDetection) {
  static std::atomic<int> probes{0};
  probes = 0;
  Detector d([] {
    ++probes;
    // Hold the first detection long enough that every thread arrives while it runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return NativeProbe();
  });
  constexpr int kThreads = 16;
  std::barrier start(kThreads);
  std::vector<Features> got(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      got[static_cast<std::size_t>(i)] = d.Detect();
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(probes.load(), 1);
  EXPECT_EQ(d.Detections(), 1);
  for (const auto& f : got) {
    EXPECT_EQ(f, got[0]);
  }
  EXPECT_EQ(got[0], DecodeFeatures(ReadProbe(NativeProbe())));
}

TEST(ForcedFeatures, OverrideNestsAndRestores) {
  const Features live = DetectFeatures();
  Features generic;
  generic.HasSSE = true;
  generic.ForceGeneric = true;
  {
    testing::ScopedForcedFeatures outer(generic);
    EXPECT_EQ(DetectFeatures(), generic);
    Features avx2 = live;
    avx2.HasAVX512 = !live.HasAVX512;
    {
      testing::ScopedForcedFeatures inner(avx2);
      EXPECT_EQ(DetectFeatures(), avx2);
    }
    EXPECT_EQ(DetectFeatures(), generic);
  }
  EXPECT_EQ(DetectFeatures(), live);
}

// Alone or with load work inside its window, the calibration spans at least 10 ms and measures
// the counter over all of it.
std::atomic<int> workRuns{0};
void loadWork() { workRuns.fetch_add(1); }

TEST(CycleCounter, CalibrationBusyWaitsTenMilliseconds) {
  for (void (*during)() : {static_cast<void (*)()>(nullptr), &loadWork}) {
    SCOPED_TRACE(during != nullptr ? "with work inside" : "alone");
    const int runs = workRuns.load();
    const std::int64_t c0 = ReadCycleCounter();
    const auto t0 = std::chrono::steady_clock::now();
    if (during == nullptr) {
      initCycleCounter();
    } else {
      initCycleCounterAround(during);
    }
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(workRuns.load(), runs + (during != nullptr ? 1 : 0));
    EXPECT_GT(ReadCycleCounter(), c0);
    EXPECT_GE(took, std::chrono::milliseconds(10));
    EXPECT_EQ(CounterFrequencyHz(), 0);
    // A counter slower than one tick per nanosecond would truncate to 0; every x86-64 processor
    // this runs on counts faster. Under emulation the ratio may be anything, so only its sign.
    EXPECT_GE(CyclesPerNanosecond(), 0);
  }
}

}  // namespace
}  // namespace ostrel::fft::cpu
