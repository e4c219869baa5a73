#pragma once
// Checks both member tables (the portable codelets and the staged ones) keep: each runs over a
// whole table, so a fatal failure ends the check as it ends the test that calls it.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "ostrel-fft/internal/kernels/members_test.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels::testing {

// The twiddle table an N-point member takes.
template <class C>
std::vector<C> twiddles(std::int64_t n) {
  return math::ComputeTwiddleFactors<C>(n);
}

// The descriptor checks of every member; the caller's comment says what they hold it to.
template <class Table>
void CheckDescriptors(const Table& members) {
  for (const auto& m : members) {
    SCOPED_TRACE(m.r.Name);
    EXPECT_TRUE(testkit::CheckAccuracy(m.r));
    EXPECT_TRUE(testkit::CheckInPlace(m.r));
    EXPECT_TRUE(testkit::CheckRefusals(m.r));
  }
}

// dst = src with a separate scratch: scratch[0, N) afterwards holds what the member's buffer
// pattern leaves there.
template <class C, class Table>
void CheckScratchAfterInPlaceCall(const Table& members) {
  for (const auto& m : members) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    std::vector<C> both = testkit::RandomInput<C>(m.r.N, 12);
    const std::vector<C> scratch0 = testkit::RandomInput<C>(m.r.N, 13);
    std::vector<C> scratch = scratch0;
    ASSERT_TRUE(m.r.Fn(both, both, tw, scratch));
    switch (m.afterInPlace) {
      case ScratchAfterInPlace::Untouched:
        EXPECT_TRUE(BitsEqual<C>(scratch, scratch0));
        break;
      case ScratchAfterInPlace::Result:
        EXPECT_TRUE(BitsEqual<C>(scratch, both));
        break;
      case ScratchAfterInPlace::Unscaled: {
        std::vector<C> scaled = scratch;
        for (C& c : scaled) c = scaleParts(c, Real<C>(1) / static_cast<Real<C>>(n));
        EXPECT_TRUE(BitsEqual<C>(scaled, both));
        break;
      }
      case ScratchAfterInPlace::Any:
        EXPECT_FALSE(BitsEqual<C>(scratch, scratch0));
        break;
    }
  }
}

// dst, src and scratch one array: right for the members that read every input before any store. dst
// one element after src: right for those that read every input before storing to dst.
template <class C, class Table>
void CheckOverlappingBuffers(const Table& members) {
  for (const auto& m : members) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    const std::vector<C> input = testkit::RandomInput<C>(m.r.N, 14);
    if (m.oneArray) {
      std::vector<C> one = input;
      ASSERT_TRUE(m.r.Fn(one, one, tw, one));
      EXPECT_TRUE(testkit::MatchesReference<C>(one, input, m.r.Inverse)) << "dst = src = scratch";
    }
    if (m.readsAllBeforeDst) {
      std::vector<C> shared(n + 1);
      std::copy(input.begin(), input.end(), shared.begin());
      std::vector<C> scratch(n);
      const std::span<C> all(shared);
      ASSERT_TRUE(m.r.Fn(all.subspan(1), all.first(n), tw, scratch));
      EXPECT_TRUE(testkit::MatchesReference<C>(all.subspan(1), input, m.r.Inverse))
          << "dst = src + 1";
    }
  }
}

}  // namespace ostrel::fft::kernels::testing
