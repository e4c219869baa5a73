// The engine runs on the transform path: this file counts every allocation of the executable and
// requires none in a second transform of the same size on the same thread, through every stage
// road and the leaf step; and with allocations failing, the scratch pool and the leaf step lose
// nothing and still compute.

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/fft/engine.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix2.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"
#include "ostrel-fft/internal/testkit/alloc/counter.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::fft {
namespace {

template <class C>
void secondTransformsAllocateNothing() {
  kernels::InitCodeletRegistration();
  initEngineFunctions();
  registry::CodeletEntry<C> leaf;
  leaf.Size = 8;
  if constexpr (std::is_same_v<C, Complex64>) {
    leaf.Forward = kernels::forwardDIT8Radix2Complex64;
    leaf.Inverse = kernels::inverseDIT8Radix2Complex64;
  } else {
    leaf.Forward = kernels::forwardDIT8Radix2Complex128;
    leaf.Inverse = kernels::inverseDIT8Radix2Complex128;
  }
  // Inline, wide scalar, table (portable and AVX2) stages; with and without the leaf.
  const std::vector<std::vector<int>> lists = {{4, 3, 7}, {11, 8, 2}, {5, 5, 5}, {2, 4, 4, 8},
                                               {7, 4, 4}, {3, 4, 8}};
  for (const auto& r : lists) {
    std::int64_t n = 1;
    for (int x : r) n *= x;
    const registry::CodeletEntry<C>* withLeaf = r.back() == 8 ? &leaf : nullptr;
    const std::vector<C> in = testkit::RandomInput<C>(n, 1);
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(n);
    std::vector<C> out(n), work(n);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " inverse " << inverse);
      auto run = [&] {
        if constexpr (std::is_same_v<C, Complex64>) {
          MixedRadixTransform64(out, in, work, n, 1, 1, r, tw, inverse, withLeaf);
        } else {
          MixedRadixTransform128(out, in, work, n, 1, 1, r, tw, inverse, withLeaf);
        }
      };
      run();
      testkit::StartCountingAllocations();
      run();
      EXPECT_EQ(testkit::StopCountingAllocations(), 0);
    }
  }
}

TEST(EngineAllocation, SecondTransformAllocatesNothing) {
  secondTransformsAllocateNothing<Complex64>();
  secondTransformsAllocateNothing<Complex128>();
}

template <class C>
const registry::CodeletEntry<C>* registeredEntry(std::string_view signature) {
  const registry::CodeletRegistry<C>& reg = []() -> const registry::CodeletRegistry<C>& {
    if constexpr (std::is_same_v<C, Complex64>) {
      return registry::Registry64.value;
    } else {
      return registry::Registry128.value;
    }
  }();
  for (const auto& [size, list] : reg.snapshot()->bySize) {
    for (const auto& e : list->entries) {
      if (e.Signature == signature) return &e;
    }
  }
  return nullptr;
}

// A leaf with twiddle hooks takes its table from the prepared-twiddle cache on every call; a
// hit must not build a key (a signature longer than the short-string buffer would allocate).
// The recursive step is called directly: its last radix is the leaf's whole size.
template <class C>
void hookedLeafHitsAllocateNothing() {
  kernels::InitCodeletRegistration();
  initEngineFunctions();
  struct Case {
    std::vector<int> radices;
    std::string_view leaf;
  };
  const Case cases[] = {{{3, 256}, "dit256_radix8ladder_generic"},
                        {{5, 512}, "dit512_radix8ladder_avx2"},
                        {{3, 4, 256}, "dit256_radix4_avx2"}};
  for (const auto& c : cases) {
    const registry::CodeletEntry<C>* leaf = registeredEntry<C>(c.leaf);
    ASSERT_NE(leaf, nullptr) << c.leaf;
    ASSERT_NE(leaf->PrepareTwiddle, nullptr) << c.leaf;
    std::int64_t n = 1;
    for (int x : c.radices) n *= x;
    const std::vector<C> in = testkit::RandomInput<C>(n, 2);
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(n);
    std::vector<C> out(n), work(n);
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " leaf " << c.leaf << " inverse " << inverse);
      auto run = [&] {
        if constexpr (std::is_same_v<C, Complex64>) {
          mixedRadixRecursivePingPongComplex64AVX2(out, in, work, n, 1, 1, c.radices, tw, inverse,
                                                   leaf);
        } else {
          mixedRadixRecursivePingPongComplex128AVX2(out, in, work, n, 1, 1, c.radices, tw, inverse,
                                                    leaf);
        }
      };
      run();
      testkit::StartCountingAllocations();
      run();
      EXPECT_EQ(testkit::StopCountingAllocations(), 0);
      if (!inverse) {
        EXPECT_TRUE(testkit::MatchesReference<C>(out, in, false));
      }
    }
  }
}

