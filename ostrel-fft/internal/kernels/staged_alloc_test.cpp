// A codelet runs on the transform path: this file counts every allocation of the executable and
// requires none in a second call of each staged codelet on the same thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ostrel-fft/internal/kernels/staged_members_test.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* countedAlloc(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    allocations = 0;
    counting = true;
    const bool ok = m.r.Fn(out, input, tw, scratch);
    counting = false;
    EXPECT_TRUE(ok);
    EXPECT_EQ(allocations.load(), 0);
  }
}

TEST(StagedAllocations, SecondCallAllocatesNothing) {
  secondCallsAllocateNothing<Complex64>();
  secondCallsAllocateNothing<Complex128>();
}

}  // namespace
}  // namespace ostrel::fft::kernels::testing
