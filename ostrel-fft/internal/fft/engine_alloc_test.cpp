// The engine runs on the transform path: this file counts every allocation of the executable and
// requires none in a second transform of the same size on the same thread, through every stage
// road and the leaf step.

#include <gtest/gtest.h>

#include <vector>

#include "ostrel-fft/internal/fft/engine.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix2.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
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

}  // namespace
}  // namespace ostrel::fft::fft
