// The mixed-radix engine through its checked entry and its stages: accuracy by radix list,
// the unnormalised inverse, the stage-table rules, the AVX2 and portable stage roads, the leaf
// step, the scratch pools and the refusals.

#include "ostrel-fft/internal/fft/engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

#include "ostrel-fft/init/init.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/butterflies.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix2.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/small_stack.hpp"

namespace ostrel::fft::fft {
namespace {

using testkit::MatchesReference;
using testkit::RandomInput;

// Shared setup for the tests below: it runs once, before the first test of the suite. The
// transforms in these tests go through recursiveStep64 and recursiveStep128, which are null until
// the load step, so a new test that calls the checked entry belongs in this fixture.
class Engine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kernels::InitCodeletRegistration();  // radix-3 constants and butterfly tables
    // Without this call the checked entries would jump through a null step pointer, and
    // codeletSchedulable64 and leafCodelet64, which the lookup test calls directly, would be null
    // too.
    initEngineFunctions();
  }
};

// Chooses the checked entry by element type at compile time. The branch has to be if constexpr:
// spans of one precision do not convert to the other, so an ordinary if would not compile. The
// step is fixed at 1, hence tw must hold exactly n entries and the radices must multiply to n.
template <class C>
void transform(std::span<C> dst, std::span<const C> src, std::span<C> work, std::int64_t n,
               std::int64_t stride, std::span<const int> radices, std::span<const C> tw,
               bool inverse, const registry::CodeletEntry<C>* leaf = nullptr) {
  if constexpr (std::is_same_v<C, Complex64>) {
    MixedRadixTransform64(dst, src, work, n, stride, 1, radices, tw, inverse, leaf);
  } else {
    MixedRadixTransform128(dst, src, work, n, stride, 1, radices, tw, inverse, leaf);
  }
}

// The size a radix list stands for, accumulated in 64 bits: {4, 3, 7} gives 4, 12, then 84. An
// empty list gives 1.
std::int64_t product(const std::vector<int>& r) {
  std::int64_t p = 1;
  for (int x : r) p *= x;
  return p;
}

// The unnormalised result divided by n, for the reference's normalised inverse.
template <class C>
std::vector<C> overN(std::vector<C> v) {
  // The division is done in double and narrowed afterwards, so a single-precision value is rounded
  // once. The vector came in by value, which leaves the caller's raw result as it was; an empty
  // one skips the loop and never divides by zero.
  const auto n = static_cast<double>(v.size());
  for (auto& x : v) {
    x.re = static_cast<decltype(x.re)>(x.re / n);
    x.im = static_cast<decltype(x.im)>(x.im / n);
  }
  return v;
}

// Runs one transform from fixed-seed input, so a failure repeats exactly, and judges it against
// the reference within the bound for that precision. dst and work are separate arrays because the
// checked entry refuses overlapping ones.
template <class C>
::testing::AssertionResult runsWithinBound(const std::vector<int>& radices, bool inverse) {
  const std::int64_t n = product(radices);
  const std::vector<C> in = RandomInput<C>(n, 7);
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(n);
  std::vector<C> dst(n), work(n);
  transform<C>(dst, in, work, n, 1, radices, tw, inverse);
  // The reference inverse is normalised and the engine's is not, so the inverse is divided by n
  // first. The vector from overN is a temporary; the span over it stays valid because the
  // temporary lives until the whole return expression has been evaluated.
  return MatchesReference<C>(inverse ? std::span<const C>(overN(dst)) : std::span<const C>(dst),
                             in, inverse);
}

// Lists that meet the inline stages, the wide scalar stage, and stage tables of every radix
// (with and without a scalar tail on the AVX2 road).
const std::vector<std::vector<int>> kLists = {
    {2, 3},          {4, 3, 7},    {11, 8, 2},    {3, 3, 3, 5}, {7, 11},   {5},
    {2, 2, 2, 2, 2, 2, 2},         {3, 4, 8},     {4, 4, 4, 4}, {8, 8, 2}, {5, 5, 5},
    {7, 4, 4},       {11, 8},      {11, 3, 3},    {7, 7, 3},    {8, 4, 11, 2, 3}};

// Each list runs in four combinations of precision and direction. The order within a list matters:
// the first radix is the outermost split and the last is the innermost level, so {8, 8, 2} and {3,
// 4, 8} exercise different stages at different spans.
TEST_F(Engine, MatchesTheReferenceForEveryListBothDirectionsAndPrecisions) {
  for (const auto& r : kLists) {
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n=" << product(r) << " first radix " << r[0]);
      EXPECT_TRUE(runsWithinBound<Complex64>(r, inverse));
      EXPECT_TRUE(runsWithinBound<Complex128>(r, inverse));
    }
  }
}

TEST_F(Engine, PortableStageRoadMatchesTooWithoutFMA) {
  cpu::Features f = cpu::DetectFeatures();
  f.HasFMA = false;  // AVX2 alone must not reach a fused kernel
  // The forced features hold until this object leaves scope at the end of the test. Under them,
  // radix 7 gets no stage table, so the top level of {7, 11}, with 66 twiddled inputs, has to be
  // computed without one. Single precision covers the forward direction here and double the
  // inverse.
  cpu::testing::ScopedForcedFeatures forced(f);
  for (const auto& r : kLists) {
    EXPECT_TRUE(runsWithinBound<Complex64>(r, false)) << product(r);
    EXPECT_TRUE(runsWithinBound<Complex128>(r, true)) << product(r);
  }
}

// Neither direction scales, so the round trip multiplies by n: an input component of 0.5 has to
// come back as 48 for these 96 points. The second call reuses work with the first call's leftovers
// in it, which must not influence the result.
TEST_F(Engine, ForwardThenInverseGivesNTimesTheInput) {
  const std::vector<int> r = {3, 4, 8};
  const std::int64_t n = 96;
  const std::vector<Complex128> x = RandomInput<Complex128>(n, 3);
  const std::vector<Complex128> tw = math::ComputeTwiddleFactors<Complex128>(n);
  std::vector<Complex128> y(n), z(n), work(n);
  transform<Complex128>(y, x, work, n, 1, r, tw, false);
  transform<Complex128>(z, y, work, n, 1, r, tw, true);
  for (std::int64_t i = 0; i < n; ++i) {
    EXPECT_NEAR(z[i].re, n * x[i].re, 1e-12) << i;
    EXPECT_NEAR(z[i].im, n * x[i].im, 1e-12) << i;
  }
}

