// The contract of the staged codelets, checked over the table of all 56, and their exact cases.

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "ostrel-fft/internal/kernels/buffer_checks_test.hpp"
#include "ostrel-fft/internal/kernels/staged_members_test.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/small_stack.hpp"

namespace ostrel::fft::kernels::testing {
namespace {

using testkit::CanaryArray;
using testkit::MatchesReference;
using testkit::RandomInput;

template <class C>
class Staged : public ::testing::Test {
 protected:
  void SetUp() override { InitCodeletRegistration(); }
};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(Staged, ElementTypes);

template <class C>
bool bitsEqual(std::span<const C> a, std::span<const C> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0;
}

// Accuracy within the bound with every twiddle entry above the highest one read set to NaN, src
// untouched, nothing past a view, scratch untouched out of place unless the plan always writes it;
// dst = src bit-identical to separate arrays; each view one short refused with nothing written.
TYPED_TEST(Staged, DescriptorChecks) {
  ASSERT_EQ(StagedMembers<TypeParam>().size(), 34u);
  CheckDescriptors(StagedMembers<TypeParam>());
}

// The kernel table each scheme reads; a table that failed its build-time check is left empty.
std::span<const std::int64_t>* tableOfScheme(std::string_view scheme) {
  struct Row {
    std::string_view scheme;
    std::span<const std::int64_t>* table;
  };
  static const Row rows[] = {
      {"DIT128Radix2", &bitrev128Radix2},
      {"DIT256", &bitrevSize256Radix2},
      {"DIT512", &bitrevSize512Radix2},
      {"DIT256Radix4", &bitrevSize256Radix4},
      {"DIT1024Radix4", &bitrevSize1024Radix4},
      {"DIT4096Radix4", &bitrevSize4096Radix4},
      {"DIT16384Radix4", &bitrevSize16384Radix4},
      {"DIT65536Radix4", &bitrevSize65536Radix4},
      {"DIT512Radix4Then2", &bitrevSize512Radix4Then2},
      {"DIT2048Radix4Then2", &bitrevSize2048Radix4Then2},
      {"DIT8192Radix4Then2", &bitrevSize8192Radix4Then2},
      {"DIT32768Radix4Then2", &bitrevSize32768Radix4Then2},
      {"DIT512Radix8", &bitrevSize512Radix8},
  };
  for (const Row& r : rows) {
    if (r.scheme == scheme) return r.table;
  }
  return nullptr;
}

// With its kernel table empty every member that reads one refuses and touches nothing.
TYPED_TEST(Staged, EmptyKernelTableIsRefused) {
  using C = TypeParam;
  std::size_t checked = 0;
  for (const auto& m : StagedMembers<C>()) {
    std::string_view scheme = m.r.Name;
    scheme.remove_prefix(7);  // "forward" or "inverse"
    std::span<const std::int64_t>* table = tableOfScheme(scheme);
    if (table == nullptr) continue;
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    CanaryArray<C> dst(n), src(RandomInput<C>(n, 8)), scratch(n);
    CanaryArray<C> tw(math::ComputeTwiddleFactors<C>(m.r.N));
    const auto before = std::make_tuple(dst.Snapshot(), src.Snapshot(), scratch.Snapshot());
    const std::span<const std::int64_t> saved = *table;
    *table = {};
    const bool ran = m.r.Fn(dst.View(), src.ConstView(), tw.ConstView(), scratch.View());
    *table = saved;
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dst.Unchanged(std::get<0>(before)));
    EXPECT_TRUE(src.Unchanged(std::get<1>(before)));
    EXPECT_TRUE(scratch.Unchanged(std::get<2>(before)));
    ++checked;
  }
  EXPECT_EQ(checked, 26u);
}

// Views three elements longer than N: src's first N transformed, dst and scratch keep their tails,
// the twiddle entries from N on are never read.
TYPED_TEST(Staged, LongerViewsKeepTheirTails) {
  using C = TypeParam;
  for (const auto& m : StagedMembers<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> input = RandomInput<C>(m.r.N + 3, 7);
    std::vector<C> tw = twiddles<C>(m.r.N);
    tw.resize(n + 3, CanaryArray<C>::guardValue());
    std::vector<C> dst = RandomInput<C>(m.r.N + 3, 8);
    std::vector<C> scratch = RandomInput<C>(m.r.N + 3, 9);
    const std::vector<C> dst0 = dst;
    const std::vector<C> scratch0 = scratch;
    ASSERT_TRUE(m.r.Fn(dst, input, tw, scratch));
    EXPECT_TRUE(MatchesReference<C>(std::span<const C>(dst).first(n),
                                    std::span<const C>(input).first(n), m.r.Inverse));
    EXPECT_TRUE(
        bitsEqual<C>(std::span<const C>(dst).subspan(n), std::span<const C>(dst0).subspan(n)));
    EXPECT_TRUE(bitsEqual<C>(std::span<const C>(scratch).subspan(n),
                             std::span<const C>(scratch0).subspan(n)));
  }
}

// Impulse at 0: N ones forward, 1/N inverse; inverse of N ones: the impulse; all exact. Impulse at
// 1: the table's entries exactly where the scheme's last stage is a pure radix-2 or radix-4 join of
// twiddle products, within the bound otherwise.
TYPED_TEST(Staged, ImpulsesAndOnes) {
  using C = TypeParam;
  using R = Real<C>;
  for (const auto& m : StagedMembers<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    const R inv = m.r.Inverse ? R(1) / static_cast<R>(n) : R(1);
    std::vector<C> impulse(n, C{0, 0});
    impulse[0] = C{1, 0};
    std::vector<C> out(n);
    std::vector<C> scratch(n);
    ASSERT_TRUE(m.r.Fn(out, impulse, tw, scratch));
    if (!m.exactUnitCases) {
      EXPECT_TRUE(MatchesReference<C>(out, impulse, m.r.Inverse));
    }
    for (std::size_t k = 0; k < n && m.exactUnitCases; ++k) {
      ASSERT_EQ(out[k].re, inv) << k;
      ASSERT_EQ(out[k].im, R(0)) << k;
    }
    if (m.r.Inverse && m.exactUnitCases) {
      const std::vector<C> ones(n, C{1, 0});
      ASSERT_TRUE(m.r.Fn(out, ones, tw, scratch));
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(out[k].re, k == 0 ? R(1) : R(0)) << k;
        ASSERT_EQ(out[k].im, R(0)) << k;
      }
    }
    impulse[0] = C{0, 0};
    impulse[1] = C{1, 0};
    ASSERT_TRUE(m.r.Fn(out, impulse, tw, scratch));
    if (m.impulse1 == ImpulseAtOne::Approximate) {
      EXPECT_TRUE(MatchesReference<C>(out, impulse, m.r.Inverse));
      continue;
    }
    const std::size_t parts = m.impulse1 == ImpulseAtOne::Halves ? 2 : 4;
    for (std::size_t j = 0; j < n / parts; ++j) {
      C want = twiddleFor<false>(tw[j]);
      for (std::size_t r = 0; r < parts; ++r) {
        const C w = m.r.Inverse ? scaleParts(Conj(want), inv) : want;
        ASSERT_EQ(out[j + r * n / parts].re, w.re) << j << " part " << r;
        ASSERT_EQ(out[j + r * n / parts].im, w.im) << j << " part " << r;
        want = parts == 2 ? C{-want.re, -want.im} : mulNegI(want);
      }
    }
  }
}

