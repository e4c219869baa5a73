// The biquad registry after load and the agreement of the block kernels it holds.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "ostrel-dsp/dsp/filter/biquad/internal/arch/amd64/avx2/process_block.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/amd64/sse2/process_block.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/generic/process_block.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"

namespace ostrel::dsp::filter::biquad::arch::registry {
namespace {

using Vec = std::vector<double>;

// The three Init calls fix the order of the entries the tests see: avx2, sse2, generic. The tests
// call this repeatedly in one process, so it relies on a later Init adding nothing.
std::vector<OpEntry> load() {
  avx2::Init();
  sse2::Init();
  generic::Init();
  return Global()->Entries();
}

// Works on a registry of its own, so the entries in Global() stay untouched. Changing e after the
// first Register must not reach the stored entry, which still has to show priority 5.
TEST(BiquadRegistry, RegisterAppendsCopiesInOrderAndNeverSorts) {
  OpRegistry r;
  OpEntry e{.Name = "x", .SIMDLevel = 1, .Priority = 5, .ProcessBlock = generic::processBlock};
  r.Register(e);
  e.Priority = 6;
  r.Register(e);  // the same level again: a second entry
  const auto got = r.Entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Priority, 5);
  EXPECT_EQ(got[1].Priority, 6);
  EXPECT_FALSE(r.Sorted());
}

TEST(BiquadRegistry, LoadRegistersEachLevelOnce) {
  // The first result is dropped on purpose: a second load that registered again would give six
  // entries instead of three.
  load();
  const auto got = load();
  ASSERT_EQ(got.size(), 3u);
  struct Want {
    const char* name;
    SIMDLevel level;
    int priority;
    ProcessBlockFn fn;
  };
  // Listed in registration order. The priorities happen to fall as well, but Sorted() is still
  // false at the end, so the order comes from the Init calls.
  const Want want[] = {{"avx2", 3, 20, avx2::processBlock},
                       {"sse2", 1, 10, sse2::processBlock},
                       {"generic", 0, 0, generic::processBlock}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].Name, want[i].name);
    EXPECT_EQ(got[i].SIMDLevel, want[i].level) << want[i].name;
    EXPECT_EQ(got[i].Priority, want[i].priority) << want[i].name;
    EXPECT_EQ(got[i].ProcessBlock, want[i].fn) << want[i].name;
  }
  EXPECT_FALSE(Global()->Sorted());
}

// Comparing bit patterns tells +0 from -0 and lets equal NaNs match, neither of which == on
// doubles does.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The two state words follow the samples, so one comparison covers output and state. A block of n
// samples gives n + 2 words, and an empty block still has its state checked.
std::vector<std::uint64_t> bits(const Vec& v, State s) {
  std::vector<std::uint64_t> out;
  for (double x : v) out.push_back(bits(x));
  out.push_back(bits(s.d0));
  out.push_back(bits(s.d1));
  return out;
}

// A resonant low-pass section and its state after some signal.
constexpr Coefficients kLowPass{0.0675, 0.135, 0.0675, -1.143, 0.4128};

// The seed depends on the length alone, so equal lengths give equal samples. The split-block test
// relies on this when it builds signal(23) afresh for each cut.
Vec signal(std::size_t n) {
  std::mt19937_64 rng(n + 17);
  std::uniform_real_distribution<double> d(-1, 1);
  Vec v(n);
  for (double& x : v) x = d(rng);
  return v;
}

TEST(BiquadForms, EveryFormComputesTheRecurrenceBitForBit) {
  for (const OpEntry& e : load()) {
    // Lengths 0 to 9 leave every remainder modulo 2, 4 and 8; 1027 is a long block with 3 samples
    // beyond a multiple of 4.
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1027}) {
      Vec buf = signal(n), want = buf;
      double d0 = 0.125, d1 = -0.0625;
      for (double& x : want) {
        const double y = kLowPass.B0 * x + d0;
        // d0 takes the old d1, so it must be updated first. The brackets matter too: adding d1 to
        // the B1 product before subtracting could round differently and break the bitwise match.
        d0 = d1 + (kLowPass.B1 * x - kLowPass.A1 * y);
        d1 = kLowPass.B2 * x - kLowPass.A2 * y;
        x = y;
      }
      const State got = e.ProcessBlock(kLowPass, 0.125, -0.0625, buf);
      EXPECT_EQ(bits(buf, got), bits(want, {d0, d1})) << e.Name << " n=" << n;
    }
  }
}

TEST(BiquadForms, OneSampleFromRestAndPassThrough) {
  // With x = 0.5, y = 2 * 0.5 = 1, d0 = 1.5 - 7 = -5.5 and d1 = 2.5 - 11 = -8.5. These values are
  // exact in binary, so plain equality is enough.
  const Coefficients c{2, 3, 5, 7, 11};
  for (const OpEntry& e : load()) {
    Vec one{0.5};
    const State s = e.ProcessBlock(c, 0, 0, one);
    EXPECT_EQ(one[0], 1);                  // B0 x
    EXPECT_EQ(s.d0, 3 * 0.5 - 7 * 1.0);    // B1 x - A1 y
    EXPECT_EQ(s.d1, 5 * 0.5 - 11 * 1.0);   // B2 x - A2 y

    const Vec input = signal(9);
    Vec buf = input;
    const State rest = e.ProcessBlock({1, 0, 0, 0, 0}, 0, 0, buf);
    EXPECT_EQ(buf, input) << e.Name;
    EXPECT_EQ(rest.d0, 0);
    EXPECT_EQ(rest.d1, 0);

    // With no samples the kernel must hand back the state it was given.
    Vec empty;
    const State same = e.ProcessBlock(c, 0.25, -0.5, empty);
    EXPECT_EQ(same.d0, 0.25);
    EXPECT_EQ(same.d1, -0.5);
  }
}

TEST(BiquadForms, SplitBlockContinuesFromReturnedState) {
  for (const OpEntry& e : load()) {
    Vec whole = signal(23);
    const State end = e.ProcessBlock(kLowPass, 0, 0, whole);
    for (std::size_t cut : {1, 3, 4, 10, 22}) {
      Vec parts = signal(23);
      const std::span<double> all(parts);
      const State mid = e.ProcessBlock(kLowPass, 0, 0, all.first(cut));
      // The second part starts from mid; starting from zero would lose the history of the first
      // cut samples.
      const State last = e.ProcessBlock(kLowPass, mid.d0, mid.d1, all.subspan(cut));
      EXPECT_EQ(bits(parts, last), bits(whole, end)) << e.Name << " cut " << cut;
    }
  }
}

}  // namespace
}  // namespace ostrel::dsp::filter::biquad::arch::registry