TEST(EngineAllocation, HookedLeafCacheHitsAllocateNothing) {
  if (!cpu::UsesAVX2(cpu::DetectFeatures())) {
    GTEST_SKIP() << "the leaf step and the AVX2 leaves need AVX2 with FMA";
  }
  hookedLeafHitsAllocateNothing<Complex64>();
  hookedLeafHitsAllocateNothing<Complex128>();
}

// On a fresh thread (an empty pool): a lease that cannot be made is empty; one whose array cannot
// grow (memory ran out, or more elements than an array holds) is empty and the array stays in the
// pool, handed out again once memory is back.
TEST(EngineAllocation, ScratchLeaseIsEmptyWhenMemoryRunsOutAndThePoolKeepsItsArrays) {
  std::size_t fresh = 1, grown = 1, again = 0;
  long refused = 0;
  const Complex64* first = nullptr;
  const Complex64* back = nullptr;
  std::thread([&] {
    {
      testkit::ScopedFailingAllocations failing;
      MRScratch64 none(16);
      fresh = none.span().size();
    }
    {
      MRScratch64 a(16);
      first = a.span().data();
    }
    {
      testkit::ScopedFailingAllocations failing;
      MRScratch64 big(4096);
      grown = big.span().size();
      refused = failing.Refused();
    }
    {
      MRScratch64 absurd(std::int64_t{1} << 62);
      grown += absurd.span().size();
    }
    MRScratch64 b(16);
    again = b.span().size();
    back = b.span().data();
  }).join();
  EXPECT_EQ(fresh, 0u);
  EXPECT_EQ(grown, 0u);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(again, 16u);
  EXPECT_EQ(back, first) << "the array whose growth failed went back to the pool";
}

// A leaf step that cannot lease its arrays computes the level by the portable step: the same bits
// as without a leaf.
TEST(EngineAllocation, LeafStepWithoutMemoryFallsBackToThePortableStep) {
  kernels::InitCodeletRegistration();
  initEngineFunctions();
  registry::CodeletEntry<Complex64> leaf;
  leaf.Size = 8;
  leaf.Forward = kernels::forwardDIT8Radix2Complex64;
  leaf.Inverse = kernels::inverseDIT8Radix2Complex64;
  const std::vector<int> r = {3, 8};
  const std::int64_t n = 24;
  const std::vector<Complex64> in = testkit::RandomInput<Complex64>(n, 5);
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(n);
  leafTwiddle64(8);  // the shared table exists already; only the leases are left to fail
  std::vector<Complex64> want(n), got(n), work(n);
  MixedRadixTransform64(want, in, work, n, 1, 1, r, tw, false, nullptr);
  long refused = 0;
  std::thread([&] {
    testkit::ScopedFailingAllocations failing;
    MixedRadixTransform64(got, in, work, n, 1, 1, r, tw, false, &leaf);
    refused = failing.Refused();
  }).join();
  EXPECT_GT(refused, 0);
  EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(Complex64) * n), 0);
}

}  // namespace
}  // namespace ostrel::fft::fft
