// A codelet runs on the transform path: this file counts every allocation of the executable and
// requires none in a second call of each staged codelet on the same thread.

#include <gtest/gtest.h>

#include "ostrel-fft/internal/kernels/staged_members_test.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/alloc/counter.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels::testing {
namespace {

template <class C>
void secondCallsAllocateNothing() {
  InitCodeletRegistration();
  for (const auto& m : StagedMembers<C>()) {
    SCOPED_TRACE(m.r.Name);
    const std::vector<C> input = testkit::RandomInput<C>(m.r.N, 1);
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(m.r.N);
    std::vector<C> out(input.size());
    std::vector<C> scratch(input.size());
    ASSERT_TRUE(m.r.Fn(out, input, tw, scratch));
    testkit::StartCountingAllocations();
    const bool ok = m.r.Fn(out, input, tw, scratch);
    const long allocations = testkit::StopCountingAllocations();
    EXPECT_TRUE(ok);
    EXPECT_EQ(allocations, 0);
  }
}

TEST(StagedAllocations, SecondCallAllocatesNothing) {
  secondCallsAllocateNothing<Complex64>();
  secondCallsAllocateNothing<Complex128>();
}

}  // namespace
}  // namespace ostrel::fft::kernels::testing