TEST_F(Engine, StrideReadsOnlyEveryStrideThSample) {
  const std::vector<int> r = {4, 3, 7};
  const std::int64_t n = 84;
  const std::vector<Complex64> dense = RandomInput<Complex64>(n, 5);
  // The gaps are NaN, so a single read at an index that is not a multiple of 3 would spread into
  // the output. The length is the shortest the entry accepts: 83 · 3 + 1 = 250, with the last
  // sample in the last element.
  std::vector<Complex64> strided((n - 1) * 3 + 1, Complex64{NAN, NAN});
  for (std::int64_t i = 0; i < n; ++i) strided[i * 3] = dense[i];
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(n);
  std::vector<Complex64> a(n), b(n), work(n);
  transform<Complex64>(a, strided, work, n, 3, r, tw, false);
  transform<Complex64>(b, dense, work, n, 1, r, tw, false);
  // Both runs do the same arithmetic on the same samples, so the bits have to agree, not just the
  // values within a tolerance.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), n * sizeof(Complex64)), 0);
}

// --- Stage tables ---

TEST_F(Engine, StageTablesOnlyFromSixtyFourTwiddledInputsAndAnExactTable) {
  struct Case {
    std::int64_t n, radix, tableLen;
    bool wantTable;
  };
  // Radix 7 gets a table only when its AVX2 kernel can run, so the expected answer for 77 points
  // depends on the processor. The other rows do not.
  const bool avx2 = cpu::UsesAVX2(cpu::DetectFeatures());
  // A level has n - n/radix twiddled inputs and needs 64 of them: 126/2 has 63 and 128/2 has 64;
  // 93/3 has 62 and 96/3 has 64; 70/7 has 60. The remaining refusals come from a table length that
  // is not n · step (129 for 128), a radix without a stage (6), and n = 0.
  const Case cases[] = {
      {126, 2, 126, false}, {128, 2, 128, true},   {93, 3, 93, false}, {96, 3, 96, true},
      {128, 2, 129, false}, {70, 7, 70, false},    {77, 7, 77, avx2},  {96, 6, 96, false},
      {88, 11, 88, true},   {256, 8, 256, true},   {80, 5, 80, true},  {0, 2, 0, false},
  };
  for (const Case& c : cases) {
    // Single precision asks for the forward table and double for the inverse, so both functions
    // and both directions follow the same rules.
    EXPECT_EQ(!stageTwiddle64(c.n, c.radix, 1, c.tableLen, false).empty(), c.wantTable)
        << c.n << "/" << c.radix << " len " << c.tableLen;
    EXPECT_EQ(!stageTwiddle128(c.n, c.radix, 1, c.tableLen, true).empty(), c.wantTable)
        << c.n << "/" << c.radix << " len " << c.tableLen;
  }
  cpu::Features f = cpu::DetectFeatures();
  f.HasFMA = false;
  cpu::testing::ScopedForcedFeatures forced(f);
  EXPECT_FALSE(mixedRadixStageVectorizable(77, 7)) << "radix 7 tables need AVX2 with FMA";
}

TEST_F(Engine, InverseStageTableIsTheConjugateWithOnesInRowZero) {
  // The forward table is requested at step 2, from a twiddle table of 192 = 96 · 2 entries, and
  // the inverse at step 1. Both describe the same 96-point level, so each holds 3 rows of 32.
  const auto fwd = stageTwiddle64(96, 3, 2, 192, false);
  const auto inv = stageTwiddle64(96, 3, 1, 96, true);
  ASSERT_EQ(fwd.size(), 96u);
  ASSERT_EQ(inv.size(), 96u);
  // The same address for steps 1 and 2 shows that one table serves a level wherever it sits in a
  // larger transform.
  EXPECT_EQ(stageTwiddle64(96, 3, 1, 96, false).data(), fwd.data()) << "shared across steps";
  const auto f = math::ComputeTwiddleFactors<Complex64>(96);
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(fwd[k].re, 1.0f);
    EXPECT_EQ(inv[k].re, 1.0f);
    // Flipping the sign of row 0 as well would turn its +0 into -0. The sign bit is tested because
    // +0 and -0 compare equal.
    EXPECT_FALSE(std::signbit(inv[k].im)) << k;
  }
  for (int j = 1; j < 3; ++j) {
    for (int k = 0; k < 32; ++k) {
      // Row j, column k holds the twiddle of index j · k. The largest is 2 · 31 = 62, below 96, so
      // the index never wraps.
      EXPECT_EQ(fwd[j * 32 + k].re, f[j * k].re);
      EXPECT_EQ(fwd[j * 32 + k].im, f[j * k].im);
      EXPECT_EQ(inv[j * 32 + k].re, fwd[j * 32 + k].re);
      // Compared as bits, because the inverse has to be the forward value with just its sign bit
      // flipped, zeros included; an ordinary comparison would accept a zero of either sign.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(inv[j * 32 + k].im),
                std::bit_cast<std::uint32_t>(fwd[j * 32 + k].im) ^ 0x80000000u);
    }
  }
}

// --- Stage roads ---

// The stage's defining sum, in long double.
template <class C>
std::vector<testkit::LComplex> stageModel(const std::vector<C>& in, std::int64_t span, int radix,
                                          bool inverse) {
  const std::int64_t n = span * radix;
  std::vector<testkit::LComplex> out(n);
  // The forward transform turns by a negative angle and the inverse by a positive one. Nothing
  // else differs between the directions, and no scaling is applied, which matches the stages.
  const long double sgn = inverse ? 1.0L : -1.0L;
  for (std::int64_t k = 0; k < span; ++k) {
    for (int q = 0; q < radix; ++q) {
      long double re = 0, im = 0;
      for (int j = 0; j < radix; ++j) {
        // Two fractions of a turn are added: the twiddle j·k/n and the butterfly's own j·q/radix.
        // For radix 3, span 32, j = 1, k = 8, q = 1 they are 8/96 + 1/3 = 5/12, or -150 degrees
        // forward. The products are cast before dividing, since integer division would drop the
        // fraction.
        const long double a = sgn * 2 * 3.14159265358979323846264338327950288L *
                              (static_cast<long double>(j * k) / n +
                               static_cast<long double>(j * q) / radix);
        // Sub-transform j occupies the block that starts at j · span, and column k takes one
        // element from each block. Output q goes to the same column of block q.
        const long double xr = in[k + j * span].re, xi = in[k + j * span].im;
        re += xr * std::cos(a) - xi * std::sin(a);
        im += xr * std::sin(a) + xi * std::cos(a);
      }
      out[k + q * span] = {re, im};
    }
  }
  return out;
}