TYPED_TEST(Staged, ScratchAfterInPlaceCall) {
  CheckScratchAfterInPlaceCall<TypeParam>(StagedMembers<TypeParam>());
}

TYPED_TEST(Staged, OverlappingBuffers) {
  CheckOverlappingBuffers<TypeParam>(StagedMembers<TypeParam>());
}

// dst and src starting at the same element, src one longer: the same-start members compute in
// scratch and copy, the alternating ones need no test; both give the separate-array bits. (For the
// SameSlice members this is not the same view, an overlap outside their contract.)
TYPED_TEST(Staged, SameStartWithLongerSource) {
  using C = TypeParam;
  for (const auto& m : StagedMembers<C>()) {
    if (m.test == DstIsSrc::SameSlice) continue;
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
    EXPECT_TRUE(bitsEqual<C>(all.first(n), apart));
    EXPECT_EQ(all[n].re, input[n].re);
    EXPECT_FALSE(bitsEqual<C>(scratch, scratch0));
  }
}

// The SameSlice members: a same view of N + 5 elements is transformed in its first N elements
// through scratch; a scratch of N - 1 refuses even with distinct dst and src (CheckRefusals).
TYPED_TEST(Staged, SameSliceViewOfMoreThanN) {
  using C = TypeParam;
  for (const auto& m : StagedMembers<C>()) {
    if (m.test != DstIsSrc::SameSlice) continue;
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    const std::vector<C> input = RandomInput<C>(m.r.N + 5, 18);
    std::vector<C> both = input;
    std::vector<C> scratch(n);
    ASSERT_TRUE(m.r.Fn(both, both, tw, scratch));
    EXPECT_TRUE(MatchesReference<C>(std::span<const C>(both).first(n),
                                    std::span<const C>(input).first(n), m.r.Inverse));
    EXPECT_TRUE(
        bitsEqual<C>(std::span<const C>(both).subspan(n), std::span<const C>(input).subspan(n)));
  }
}

