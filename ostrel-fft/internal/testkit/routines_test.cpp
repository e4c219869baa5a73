/*
 * Tests the testkit's own routine checks by feeding them a 16-point DFT whose defects are chosen
 * at compile time. fixture computes the transform and misbehaves according to the bits in F;
 * routine wraps one instantiation in the descriptor that the checks take. Sound instantiations
 * have to pass and faulty ones have to fail, so a check that stops noticing its fault breaks a
 * test here. The last two tests cover the guarded arrays and the processor-level gate.
 */
#include "ostrel-fft/internal/testkit/routines.hpp"

#include <gtest/gtest.h>

#include "ostrel-fft/internal/testkit/gate.hpp"

namespace ostrel::fft::testkit {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;

enum Fault : unsigned {
  kSound = 0,
  kWritesWhenRefusing = 1,  // writes dst before it tests the lengths
  kNoScale = 2,             // inverse without 1/N
  kOverrun = 4,             // writes one element past dst
  kClobbersSrc = 8,         // uses src as work space
  kAcceptsLongSrc = 16,     // tests src >= N instead of == N
  kReadsScratch = 32,       // adds scratch[0] into the result
  kBreaksInPlace = 64,      // overwrites src while still reading it
};

// A direct DFT codelet over the plain twiddle table, with faults switched in.
template <class C, std::int64_t N, bool Inverse, unsigned F>
bool fixture(std::span<C> dst, std::span<const C> src, std::span<const C> tw, std::span<C> scratch) {
  constexpr auto n = static_cast<std::size_t>(N);
  if constexpr ((F & kWritesWhenRefusing) != 0) {
    if (!dst.empty()) dst[0] = C{1, 1};
  }
  const bool srcOk = (F & kAcceptsLongSrc) != 0 ? src.size() >= n : src.size() == n;
  // dst, tw and scratch may be longer than N, but src has to match it: 17 values are refused for N
  // = 16 unless kAcceptsLongSrc is set.
  if (!srcOk || dst.size() < n || tw.size() < n || scratch.size() < n) {
    return false;
  }
  const bool same = dst.data() == src.data();
  // In place, storing result k in dst would destroy src[k], which later values of k still read, so
  // the results gather in scratch until the loops end.
  std::span<C> work = same && (F & kBreaksInPlace) == 0 ? scratch : dst;
  if constexpr ((F & kClobbersSrc) != 0) {
    work = std::span<C>(const_cast<C*>(src.data()), n);
  }
  using R = decltype(C::re);
  for (std::size_t k = 0; k < n; ++k) {
    LComplex a{0, 0};
    for (std::size_t j = 0; j < n; ++j) {
      // The twiddles repeat after n, so the index is reduced: j = 5, k = 7 gives 35 % 16 = 3.
      const C w = tw[(j * k) % n];
      const long double wr = w.re;
      const long double wi = Inverse ? -w.im : w.im;
      a.re += src[j].re * wr - src[j].im * wi;
      a.im += src[j].re * wi + src[j].im * wr;
    }
    if constexpr ((F & kReadsScratch) != 0) {
      a.re += scratch[0].re;
    }
    if (Inverse && (F & kNoScale) == 0) {
      a.re /= N;
      a.im /= N;
    }
    work[k] = C{static_cast<R>(a.re), static_cast<R>(a.im)};
  }
  if (work.data() != dst.data()) {
    std::copy(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n), dst.begin());
  }
  if constexpr ((F & kOverrun) != 0) {
    // The n results are already complete here, so the stray write shows only in what lies after
    // dst.
    dst.data()[n] = C{0, 0};
  }
  return true;
}

template <class C, bool Inverse, unsigned F>
Routine<C> routine(const char* name) {
  Routine<C> r;
  r.Name = name;
  r.Fn = &fixture<C, 16, Inverse, F>;
  r.N = 16;
  r.Inverse = Inverse;
  // The descriptor claims an exact src length whatever F does, so kAcceptsLongSrc contradicts it.
  r.SrcExact = true;
  return r;
}

TEST(Routines, SoundRoutinePassesEveryCheck) {
  const Routine<Complex64> rs[] = {routine<Complex64, false, kSound>("fwd64"),
                                   routine<Complex64, true, kSound>("inv64")};
  for (const auto& r : rs) {
    EXPECT_TRUE(CheckAccuracy(r));
    EXPECT_TRUE(CheckInPlace(r));
    EXPECT_TRUE(CheckRefusals(r));
  }
  const auto d = routine<Complex128, true, kSound>("inv128");
  EXPECT_TRUE(CheckAccuracy(d));
  EXPECT_TRUE(CheckInPlace(d));
  EXPECT_TRUE(CheckRefusals(d));
  // An unscaled inverse passes when its descriptor says it is unscaled.
  auto unscaled = routine<Complex64, true, kNoScale>("unscaled");
  unscaled.Scale = Scaling::None;
  EXPECT_TRUE(CheckAccuracy(unscaled));
}

// Each check catches the fault it exists for.
TEST(Routines, EachFaultIsCaught) {
  EXPECT_FALSE(CheckRefusals(routine<Complex64, false, kWritesWhenRefusing>("writes")));
  // Needs an inverse: a forward transform has no scaling to leave out.
  EXPECT_FALSE(CheckAccuracy(routine<Complex64, true, kNoScale>("noscale")));
  EXPECT_FALSE(CheckAccuracy(routine<Complex64, false, kOverrun>("overrun")));
  EXPECT_FALSE(CheckAccuracy(routine<Complex64, false, kClobbersSrc>("clobbers")));
  EXPECT_FALSE(CheckRefusals(routine<Complex64, false, kAcceptsLongSrc>("longsrc")));
  EXPECT_FALSE(CheckAccuracy(routine<Complex64, false, kReadsScratch>("readsscratch")));
  EXPECT_FALSE(CheckInPlace(routine<Complex128, false, kBreaksInPlace>("inplace")));
  // Declared to read only twiddle[0 .. 7]: reading further meets NaN.
  auto greedy = routine<Complex64, false, kSound>("greedy");
  // The codelet reads up to twiddle[15], at j = 1 and k = 15.
  greedy.HighestTwiddleRead = 7;
  EXPECT_FALSE(CheckAccuracy(greedy));
}

TEST(Canary, GuardsAndSnapshots) {
  CanaryArray<Complex64> a(4);
  EXPECT_TRUE(a.GuardsIntact());
  const auto snap = a.Snapshot();
  a.View()[3] = {1, 2};
  EXPECT_TRUE(a.GuardsIntact());
  EXPECT_FALSE(a.Unchanged(snap));
  // Index 4 is the first element past the view of four; going through data() bypasses the span's
  // own indexing.
  a.View().data()[4] = {0, 0};
  EXPECT_FALSE(a.GuardsIntact());
  CanaryArray<Complex128> b(0);
  // An empty array still has a guard in front, and altering one component is enough to break it.
  b.View().data()[-1].re = 0;
  EXPECT_FALSE(b.GuardsIntact());
}

TEST(Gate, LevelsThisProcessorLacksAreNamed) {
  EXPECT_FALSE(MissingLevel(fftypes::SIMDNone).has_value());
  EXPECT_FALSE(MissingLevel(fftypes::SIMDSSE2).has_value());
  EXPECT_TRUE(MissingLevel(fftypes::SIMDNEON).has_value());
  EXPECT_TRUE(MissingLevel(9).has_value());
}

}  // namespace
}  // namespace ostrel::fft::testkit
