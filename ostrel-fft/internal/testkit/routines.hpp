#pragma once
// A descriptor per transform routine and the checks every routine gets from it. A package's test
// keeps a table of descriptors of its routines and runs the checks over the table:
//
//   for (const auto& r : kRoutines) {
//     SCOPED_TRACE(r.Name);
//     if (testkit::MissingLevel(r.Level)) continue;   // or skip the whole test with the reason
//     EXPECT_TRUE(testkit::CheckAccuracy(r));
//     EXPECT_TRUE(testkit::CheckInPlace(r));
//     EXPECT_TRUE(testkit::CheckRefusals(r));
//   }

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::testkit {

enum class TwiddleKind {
  None,      // reads no twiddle (the length may still be tested)
  Plain,     // the plain N-entry table
  Prepared,  // a table made by the routine's preparation function
};

enum class ScratchRule {
  Unused,       // never writes scratch
  InPlaceOnly,  // writes scratch only when dst is src
  Always,       // may write scratch on every call
};

enum class Scaling {
  OneOverN,  // the inverse is scaled by 1/N (every inverse codelet)
  None,      // never scaled (butterflies, the engine's inverse)
};

template <class C>
struct Routine {
  const char* Name = "";
  fftypes::CodeletFunc<C> Fn = nullptr;
  std::int64_t N = 0;
  fftypes::SIMDLevel Level = fftypes::SIMDNone;
  bool Inverse = false;
  TwiddleKind Twiddle = TwiddleKind::Plain;
  // Highest twiddle entry the routine reads; entries above it are NaN during the checks, so a
  // routine reading further fails the accuracy check. -1: the whole table may be read.
  std::int64_t HighestTwiddleRead = -1;
  // Twiddle length the routine requires; 0 means N.
  std::int64_t TwiddleLength = 0;
  // For TwiddleKind::Prepared: the table for n and the direction.
  std::vector<C> (*PrepareTwiddle)(std::int64_t n, bool inverse) = nullptr;
  ScratchRule Scratch = ScratchRule::InPlaceOnly;
  // dst may be src.
  bool InPlace = true;
  Scaling Scale = Scaling::OneOverN;
  // src must hold exactly N elements (one more is refused too).
  bool SrcExact = false;

  std::int64_t twiddleLength() const { return TwiddleLength > 0 ? TwiddleLength : N; }
};

namespace detail {

template <class C>
std::vector<C> twiddleFor(const Routine<C>& r) {
  std::vector<C> t;
  switch (r.Twiddle) {
    case TwiddleKind::Prepared:
      t = r.PrepareTwiddle ? r.PrepareTwiddle(r.N, r.Inverse) : std::vector<C>{};
      break;
    case TwiddleKind::Plain:
      t = math::ComputeTwiddleFactors<C>(r.N);
      break;
    case TwiddleKind::None:
      break;
  }
  t.resize(static_cast<std::size_t>(r.twiddleLength()), CanaryArray<C>::guardValue());
  if (r.HighestTwiddleRead >= 0) {
    for (std::size_t i = static_cast<std::size_t>(r.HighestTwiddleRead) + 1; i < t.size(); ++i) {
      t[i] = CanaryArray<C>::guardValue();
    }
  }
  return t;
}

template <class C>
::testing::AssertionResult matches(const Routine<C>& r, std::span<const C> got,
                                   std::span<const C> input) {
  if (!r.Inverse || r.Scale == Scaling::OneOverN) {
    return MatchesReference<C>(got, input, r.Inverse);
  }
  // Unscaled inverse: compare got / N with the scaled reference.
  std::vector<C> scaled(got.begin(), got.end());
  using R = decltype(C::re);
  for (auto& c : scaled) {
    c.re = static_cast<R>(c.re / static_cast<R>(r.N));
    c.im = static_cast<R>(c.im / static_cast<R>(r.N));
  }
  return MatchesReference<C>(scaled, input, true);
}

}  // namespace detail

// Random input, distinct arrays, NaN-filled dst and scratch: true, the transform within the
// bound, src untouched, nothing written past a view, scratch left alone where the rule says so,
// and no twiddle entry above HighestTwiddleRead read.
template <class C>
::testing::AssertionResult CheckAccuracy(const Routine<C>& r, std::uint64_t seed = 1) {
  const auto n = static_cast<std::size_t>(r.N);
  const std::vector<C> input = RandomInput<C>(r.N, seed);
  const std::vector<C> tw = detail::twiddleFor(r);
  CanaryArray<C> src{std::span<const C>(input)};
  CanaryArray<C> dst(n);
  CanaryArray<C> twiddle{std::span<const C>(tw)};
  CanaryArray<C> scratch(n);
  const auto srcBefore = src.Snapshot();
  const auto scratchBefore = scratch.Snapshot();
  if (!r.Fn(dst.View(), src.ConstView(), twiddle.ConstView(), scratch.View())) {
    return ::testing::AssertionFailure() << r.Name << ": refused valid arguments";
  }
  if (!src.Unchanged(srcBefore)) {
    return ::testing::AssertionFailure() << r.Name << ": wrote src";
  }
  if (!dst.GuardsIntact() || !scratch.GuardsIntact() || !twiddle.GuardsIntact()) {
    return ::testing::AssertionFailure() << r.Name << ": wrote past a view";
  }
  if (r.Scratch != ScratchRule::Always && !scratch.Unchanged(scratchBefore)) {
    return ::testing::AssertionFailure() << r.Name << ": wrote scratch out of place";
  }
  return detail::matches(r, dst.ConstView(), std::span<const C>(input));
}

// dst and src the same array: the result is bit for bit that of distinct arrays.
template <class C>
::testing::AssertionResult CheckInPlace(const Routine<C>& r, std::uint64_t seed = 2) {
  if (!r.InPlace) {
    return ::testing::AssertionSuccess();
  }
  const auto n = static_cast<std::size_t>(r.N);
  const std::vector<C> input = RandomInput<C>(r.N, seed);
  const std::vector<C> tw = detail::twiddleFor(r);
  std::vector<C> apart(n);
  std::vector<C> scratch(n);
  if (!r.Fn(apart, input, tw, scratch)) {
    return ::testing::AssertionFailure() << r.Name << ": refused valid arguments";
  }
  CanaryArray<C> both{std::span<const C>(input)};
  CanaryArray<C> scratch2(n);
  if (!r.Fn(both.View(), both.ConstView(), tw, scratch2.View())) {
    return ::testing::AssertionFailure() << r.Name << ": refused dst == src";
  }
  if (!both.GuardsIntact() || !scratch2.GuardsIntact()) {
    return ::testing::AssertionFailure() << r.Name << ": wrote past a view in place";
  }
  if (std::memcmp(apart.data(), both.View().data(), n * sizeof(C)) != 0) {
    return ::testing::AssertionFailure() << r.Name << ": in place differs from out of place";
  }
  return ::testing::AssertionSuccess();
}

// Each view one element short (and src one long when SrcExact): false, and every buffer, view
// and guards, exactly as before.
template <class C>
::testing::AssertionResult CheckRefusals(const Routine<C>& r, std::uint64_t seed = 3) {
  const auto n = static_cast<std::size_t>(r.N);
  const auto tn = static_cast<std::size_t>(r.twiddleLength());
  struct Lengths {
    const char* what;
    std::size_t dst, src, twiddle, scratch;
  };
  std::vector<Lengths> cases;
  if (n > 0) {
    cases.push_back({"dst short", n - 1, n, tn, n});
    cases.push_back({"src short", n, n - 1, tn, n});
    cases.push_back({"scratch short", n, n, tn, n - 1});
  }
  if (tn > 0) {
    cases.push_back({"twiddle short", n, n, tn - 1, n});
  }
  if (r.SrcExact) {
    cases.push_back({"src long", n, n + 1, tn, n});
  }
  const std::vector<C> tw = detail::twiddleFor(r);
  for (const auto& c : cases) {
    std::vector<C> input = RandomInput<C>(static_cast<std::int64_t>(c.src), seed);
    std::vector<C> twv(tw.begin(), tw.begin() + static_cast<std::ptrdiff_t>(std::min(c.twiddle, tw.size())));
    std::vector<C> dstv = RandomInput<C>(static_cast<std::int64_t>(c.dst), seed + 1);
    std::vector<C> scrv = RandomInput<C>(static_cast<std::int64_t>(c.scratch), seed + 2);
    CanaryArray<C> src{std::span<const C>(input)};
    CanaryArray<C> dst{std::span<const C>(dstv)};
    CanaryArray<C> twiddle{std::span<const C>(twv)};
    CanaryArray<C> scratch{std::span<const C>(scrv)};
    const auto s0 = src.Snapshot();
    const auto d0 = dst.Snapshot();
    const auto t0 = twiddle.Snapshot();
    const auto x0 = scratch.Snapshot();
    if (r.Fn(dst.View(), src.ConstView(), twiddle.ConstView(), scratch.View())) {
      return ::testing::AssertionFailure() << r.Name << ": " << c.what << " accepted";
    }
    if (!src.Unchanged(s0) || !dst.Unchanged(d0) || !twiddle.Unchanged(t0) || !scratch.Unchanged(x0)) {
      return ::testing::AssertionFailure() << r.Name << ": " << c.what << " refused but wrote";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ostrel::fft::testkit