// The radix-2 loop of the stage rules: spans up to skipUpTo leave the j = 0 product out.
template <class C>
std::vector<C> radix2Model(std::span<const C> x, std::span<const C> tw, bool inverse,
                           std::size_t skipUpTo) {
  const std::size_t n = x.size();
  std::vector<C> w(n);
  const auto table = math::ComputeBitReversalIndices(static_cast<std::int64_t>(n));
  for (std::size_t k = 0; k < n / 2; ++k) {
    const C a = x[static_cast<std::size_t>(table[2 * k])];
    const C b = x[static_cast<std::size_t>(table[2 * k + 1])];
    w[2 * k] = add(a, b);
    w[2 * k + 1] = sub(a, b);
  }
  for (std::size_t s = 4; s <= n; s *= 2) {
    for (std::size_t b = 0; b < n; b += s) {
      for (std::size_t j = 0; j < s / 2; ++j) {
        C t = w[b + j + s / 2];
        if (j != 0 || s > skipUpTo) {
          const C f = tw[j * (n / s)];
          t = mul(inverse ? Conj(f) : f, t);
        }
        w[b + j + s / 2] = sub(w[b + j], t);
        w[b + j] = add(w[b + j], t);
      }
    }
  }
  for (C& c : w) c = inverse ? scaleParts(c, Real<C>(1) / static_cast<Real<C>>(n)) : c;
  return w;
}

// A twiddle[0] other than (1, 0) reaches the 128- and 512-point radix-2 stages from span 4 on and
// the 256-point ones only from span 32 on: each member equals the stage-rule model to the bit with
// that table.
TYPED_TEST(Staged, FirstTwiddleReachesTheStagesItShould) {
  using C = TypeParam;
  const std::array<std::size_t, 3> skip{0, 16, 0};
  std::size_t row = 0;
  for (const auto& m : StagedMembers<C>()) {
    if (m.test != DstIsSrc::SameSlice) continue;
    SCOPED_TRACE(m.r.Name);
    std::vector<C> tw = twiddles<C>(m.r.N);
    tw[0] = C{Real<C>(0.75), Real<C>(0.5)};
    const std::vector<C> input = RandomInput<C>(m.r.N, 19);
    std::vector<C> out(input.size());
    std::vector<C> scratch(input.size());
    ASSERT_TRUE(m.r.Fn(out, input, tw, scratch));
    EXPECT_TRUE(bitsEqual<C>(out, radix2Model<C>(input, tw, m.r.Inverse, skip[row / 2])));
    ++row;
  }
  EXPECT_EQ(row, 6u);
}

