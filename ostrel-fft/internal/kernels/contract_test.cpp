// The contract every portable codelet keeps, checked over the table of all 48.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ostrel-fft/internal/kernels/buffer_checks_test.hpp"
#include "ostrel-fft/internal/kernels/members_test.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels::testing {
namespace {

using testkit::CanaryArray;
using testkit::MatchesReference;
using testkit::RandomInput;

template <class C>
class Contract : public Initialised<C> {};
TYPED_TEST_SUITE(Contract, ElementTypes);

// Accuracy (inverse included), src untouched, guards intact, scratch per the member's rule, no
// twiddle read above the highest entry, dst = src bit-identical to separate arrays, and each view
// one short refused with nothing written.
TYPED_TEST(Contract, DescriptorChecks) {
  ASSERT_EQ(Members<TypeParam>().size(), 24u);
  CheckDescriptors(Members<TypeParam>());
}

// Views three elements longer than N: only dst[0, N) changes (and scratch[0, N) where the member
// always writes it); twiddle entries from N on are never read.
TYPED_TEST(Contract, LongerViewsChangeOnlyTheFirstN) {
  using C = TypeParam;
  for (const auto& m : Members<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> input = RandomInput<C>(m.r.N + 3, 7);
    std::vector<C> tw = twiddles<C>(m.r.N);
    tw.resize(n + 3, CanaryArray<C>::guardValue());
    CanaryArray<C> src{std::span<const C>(input)};
    CanaryArray<C> dst{std::span<const C>(RandomInput<C>(m.r.N + 3, 8))};
    CanaryArray<C> scratch{std::span<const C>(RandomInput<C>(m.r.N + 3, 9))};
    const auto dst0 = dst.Snapshot();
    const auto scratch0 = scratch.Snapshot();
    const auto src0 = src.Snapshot();
    ASSERT_TRUE(m.r.Fn(dst.View(), src.ConstView(), tw, scratch.View()));
    EXPECT_TRUE(MatchesReference<C>(dst.ConstView().first(n), std::span<const C>(input).first(n),
                                    m.r.Inverse));
    EXPECT_TRUE(src.Unchanged(src0));
    EXPECT_TRUE(BitsEqual<C>(dst.ConstView().subspan(n),
                             std::span<const C>(dst0).subspan(CanaryArray<C>::kGuard + n, 3)));
    if (m.r.Scratch == ScratchRule::Always) {
      EXPECT_TRUE(BitsEqual<C>(scratch.ConstView().subspan(n), std::span<const C>(scratch0).subspan(
                                                                   CanaryArray<C>::kGuard + n, 3)));
    } else {
      EXPECT_TRUE(scratch.Unchanged(scratch0));
    }
  }
}

// The impulse gives N ones forward and N values 1/N inverse, exactly; the inverse of N ones is
// the impulse exactly, except for the direct transform whose sums of rounded roots leave residues.
TYPED_TEST(Contract, ImpulseAndOnesAreExact) {
  using C = TypeParam;
  using R = Real<C>;
  for (const auto& m : Members<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    std::vector<C> impulse(n, C{0, 0});
    impulse[0] = C{1, 0};
    std::vector<C> out(n);
    std::vector<C> scratch(n);
    ASSERT_TRUE(m.r.Fn(out, impulse, tw, scratch));
    const R each = m.r.Inverse ? R(1) / static_cast<R>(n) : R(1);
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(out[k].re, each) << k;
      EXPECT_EQ(out[k].im, R(0)) << k;
    }
    if (!m.r.Inverse ||
        m.r.Fn == pick<C>(&inverseDIT32Radix32Complex64, &inverseDIT32Radix32Complex128)) {
      continue;
    }
    const std::vector<C> ones(n, C{1, 0});
    ASSERT_TRUE(m.r.Fn(out, ones, tw, scratch));
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(out[k].re, k == 0 ? R(1) : R(0)) << k;
      EXPECT_EQ(out[k].im, R(0)) << k;
    }
  }
}

// A NaN in any one input element reaches every output.
TYPED_TEST(Contract, OneNaNReachesEveryOutput) {
  using C = TypeParam;
  const Real<C> nan = std::numeric_limits<Real<C>>::quiet_NaN();
  for (const auto& m : Members<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, n / 2 + 1, n - 1}) {
      std::vector<C> input = RandomInput<C>(m.r.N, 11);
      (at % 2 == 0 ? input[at].re : input[at].im) = nan;
      std::vector<C> out(n);
      std::vector<C> scratch(n);
      ASSERT_TRUE(m.r.Fn(out, input, tw, scratch));
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_TRUE(std::isnan(out[k].re) || std::isnan(out[k].im))
            << "NaN at " << at << ", out " << k;
      }
    }
  }
}

TYPED_TEST(Contract, ScratchAfterInPlaceCall) {
  CheckScratchAfterInPlaceCall<TypeParam>(Members<TypeParam>());
}

TYPED_TEST(Contract, OverlappingBuffers) {
  CheckOverlappingBuffers<TypeParam>(Members<TypeParam>());
}

// dst and src beginning at the same element with src one longer: the same-start members compute
// in scratch and copy; the SameSlice member computes in dst and leaves scratch alone; dst gets
// the same values either way.
TYPED_TEST(Contract, SameStartWithLongerSource) {
  using C = TypeParam;
  for (const auto& m : Members<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    const std::vector<C> input = RandomInput<C>(m.r.N + 1, 15);
    std::vector<C> apart(n);
    std::vector<C> scratch(n);
    ASSERT_TRUE(m.r.Fn(apart, input, tw, scratch));
    std::vector<C> shared = input;
    const std::vector<C> scratch0 = RandomInput<C>(m.r.N, 16);
    scratch = scratch0;
    const std::span<C> all(shared);
    ASSERT_TRUE(m.r.Fn(all.first(n), all, tw, scratch));
    EXPECT_TRUE(BitsEqual<C>(all.first(n), apart));
    EXPECT_TRUE(BitsEqual<C>(all.subspan(n), std::span<const C>(input).subspan(n)));
    const bool scratchWritten = !BitsEqual<C>(scratch, scratch0);
    EXPECT_EQ(scratchWritten, m.test == DstIsSrc::SameStart || m.r.Scratch == ScratchRule::Always);
  }
}

// Entries a member never reads may hold anything: tw[0] where the product is skipped, and every
// entry above the highest one read.
TYPED_TEST(Contract, UnreadTwiddlesChangeNothing) {
  using C = TypeParam;
  for (const auto& m : Members<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    std::vector<C> garbage = tw;
    const std::size_t from = m.r.HighestTwiddleRead < 0 ? 0 : m.r.HighestTwiddleRead + 1;
    for (std::size_t k = from; k < n; ++k) garbage[k] = C{Real<C>(3.5), Real<C>(-7)};
    if (m.firstTwiddleRead == 1) garbage[0] = C{Real<C>(0.25), Real<C>(9)};
    const std::vector<C> input = RandomInput<C>(m.r.N, 17);
    std::vector<C> want(n);
    std::vector<C> got(n);
    std::vector<C> scratch(n);
    ASSERT_TRUE(m.r.Fn(want, input, tw, scratch));
    ASSERT_TRUE(m.r.Fn(got, input, garbage, scratch));
    EXPECT_TRUE(BitsEqual<C>(got, want));
  }
}

}  // namespace
}  // namespace ostrel::fft::kernels::testing