// The input is not const because the portable road writes the twiddled values back into it.
// Passing one vector as both dst and in runs the stage in place.
template <class C>
void runStage(std::vector<C>& dst, std::vector<C>& in, std::span<const C> table, std::int64_t n,
              std::int64_t span, int radix, bool inverse) {
  if constexpr (std::is_same_v<C, Complex64>) {
    mixedRadixStageComplex64(dst, in, table, n, span, radix, inverse);
  } else {
    mixedRadixStageComplex128(dst, in, table, n, span, radix, inverse);
  }
}

template <class C>
std::span<const C> tableFor(std::int64_t n, int radix, bool inverse) {
  if constexpr (std::is_same_v<C, Complex64>) {
    return stageTwiddle64(n, radix, 1, n, inverse);
  } else {
    return stageTwiddle128(n, radix, 1, n, inverse);
  }
}

// Calls the AVX2 road directly, forward only, and hands back its answer: true when the stage was
// computed, false when it was refused. Going through the general stage would hide a refusal behind
// the portable road.
template <class C>
bool asmRoad(std::vector<C>& dst, const std::vector<C>& in, std::span<const C> table,
             std::int64_t n, std::int64_t span, int radix) {
  if constexpr (std::is_same_v<C, Complex64>) {
    return mixedRadixStageAsm64(dst, in, table, n, span, radix, false);
  } else {
    return mixedRadixStageAsm128(dst, in, table, n, span, radix, false);
  }
}

// Every stage radix, spans with and without a tail, both roads, in place and apart: the stage
// sum within the bound; the AVX2 road leaves its input alone, the portable one twiddles it.
template <class C>
void stagesAgreeWithTheirSum() {
  const bool avx2 = cpu::UsesAVX2(cpu::DetectFeatures());
  for (int radix : {2, 3, 4, 5, 7, 8, 11}) {
    // A 256-bit register holds four Complex64 or two Complex128. Span 32 divides evenly by both,
    // 33 leaves one column over, and 35 leaves three in single precision and one in double.
    for (std::int64_t span : {32, 33, 35}) {
      const std::int64_t n = radix * span;
      for (bool inverse : {false, true}) {
        // Tables are built straight from the rows, so every radix (7 too) gets one here.
        const std::vector<C> f = math::ComputeTwiddleFactors<C>(n);
        // Filling with ones settles row 0, so the loops start at row 1. The index j · k stays
        // below n: for radix 11 and span 35 the largest is 10 · 34 = 340 of 385.
        std::vector<C> table(n, C{1, 0});
        for (int j = 1; j < radix; ++j)
          for (std::int64_t k = 0; k < span; ++k)
            table[j * span + k] = {f[j * k].re, inverse ? -f[j * k].im : f[j * k].im};
        const std::vector<C> in = RandomInput<C>(n, 11);
        const auto want = stageModel(in, span, radix, inverse);
        for (bool portable : {false, true}) {
          cpu::Features ft = cpu::DetectFeatures();
          // Clearing AVX2 alone is enough to send every radix down the portable road. The features
          // are forced inside the loop body, so each pass ends by restoring what was there before.
          if (portable) ft.HasAVX2 = false;
          cpu::testing::ScopedForcedFeatures forced(ft);
          // The stage gets a copy of the input, because in is needed unchanged for the comparison
          // below and for the in-place run.
          std::vector<C> dst(n), work = in;
          runStage<C>(dst, work, table, n, span, radix, inverse);
          const double err = testkit::RelativeL2Error(testkit::Widen<C>(dst), want);
          EXPECT_LE(err, testkit::ErrorBound<C>(n)) << radix << "x" << span << " portable " << portable;
          // The AVX2 kernels exist for these four radices; 2, 4 and 8 take the portable road even
          // where AVX2 is present.
          const bool kernel = !portable && avx2 && (radix == 3 || radix == 5 || radix == 7 || radix == 11);
          // This tells which road ran. The kernel keeps twiddled values in registers and leaves
          // work untouched, while the portable road rewrites it from index span on. A silent fall
          // back to portable code would give correct sums and still fail here.
          EXPECT_EQ(std::memcmp(work.data(), in.data(), n * sizeof(C)) == 0, kernel)
              << "input rewritten exactly on the portable road, radix " << radix;
          std::vector<C> inPlace = in;
          // With dst and input the same array, a stage that stored an output before loading a
          // value it still needed would give different bits from the run with separate arrays.
          runStage<C>(inPlace, inPlace, table, n, span, radix, inverse);
          EXPECT_EQ(std::memcmp(inPlace.data(), dst.data(), n * sizeof(C)), 0) << "in place";
        }
      }
    }
  }
}

TEST_F(Engine, StagesAgreeWithTheirSumOnBothRoads) {
  stagesAgreeWithTheirSum<Complex64>();
  stagesAgreeWithTheirSum<Complex128>();
}