// Every member other than the 256-point radix-2 pair multiplies by twiddle[0] in some stage: a
// changed entry 0 changes the result.
TYPED_TEST(Staged, FirstTwiddleIsMultiplied) {
  using C = TypeParam;
  for (const auto& m : StagedMembers<C>()) {
    SCOPED_TRACE(m.r.Name);
    std::vector<C> tw = twiddles<C>(m.r.N);
    const std::vector<C> input = RandomInput<C>(m.r.N, 20);
    std::vector<C> want(input.size());
    std::vector<C> got(input.size());
    std::vector<C> scratch(input.size());
    ASSERT_TRUE(m.r.Fn(want, input, tw, scratch));
    tw[0] = C{Real<C>(0.75), Real<C>(0.5)};
    ASSERT_TRUE(m.r.Fn(got, input, tw, scratch));
    EXPECT_FALSE(bitsEqual<C>(got, want));
  }
}

// The two-factor codelets' sharing rules: the forward ones may take src as scratch (each column is
// read whole before it is written); the 1024-point inverse may take dst as scratch and then makes
// no copy.
TYPED_TEST(Staged, TwoFactorScratchSharing) {
  using C = TypeParam;
  struct Case {
    const char* name;
    fftypes::CodeletFunc<C> fn;
    std::int64_t n;
    bool inverse;
    bool scratchIsSrc;
  };
  const Case cases[] = {
      {"512 forward, scratch = src",
       pick<C>(&forwardDIT512Mixed16x32Complex64, &forwardDIT512Mixed16x32Complex128), 512, false,
       true},
      {"1024 forward, scratch = src",
       pick<C>(&forwardDIT1024Mixed32x32Complex64, &forwardDIT1024Mixed32x32Complex128), 1024,
       false, true},
      {"1024 inverse, scratch = dst",
       pick<C>(&inverseDIT1024Mixed32x32Complex64, &inverseDIT1024Mixed32x32Complex128), 1024, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<C> tw = twiddles<C>(c.n);
    const std::vector<C> input = RandomInput<C>(c.n, 25);
    std::vector<C> apart(input.size());
    std::vector<C> scratch(input.size());
    ASSERT_TRUE(c.fn(apart, input, tw, scratch));
    std::vector<C> src = input;
    std::vector<C> dst(input.size());
    if (c.scratchIsSrc) {
      ASSERT_TRUE(c.fn(dst, src, tw, src));
    } else {
      ASSERT_TRUE(c.fn(dst, src, tw, dst));
    }
    EXPECT_TRUE(bitsEqual<C>(dst, apart));
  }
}

// The 16384-point pairs keep their intermediates in different places; they still agree within
// single-precision error.
TEST(StagedExact, SixteenThousandPointsAgreeAcrossPrecisions) {
  InitCodeletRegistration();
  constexpr std::int64_t n = 16384;
  const std::vector<Complex128> input = RandomInput<Complex128>(n, 21);
  std::vector<Complex64> input64(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    input64[i] = {static_cast<float>(input[i].re), static_cast<float>(input[i].im)};
  }
  const auto tw64 = twiddles<Complex64>(n);
  const auto tw128 = twiddles<Complex128>(n);
  std::vector<Complex64> out64(input.size());
  std::vector<Complex64> s64(input.size());
  std::vector<Complex128> out128(input.size());
  std::vector<Complex128> s128(input.size());
  ASSERT_TRUE(forwardDIT16384Radix4Complex64(out64, input64, tw64, s64));
  ASSERT_TRUE(forwardDIT16384Radix4Complex128(out128, input, tw128, s128));
  std::vector<Complex64> narrowed(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    narrowed[i] = {static_cast<float>(out128[i].re), static_cast<float>(out128[i].im)};
  }
  EXPECT_TRUE(MatchesReference<Complex64>(out64, input64, false));
  double err = 0;
  double norm = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double dr = double(out64[i].re) - out128[i].re;
    const double di = double(out64[i].im) - out128[i].im;
    err += dr * dr + di * di;
    norm += out128[i].re * out128[i].re + out128[i].im * out128[i].im;
  }
  EXPECT_LE(std::sqrt(err / norm), testkit::ErrorBound<Complex64>(n));
}

