/*
 * Checks the aligned arrays for placement, zero contents and buffer size, and for an empty result
 * when a size is bad or memory runs out. One helper tests the layout for both element types,
 * taking the element size as a plain number so that it does not lean on sizeof. AlignPtr is also
 * tested alone, on a block whose own alignment is known.
 */
#include "ostrel-fft/internal/memory/aligned.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "ostrel-fft/internal/testkit/alloc/counter.hpp"

namespace ostrel::fft::memory {
namespace {

template <class A>
void expectAligned(const A& a, std::int64_t n, std::size_t elem) {
  // Fatal, as the pointer checks and the loop below rely on the view having n elements.
  ASSERT_EQ(a.View.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(a.Buffer.size(), static_cast<std::size_t>(n) * elem + 63);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.View.data()) % AlignmentBytes, 0u);
  const auto* lo = a.Buffer.data();
  const auto* first = reinterpret_cast<const std::byte*>(a.View.data());
  const auto* last = reinterpret_cast<const std::byte*>(a.View.data() + a.View.size());
  EXPECT_GE(first, lo);
  // The 63 spare bytes cover the worst shift, so even a first element moved by 63 leaves the last
  // one inside the buffer.
  EXPECT_LE(last, lo + a.Buffer.size());
  for (const auto& c : a.View) {
    ASSERT_EQ(c.re, 0);
    ASSERT_EQ(c.im, 0);
  }
}

TEST(AllocAligned, ViewInsideItsBufferOnABoundary) {
  for (std::int64_t n : {1, 2, 7, 64, 1000}) {
    expectAligned(AllocAlignedComplex64(n), n, 8);
    expectAligned(AllocAlignedComplex128(n), n, 16);
  }
  // One element: 71 bytes, 79 in double precision.
  EXPECT_EQ(AllocAlignedComplex64(1).Buffer.size(), 71u);
  EXPECT_EQ(AllocAlignedComplex128(1).Buffer.size(), 79u);
}

TEST(AllocAligned, MovingTheOwnerKeepsTheView) {
  auto a = AllocAlignedComplex128(5);
  auto* p = a.View.data();
  // Moving a vector hands over its heap block, and the span keeps its pointer, so the address must
  // not change.
  auto b = std::move(a);
  EXPECT_EQ(b.View.data(), p);
  EXPECT_EQ(reinterpret_cast<std::byte*>(p) >= b.Buffer.data(), true);
}

TEST(AllocAligned, EmptyForBadOrOverflowingSizes) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // kMax/16 elements need about 2^63 + 63 bytes in double precision: beyond any allocation,
  // and n*16 + 63 must not be allowed to wrap to a small buffer.
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, kMax, kMax / 8}) {
    // kMax is stopped by the wrap check; kMax / 8 = 2^60 - 1 passes it, but its 2^63 + 55 bytes
    // exceed the buffer's max_size().
    const auto s = AllocAlignedComplex64(n);
    EXPECT_TRUE(s.View.empty() && s.Buffer.empty()) << n;
  }
  // With 16-byte elements the wrap limit is 2^60 - 4, so kMax / 8 is stopped there, while kMax /
  // 16 + 1 = 2^59 gets as far as max_size().
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, kMax, kMax / 8, kMax / 16 + 1}) {
    const auto d = AllocAlignedComplex128(n);
    EXPECT_TRUE(d.View.empty() && d.Buffer.empty()) << n;
  }
}

TEST(AllocAligned, EmptyWhenMemoryRunsOut) {
  std::optional<testkit::ScopedFailingAllocations> failing(std::in_place);
  const auto s = AllocAlignedComplex64(1000);
  const auto d = AllocAlignedComplex128(1000);
  failing.reset();
  EXPECT_TRUE(s.View.empty() && s.Buffer.empty());
  EXPECT_TRUE(d.View.empty() && d.Buffer.empty());
}

TEST(AlignPtr, RoundsUpToTheBoundary) {
  alignas(64) std::byte block[192];
  // An address already on a boundary stays put, since adding 63 does not reach the next multiple.
  EXPECT_EQ(AlignPtr(block, 64), block);
  EXPECT_EQ(AlignPtr(block + 1, 64), block + 64);
  EXPECT_EQ(AlignPtr(block + 63, 64), block + 64);
  EXPECT_EQ(AlignPtr(block + 65, 64), block + 128);
}

}  // namespace
}  // namespace ostrel::fft::memory