template <class C>
void spanSixLanes() {
  // Three blocks of six columns are far below the 64 twiddled inputs a shared table needs, so the
  // table is built by hand. In single precision, six columns are one full register of four plus
  // two more.
  const std::int64_t n = 18;
  std::vector<C> table(n, C{1, 0});
  const std::vector<C> f = math::ComputeTwiddleFactors<C>(n);
  for (int j = 1; j < 3; ++j)
    for (int k = 0; k < 6; ++k) table[j * 6 + k] = f[j * k];
  const std::vector<C> in = RandomInput<C>(n, 2);
  // Starting from NaN means a column the road forgot to write makes the error NaN, which fails the
  // bound.
  std::vector<C> dst(n, C{NAN, NAN});
  ASSERT_TRUE(asmRoad<C>(dst, in, table, n, 6, 3));
  const auto want = stageModel(in, 6, 3, false);
  EXPECT_LE(testkit::RelativeL2Error(testkit::Widen<C>(dst), want), testkit::ErrorBound<C>(n));
  std::vector<C> three(9, C{NAN, NAN});
  // A span of 3 is under the minimum of 4. Every length fits 3 · 3 = 9, so the refusal is about
  // the span and has to come back as false, not as a raised violation.
  EXPECT_FALSE(asmRoad<C>(three, std::vector<C>(9), std::span<const C>(table).first(9), 9, 3, 3));
  EXPECT_TRUE(std::isnan(three[0].re)) << "a refusal writes nothing";
  // Here span and lengths are acceptable (8 · 8 = 64), which leaves the radix as the reason to
  // refuse.
  std::vector<C> eight(64);
  EXPECT_FALSE(asmRoad<C>(eight, std::vector<C>(64), std::vector<C>(64), 64, 8, 8))
      << "radix 8 never runs on a stage kernel";
  cpu::Features ft = cpu::DetectFeatures();
  ft.HasFMA = false;
  cpu::testing::ScopedForcedFeatures forced(ft);
  EXPECT_FALSE(asmRoad<C>(dst, in, table, n, 6, 3)) << "AVX2 without FMA";
}

TEST_F(Engine, AVX2RoadComputesSpanSixAndRefusesWhatItCannot) {
  // The skip has to come before the helpers, because they require the first call to the AVX2 road
  // to succeed.
  if (!cpu::UsesAVX2(cpu::DetectFeatures())) GTEST_SKIP() << "no AVX2 with FMA";
  spanSixLanes<Complex64>();
  spanSixLanes<Complex128>();
}

// --- Fatal texts and refusals ---

template <class F>
std::string violation(F fn) {
  // Catches nothing but ContractViolation; another exception type would escape and fail the test
  // by itself. When nothing is thrown, the returned text has no "ostrelfft: " prefix, so a missing
  // refusal fails the callers' comparisons as well.
  try {
    fn();
  } catch (const fftypes::ContractViolation& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST_F(Engine, UnsupportedRadicesRaiseTheirTexts) {
  // All arrays have 6 elements and the one radix multiplies to 6, so the length checks pass and
  // the radix itself is what gets refused.
  std::vector<Complex64> x = RandomInput<Complex64>(6, 1), d(6), w(6);
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(6);
  const int six[] = {6};
  EXPECT_EQ(violation([&] {
              mixedRadixRecursivePingPongComplex64(d, x, w, 6, 1, 1, six, tw, false, nullptr);
            }),
            "ostrelfft: mixed-radix driver cannot execute radix 6 (scheduler/driver contract "
            "violation)");
  // The portable stage twiddles its input in place before combining, so a radix refused too late
  // would leave x altered. The copy is there to detect that.
  const std::vector<Complex64> before = x;
  EXPECT_EQ(violation([&] { mixedRadixStageComplex64(d, x, tw, 6, 1, 6, false); }),
            "ostrelfft: mixed-radix stage reached an unvectorizable radix");
  EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(Complex64) * 6), 0)
      << "the input is kept when the radix is refused";
  // Radix 5 is valid for the engine but not for this stage, which takes 7, 8 and 11. Span 2 and 10
  // elements fit it, so again no length is at fault.
  std::vector<Complex128> y(10), e(10);
  const std::vector<Complex128> tw128 = math::ComputeTwiddleFactors<Complex128>(10);
  EXPECT_EQ(violation([&] { mixedRadixWideScalarStageComplex128(e, y, tw128, 2, 1, 5, true); }),
            "ostrelfft: mixed-radix driver cannot execute radix 5 (scheduler/driver contract "
            "violation)");
}

TEST_F(Engine, CheckedEntryRefusesContractBreaches) {
  const std::int64_t n = 24;
  std::vector<Complex64> buf(4 * n);
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(n);
  const std::vector<Complex64> tw1(n + 1);
  // One buffer of four blocks of 24 supplies every array. The sound layout uses three disjoint
  // blocks, and an overlap is made simply by shifting a view.
  std::span<Complex64> all(buf);
  std::span<Complex64> dst = all.subspan(0, n), work = all.subspan(n, n), src = all.subspan(2 * n, n);
  // Each list breaks one rule: {6, 4} and {1, 24} multiply to 24 but use radices outside the set,
  // while {2, 3} uses allowed radices and multiplies to 6.
  const std::vector<int> ok = {2, 3, 4}, six = {6, 4}, short_ = {2, 3}, one = {1, 24};
  struct Case {
    const char* name;
    std::span<Complex64> d, w;
    std::span<Complex64> s;
    std::int64_t stride;
    const std::vector<int>* radices;
    std::span<const Complex64> twiddle;
    const char* text;
  };
  // The lengths miss by a single element where possible. At stride 2 the source needs 23 · 2 + 1 =
  // 47 elements and gets 46; the twiddle table has 25 entries instead of 24; the view shifted by
  // one shares just element 24 with work.
  const Case cases[] = {
      {"radix 6", dst, work, src, 1, &six, tw, "radix outside"},
      {"radix 1", dst, work, src, 1, &one, tw, "radix outside"},
      {"product", dst, work, src, 1, &short_, tw, "multiply to the size"},
      {"dst short", dst.first(n - 1), work, src, 1, &ok, tw, "shorter than the size"},
      {"work short", dst, work.first(n - 1), src, 1, &ok, tw, "shorter than the size"},
      {"src short", dst, work, src.first(n - 1), 1, &ok, tw, "source shorter"},
      {"strided src short", dst, work, all.subspan(2 * n, 2 * n - 2), 2, &ok, tw, "source shorter"},
      {"stride 0", dst, work, src, 0, &ok, tw, "stride"},
      {"twiddle long", dst, work, src, 1, &ok, tw1, "twiddle"},
      {"src on dst", dst, work, all.subspan(n - 1, n), 1, &ok, tw, "overlap"},
      {"dst on work", all.subspan(1, n), work, src, 1, &ok, tw, "overlap"},
  };
  for (const Case& c : cases) {
    const std::string what = violation([&] {
      MixedRadixTransform64(c.d, c.s, c.w, n, c.stride, 1, *c.radices, c.twiddle, false, nullptr);
    });
    // rfind with position 0 can match only at the start, so this is a prefix test. The fragment
    // searched for next ties each message to the rule that was broken, so a refusal for another
    // reason does not pass.
    EXPECT_EQ(what.rfind("ostrelfft: ", 0), 0u) << c.name << ": " << what;
    EXPECT_NE(what.find(c.text), std::string::npos) << c.name << ": " << what;
  }
}