// The SSE entries: the SSE codelets' answers through the current table, so a source of N + 1 that
// the portable members accept is refused; results within rounding of the portable ones.
TEST(StagedExact, SSEEntriesFollowTheirCallees) {
  InitCodeletRegistration();
  if (!__builtin_cpu_supports("sse3")) GTEST_SKIP() << "no SSE3";
  constexpr std::size_t n = 32768;
  struct Case {
    const char* name;
    bool (*entry)(std::span<Complex64>, std::span<const Complex64>, std::span<const Complex64>,
                  std::span<Complex64>) noexcept;
    bool (*portable)(std::span<Complex64>, std::span<const Complex64>, std::span<const Complex64>,
                     std::span<Complex64>) noexcept;
    bool inverse;
  };
  const std::vector<Complex64> tw = twiddles<Complex64>(n);
  for (const Case& c : {Case{"forward", forwardDIT32768Radix4Then2SSE3Complex64,
                             forwardDIT32768Radix4Then2Complex64, false},
                        Case{"inverse", inverseDIT32768Radix4Then2SSE3Complex64,
                             inverseDIT32768Radix4Then2Complex64, true}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Complex64> longer = RandomInput<Complex64>(n + 1, 22);
    std::vector<Complex64> dst(n, Complex64{5, 5});
    std::vector<Complex64> scratch(n, Complex64{6, 6});
    EXPECT_FALSE(c.entry(dst, longer, tw, scratch));
    EXPECT_EQ(dst[0].re, 5.0F);
    EXPECT_EQ(scratch[0].re, 6.0F);
    EXPECT_TRUE(c.portable(dst, longer, tw, scratch));
    const std::span<const Complex64> exact = std::span<const Complex64>(longer).first(n);
    ASSERT_TRUE(c.entry(dst, exact, tw, scratch));
    EXPECT_TRUE(MatchesReference<Complex64>(dst, exact, c.inverse));
  }
  const std::vector<Complex128> tw128 = twiddles<Complex128>(n);
  const std::vector<Complex128> longer = RandomInput<Complex128>(n + 1, 23);
  std::vector<Complex128> dst(n);
  std::vector<Complex128> scratch(n);
  EXPECT_FALSE(forwardDIT32768Radix4Then2SSE2Complex128(dst, longer, tw128, scratch));
  EXPECT_FALSE(inverseDIT32768Radix4Then2SSE2Complex128(dst, longer, tw128, scratch));
  const std::span<const Complex128> exact = std::span<const Complex128>(longer).first(n);
  ASSERT_TRUE(forwardDIT32768Radix4Then2SSE2Complex128(dst, exact, tw128, scratch));
  EXPECT_TRUE(MatchesReference<Complex128>(dst, exact, false));
  ASSERT_TRUE(inverseDIT32768Radix4Then2SSE2Complex128(dst, exact, tw128, scratch));
  EXPECT_TRUE(MatchesReference<Complex128>(dst, exact, true));
}

template <class C>
void everyMemberOnce(int& failures) {
  for (const auto& m : StagedMembers<C>()) {
    const std::vector<C> input = RandomInput<C>(m.r.N, 24);
    const std::vector<C> tw = twiddles<C>(m.r.N);
    std::vector<C> out(input.size());
    std::vector<C> scratch(input.size());
    if (!m.r.Fn(out, input, tw, scratch) || !MatchesReference<C>(out, input, m.r.Inverse)) {
      ++failures;
    }
  }
}

int smallStackFailures = 0;

// Every member, both precisions, on a 256 KiB stack, using no more of it than frames need (the
// largest keeps 256 KiB of stage arrays: none of them may be on the stack).
TEST(StagedExact, RunOnASmallStack) {
  InitCodeletRegistration();
  smallStackFailures = 0;
  const std::size_t used = testkit::RunOnSmallStack([] {
    everyMemberOnce<Complex64>(smallStackFailures);
    everyMemberOnce<Complex128>(smallStackFailures);
  });
  EXPECT_EQ(smallStackFailures, 0);
  EXPECT_LT(used, testkit::kSmallStackUseLimit) << "bytes of stack used";
}

}  // namespace
}  // namespace ostrel::fft::kernels::testing