// Every exported stage and step routine with one array too short (or sizes that do not fit):
// each raises its own message before touching anything, and every guard element and every
// element of every array keeps its bits.
TEST_F(Engine, ExportedRoutinesRefuseBrokenLengthsBeforeTouchingMemory) {
  using testkit::CanaryArray;
  using C = Complex64;
  using D = Complex128;
  const std::int64_t n = 96;  // 3 x 32, and 8 x 12 for the wide stage
  // The source is twice the size so that strided calls have room: 96 points at stride 2 need 95 ·
  // 2 + 1 = 191 elements.
  CanaryArray<C> dst(n), work(n), in(RandomInput<C>(n, 2)), src(RandomInput<C>(2 * n, 3));
  CanaryArray<C> tw(math::ComputeTwiddleFactors<C>(n));
  CanaryArray<D> dst2(n), work2(n), in2(RandomInput<D>(n, 4)),
      tw2(math::ComputeTwiddleFactors<D>(n));
  const std::span<const C> table = tw.ConstView();  // any n entries will do for the lengths
  // r multiplies to 96, the size in use, and r5 to 60, which is the mismatch wanted in one of the
  // cases.
  const std::vector<int> r = {3, 4, 8}, r5 = {3, 4, 5};
  // A leaf that can go forward only. It is passed with inverse set, where the missing routine has
  // to be refused up front and not called.
  const registry::CodeletEntry<C> noInverse = [] {
    registry::CodeletEntry<C> e;
    e.Size = 8;
    e.Forward = kernels::forwardDIT8Radix2Complex64;
    return e;
  }();
  const int eight[] = {8};
  auto d = [&](std::int64_t k) { return dst.View().first(k); };
  const std::span<const C> s = src.ConstView();
  struct Case {
    const char* routine;
    std::function<void()> call;
  };
  // Each call is wrapped so that it runs inside the loop, after the snapshots. In the fourth entry
  // the lengths are right but the sizes disagree: span 33 with radix 3 makes 99, not 96.
  const Case cases[] = {
      {"mixedRadixStageComplex64",
       [&] { mixedRadixStageComplex64(d(n - 1), in.View(), table, n, 32, 3, false); }},
      {"mixedRadixStageComplex64",
       [&] { mixedRadixStageComplex64(d(n), in.View().first(n - 1), table, n, 32, 3, false); }},
      {"mixedRadixStageComplex64",
       [&] { mixedRadixStageComplex64(d(n), in.View(), table.first(n - 1), n, 32, 3, true); }},
      {"mixedRadixStageComplex64",
       [&] { mixedRadixStageComplex64(d(n), in.View(), table, n, 33, 3, false); }},
      {"mixedRadixStageComplex128",
       [&] {
         mixedRadixStageComplex128(dst2.View(), in2.View(), tw2.ConstView().first(n - 1), n, 32, 3,
                                   false);
       }},
      {"mixedRadixStageTail64",
       [&] { mixedRadixStageTail64(d(n - 1), in.View(), table, 32, 3, false, 28); }},
      {"mixedRadixStageTail64",
       [&] { mixedRadixStageTail64(d(n), in.View(), table.first(n - 1), 32, 3, false, 28); }},
      {"mixedRadixStageTail64",
       [&] { mixedRadixStageTail64(d(n), in.View(), table, 32, 3, false, -1); }},
      {"mixedRadixStageTail128",
       [&] {
         // The starting column 30 is valid for span 32, so the input that is one element short is
         // the reason for the refusal.
         mixedRadixStageTail128(dst2.View(), in2.ConstView().first(n - 1), tw2.ConstView(), 32, 3,
                                true, 30);
       }},
      {"mixedRadixWideScalarStageComplex64",
       [&] {
         mixedRadixWideScalarStageComplex64(d(n - 1), in.View(), tw.ConstView(), 12, 1, 8, false);
       }},
      {"mixedRadixWideScalarStageComplex64",
       [&] {
         // With radix 8 and span 12 the highest twiddle index is 7 · 11 = 77, so 78 entries are
         // needed and 77 are one too few. This stage needs entries up to its highest index, not a
         // full table.
         mixedRadixWideScalarStageComplex64(d(n), in.View(), tw.ConstView().first(77), 12, 1, 8,
                                            false);
       }},
      {"mixedRadixWideScalarStageComplex64",
       [&] {
         mixedRadixWideScalarStageComplex64(d(n), in.View(), tw.ConstView(), 12, 0, 8, false);
       }},
      {"mixedRadixWideScalarStageComplex128",
       [&] {
         // Step 2 doubles the highest index to 154, beyond the 96 entries, although the same
         // arrays are long enough at step 1.
         mixedRadixWideScalarStageComplex128(dst2.View(), in2.View(), tw2.ConstView(), 12, 2, 8,
                                             true);
       }},
      {"mixedRadixRecursivePingPongComplex64",
       [&] {
         mixedRadixRecursivePingPongComplex64(d(n - 1), s, work.View(), n, 1, 1, r, tw.ConstView(),
                                              false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64",
       [&] {
         mixedRadixRecursivePingPongComplex64(d(n), s, work.View().first(n - 1), n, 1, 1, r,
                                              tw.ConstView(), false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64",
       [&] {
         // At stride 2 the last sample is at index 190, and this source ends at 189.
         mixedRadixRecursivePingPongComplex64(d(n), s.first(2 * n - 2), work.View(), n, 2, 1, r,
                                              tw.ConstView(), false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64",
       [&] {
         mixedRadixRecursivePingPongComplex64(d(n), s, work.View(), n, 1, 1, r5, tw.ConstView(),
                                              false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64",
       [&] {
         // Step 2 requires 96 · 2 = 192 twiddles, so a table that is right for step 1 no longer
         // fits.
         mixedRadixRecursivePingPongComplex64(d(n), s, work.View(), n, 1, 2, r, tw.ConstView(),
                                              false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64",
       [&] {
         mixedRadixRecursivePingPongComplex64(d(n), s, work.View(), n, 0, 1, r, tw.ConstView(),
                                              false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64AVX2",
       [&] {
         mixedRadixRecursivePingPongComplex64AVX2(d(n), s.first(n - 1), work.View(), n, 1, 1, r,
                                                  tw.ConstView(), false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex64AVX2",
       [&] {
         // Everything but the leaf fits: 8 · 12 = 96 twiddles, and 7 · 12 + 1 = 85 source elements
         // of 192. What remains to refuse is the leaf's missing inverse routine.
         mixedRadixRecursivePingPongComplex64AVX2(d(8), s, work.View(), 8, 12, 12, eight,
                                                  tw.ConstView(), true, &noInverse);
       }},
      {"mixedRadixRecursivePingPongComplex64AVX2",
       [&] {
         // Even with no leaf and a single level, work has to hold n elements; 7 for 8 points is
         // refused. The source is long enough, with 7 · 24 + 1 = 169 elements needed.
         mixedRadixRecursivePingPongComplex64AVX2(d(8), s, work.View().first(7), 8, 24, 12, eight,
                                                  tw.ConstView(), false, nullptr);
       }},
      {"mixedRadixRecursivePingPongComplex128AVX2",
       [&] {
         mixedRadixRecursivePingPongComplex128AVX2(dst2.View(), in2.ConstView(), work2.View(), n, 1,
                                                   1, r, tw2.ConstView().first(n - 1), false,
                                                   nullptr);
       }},
  };
  for (const Case& c : cases) {
    // Snapshots are taken anew for each case. Their order has to match the get indices below,
    // because several arrays share a type and swapped entries would still compile.
    const auto snaps = std::make_tuple(dst.Snapshot(), work.Snapshot(), in.Snapshot(),
                                       src.Snapshot(), tw.Snapshot(), dst2.Snapshot(),
                                       work2.Snapshot(), in2.Snapshot(), tw2.Snapshot());
    const std::string what = violation(c.call);
    // The space after the name is part of the test: without it, a message from the AVX2 routine
    // would also match the name of the portable one, which is its prefix.
    EXPECT_EQ(what.rfind(std::string("ostrelfft: ") + c.routine + " ", 0), 0u) << what;
    EXPECT_TRUE(dst.Unchanged(std::get<0>(snaps)) && work.Unchanged(std::get<1>(snaps)) &&
                in.Unchanged(std::get<2>(snaps)) && src.Unchanged(std::get<3>(snaps)) &&
                tw.Unchanged(std::get<4>(snaps)) && dst2.Unchanged(std::get<5>(snaps)) &&
                work2.Unchanged(std::get<6>(snaps)) && in2.Unchanged(std::get<7>(snaps)) &&
                tw2.Unchanged(std::get<8>(snaps)))
        << what;
  }
}

// --- Leaf step ---

bool refusing(std::span<Complex64>, std::span<const Complex64>, std::span<const Complex64>,
              std::span<Complex64>) {
  // Stands for a codelet that declines the call: it reports false and writes nothing, so the leaf
  // step has to compute the level some other way.
  return false;
}

registry::CodeletEntry<Complex64> leaf8(bool refuse = false) {
  registry::CodeletEntry<Complex64> e;
  e.Size = 8;
  e.Forward = refuse ? refusing : kernels::forwardDIT8Radix2Complex64;
  e.Inverse = refuse ? refusing : kernels::inverseDIT8Radix2Complex64;
  // The level is what the lookup test relies on, since mixedRadixCodelet64 passes over entries
  // below AVX2. A leaf handed straight to the engine is matched by its Size.
  e.SIMDLevel = fftypes::SIMDAVX2;
  e.Signature = "dit8_test_avx2";
  return e;
}

TEST_F(Engine, LeafComputesTheLastLevelAndARefusingLeafFallsBack) {
  const std::vector<int> r = {3, 4, 8};
  const std::int64_t n = 96;
  const std::vector<Complex64> x = RandomInput<Complex64>(n, 9);
  // The same samples at every second index, 191 elements in all. The leaf's points are then spread
  // twice as far apart as in the dense run.
  std::vector<Complex64> strided((n - 1) * 2 + 1);
  for (std::int64_t i = 0; i < n; ++i) strided[2 * i] = x[i];
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(n);
  const auto good = leaf8(), bad = leaf8(true);
  for (bool inverse : {false, true}) {
    std::vector<Complex64> plain(n), withLeaf(n), fallback(n), viaStride(n), work(n);
    transform<Complex64>(plain, x, work, n, 1, r, tw, inverse);
    transform<Complex64>(withLeaf, x, work, n, 1, r, tw, inverse, &good);
    transform<Complex64>(viaStride, strided, work, n, 2, r, tw, inverse, &good);
    transform<Complex64>(fallback, x, work, n, 1, r, tw, inverse, &bad);
    EXPECT_TRUE(MatchesReference<Complex64>(inverse ? std::span<const Complex64>(overN(withLeaf))
                                                    : std::span<const Complex64>(withLeaf),
                                            x, inverse));
    // The stride changes where the samples are read from, not the arithmetic, so the leaf has to
    // give identical bits.
    EXPECT_EQ(std::memcmp(viaStride.data(), withLeaf.data(), n * sizeof(Complex64)), 0);
    // The fallback is the portable step, so a refusing leaf has to give exactly what a run without
    // a leaf gives.
    EXPECT_EQ(std::memcmp(fallback.data(), plain.data(), n * sizeof(Complex64)), 0);
  }
  std::vector<Complex64> d(n), w(n);
  // The product is still 96 and 8 is among the radices, but the last one is 3. The leaf serves the
  // last level, so its Size has to match that radix and no other.
  const std::vector<int> leafNotLast = {8, 4, 3};
  EXPECT_NE(violation([&] {
              MixedRadixTransform64(d, x, w, n, 1, 1, leafNotLast, tw, false, &good);
            }).find("leaf"),
            std::string::npos);
}

TEST_F(Engine, LeafStepIgnoresALeafOfAnotherSize) {
  // Called directly with one radix of 4 points: an 8-point leaf must not transform a prefix.
  const std::vector<Complex64> x = RandomInput<Complex64>(4, 4);
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(4);
  // The outputs have room for eight elements although the transform has four points, so a leaf run
  // by mistake would have space to write. The comparison then covers the four that count.
  std::vector<Complex64> a(8), b(8), w(8);
  const int four[] = {4};
  const auto good = leaf8();
  mixedRadixRecursivePingPongComplex64AVX2(a, x, w, 4, 1, 1, four, tw, false, &good);
  mixedRadixRecursivePingPongComplex64(b, x, w, 4, 1, 1, four, tw, false, nullptr);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), 4 * sizeof(Complex64)), 0);
}

TEST_F(Engine, LeafLookupTakesOnlyAVX2EntriesWithBothRoutines) {
  // The registries have to exist before anything is registered. The two sizes used here, 77 and
  // 99, do not occur in kLeafRows, so the entries left behind do not disturb the test over the
  // real registrations.
  registry::InitRegistries();
  auto low = leaf8();
  low.Size = 77;
  low.SIMDLevel = fftypes::SIMDSSE3;
  registry::Registry64.value.Register(low);
  auto avx = leaf8();
  avx.Size = 99;
  registry::Registry64.value.Register(avx);
  EXPECT_EQ(mixedRadixCodelet64(77), nullptr);
  EXPECT_FALSE(codeletSchedulable64(77));
  if (cpu::UsesAVX2(cpu::DetectFeatures())) {
    ASSERT_NE(mixedRadixCodelet64(99), nullptr);
    EXPECT_EQ(leafCodelet64(99), mixedRadixCodelet64(99));
    EXPECT_TRUE(codeletSchedulable64(99));
  }
  // A processor with nothing above SSE2. The entry for 99 is still registered, so a null result
  // shows that the lookup checks the current features on each call and does not remember an
  // earlier answer.
  cpu::Features sse2;
  sse2.HasSSE = sse2.HasSSE2 = true;
  cpu::testing::ScopedForcedFeatures none(sse2);
  EXPECT_EQ(mixedRadixCodelet64(99), nullptr);
  EXPECT_FALSE(codeletSchedulable64(99));
}

// The leaves of the real registrations, all 16 sizes the leaf serves: the AVX-512 entry where
// the registration has one for the size, else the AVX2 entry; none once AVX2 is gone, whatever
// else is left. One wrong row order or a lower-level entry let through changes a signature here.
struct LeafRow {
  // One row per size. The four names are the expected leaves in single and double precision, first
  // with AVX2 as the highest level and then with AVX-512 available.
  std::int64_t n;
  const char* avx2_64;
  const char* avx2_128;
  const char* avx512_64;
  const char* avx512_128;
};
// Sizes 4, 384 and 65536 repeat their AVX2 names in the AVX-512 columns: no AVX-512 entry is
// expected there, so the lookup has to fall back to AVX2 and not come back empty.
constexpr LeafRow kLeafRows[] = {
    {4, "dit4_radix4_avx2", "dit4_radix4_avx2", "dit4_radix4_avx2", "dit4_radix4_avx2"},
    {8, "dit8_radix2_avx2", "dit8_radix8_avx2", "dit8_radix8_avx512", "dit8_radix8_avx512"},
    {16, "dit16_radix2_avx2", "dit16_radix4_avx2", "dit16_radix16_avx512", "dit16_radix4_avx512"},
    {32, "dit32_radix2_avx2", "dit32_radix4_avx2", "dit32_radix4_then2_avx512",
     "dit32_radix4_then2_avx512"},
    {64, "dit64_radix2_avx2", "dit64_radix4_avx2", "dit64_radix2_avx512", "dit64_radix4_avx512"},
    {128, "dit128_radix4fused_avx2", "dit128_radix4fused_avx2", "dit128_radix8_then2_avx512",
     "dit128_radix4_then2_avx512"},
    {256, "dit256_radix8ladder_avx2", "dit256_radix4_avx2", "dit256_radix8ladder_avx512",
     "dit256_radix8ladder_avx512"},
    {384, "dit384_mixed_avx2", "dit384_mixed_avx2", "dit384_mixed_avx2", "dit384_mixed_avx2"},
    {512, "dit512_radix8ladder_avx2", "dit512_radix8ladder_avx2", "dit512_radix8ladder_avx512",
     "dit512_radix8ladder_avx512"},
    {1024, "dit1024_radix8ladder_avx2", "dit1024_radix4_avx2", "dit1024_radix8ladder_avx512",
     "dit1024_radix8ladder_avx512"},
    {2048, "dit2048_radix8ladder_avx2", "dit2048_radix8ladder_avx2", "dit2048_radix8ladder_avx512",
     "dit2048_radix8ladder_avx512"},
    {4096, "dit4096_radix4_avx2", "dit4096_radix4_avx2", "dit4096_radix8ladder_avx512",
     "dit4096_radix8ladder_avx512"},
    {8192, "dit8192_radix4_avx2", "dit8192_radix4_avx2", "dit8192_radix8ladder_avx512",
     "dit8192_radix8ladder_avx512"},
    {16384, "dit16384_radix4_avx2", "dit16384_radix4_avx2", "dit16384_radix8ladder_avx512",
     "dit16384_radix8ladder_avx512"},
    {32768, "dit32768_radix4_avx2", "dit32768_radix8ladder_avx2", "dit32768_radix8ladder_avx512",
     "dit32768_radix8ladder_avx512"},
    {65536, "dit65536_radix4_avx2", "dit65536_radix4_avx2", "dit65536_radix4_avx2",
     "dit65536_radix4_avx2"},
};

// The signature, or "-" for no leaf; a leaf below AVX2 or missing a routine is reported as such.
template <class E>
std::string leafName(const E* e) {
  if (e == nullptr) return "-";
  // The added text cannot equal a name in the table, so a leaf that should have been filtered out
  // fails the comparison and the failure message says why.
  if (e->SIMDLevel < fftypes::SIMDAVX2 || e->Forward == nullptr || e->Inverse == nullptr) {
    return "below AVX2 or one-way: " + std::string(e->Signature);
  }
  return std::string(e->Signature);
}

TEST_F(Engine, LeafLookupOverTheRealRegistrationsByFeatureSet) {
  InitCycleCounterAndRegistries();
  kernels::InitCodeletRegistration();
  // Read before anything is forced. Each set starts from this copy and changes three flags, so the
  // other features stay as the processor has them.
  const cpu::Features here = cpu::DetectFeatures();
  if (!cpu::UsesAVX2(here)) GTEST_SKIP() << "needs AVX2 and FMA";
  enum Column { kNone, kAVX2, kAVX512 };
  struct Set {
    const char* name;
    bool avx2, fma, avx512;
    Column expect;
  };
  const Set sets[] = {
      {"without AVX-512", true, true, false, kAVX2},
      {"AVX2 without FMA", true, false, false, kNone},
      {"without AVX2 and AVX-512", false, true, false, kNone},
      {"as detected", true, true, true, kAVX512},  // last: the skip below loses nothing
  };
  for (const Set& s : sets) {
    // A skip ends the whole test, not just this round of the loop.
    if (s.expect == kAVX512 && !here.HasAVX512) {
      GTEST_SKIP() << "no AVX-512: its leaves are not checked";
    }
    cpu::Features f = here;
    f.HasAVX2 = s.avx2;
    f.HasFMA = s.fma;
    // AVX-512 is kept only if the processor has it, so the forced set never claims a feature that
    // is absent. AVX2 and FMA need no such guard after the skip above.
    f.HasAVX512 = s.avx512 && here.HasAVX512;
    cpu::testing::ScopedForcedFeatures forced(f);
    for (const LeafRow& r : kLeafRows) {
      SCOPED_TRACE(std::string(s.name) + ", n = " + std::to_string(r.n));
      const auto want = [&](const char* avx2, const char* avx512) {
        // Reads as a chain: the AVX-512 name, else the AVX2 name, else "-", which is also what
        // leafName gives for null.
        return s.expect == kAVX512 ? avx512 : s.expect == kAVX2 ? avx2 : "-";
      };
      EXPECT_EQ(leafName(mixedRadixCodelet64(r.n)), want(r.avx2_64, r.avx512_64));
      EXPECT_EQ(leafName(mixedRadixCodelet128(r.n)), want(r.avx2_128, r.avx512_128));
    }
  }
}

TEST_F(Engine, LeafTwiddleIsOneSharedTablePerSize) {
  std::span<const Complex128> a, b;
  // Two threads ask for the same size at about the same time, so both may find the table missing.
  // Equal addresses afterwards mean they ended up with one table. The joins come before the reads,
  // so a and b are complete when compared.
  std::thread t1([&] { a = leafTwiddle128(360); });
  std::thread t2([&] { b = leafTwiddle128(360); });
  t1.join();
  t2.join();
  ASSERT_EQ(a.size(), 360u);
  EXPECT_EQ(a.data(), b.data());
  // Entry 90 of 360 is a quarter turn, where the forward twiddle is -i, so a conjugated table
  // would show the wrong sign here.
  EXPECT_EQ(a[90].im, math::ComputeTwiddleFactors<Complex128>(360)[90].im);
}

// --- Scratch ---

TEST_F(Engine, ScratchComesBackFromThePoolWithoutShrinking) {
  // Kept after the lease has ended, but just as an address to compare; it is never read through.
  const Complex64* first;
  {
    MRScratch64 s(64);
    ASSERT_EQ(s.span().size(), 64u);
    first = s.span().data();
    s.span()[5] = {3, 4};
  }
  {
    // A smaller request gets the same array, and the span is cut to exactly 8. Index 5 lies within
    // both leases, so the value written through the first is still visible.
    MRScratch64 s(8);
    EXPECT_EQ(s.span().size(), 8u);
    EXPECT_EQ(s.span().data(), first);
    EXPECT_EQ(s.span()[5].re, 3) << "pooled arrays are not cleared";
    MRScratch64 other(8);
    EXPECT_NE(other.span().data(), first) << "a held array is not handed out twice";
  }
  // Both arrays are back in the pool by now. The request for 64 has to get the one that held 64
  // before: its storage was kept at full size through the lease of 8, so the address is unchanged.
  MRScratch64 again(64);
  EXPECT_EQ(again.span().data(), first);
}

void bigTransformOnSmallStack() {
  // 32768 points with an 8-point leaf: scratch from pools, nothing large on the stack.
  const std::vector<int> r = {8, 8, 4, 4, 2, 2, 8};
  // The product of the list: 8 · 8 · 4 · 4 · 2 · 2 · 8 = 32768. Seven radices make the recursion
  // deep, and the leaf step runs at the bottom of every branch, so stack use per level would add
  // up here.
  const std::int64_t n = 16384 * 2;
  const std::vector<Complex64> x = RandomInput<Complex64>(n, 1);
  const std::vector<Complex64> tw = math::ComputeTwiddleFactors<Complex64>(n);
  std::vector<Complex64> d(n), w(n);
  const auto leaf = leaf8();
  transform<Complex64>(d, x, w, n, 1, r, tw, false, &leaf);
  EXPECT_TRUE(MatchesReference<Complex64>(d, x, false));
}

TEST_F(Engine, RunsOnATwoHundredFiftySixKiBStack) {
  // The function runs on the small stack and the bytes it used come back for the limit check. Its
  // own accuracy check runs there too, so staying under the limit with a wrong result still fails.
  EXPECT_LT(testkit::RunOnSmallStack(bigTransformOnSmallStack), testkit::kSmallStackUseLimit)
      << "bytes of stack used";
}

}  // namespace
}  // namespace ostrel::fft::fft
