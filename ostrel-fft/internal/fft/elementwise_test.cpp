// Which road the complex multiply and the scale take, and what each road computes at its edges.

#include "ostrel-fft/internal/fft/elementwise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::fft {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using testing::PathCounts;
using testing::ThreadPathCounts;

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts of the calls made by fn.
template <class F>
PathCounts pathsOf(F fn) {
  // Clears the counts first, so the result covers fn alone. The counters are per thread: fn must
  // make its calls on this thread, and a nested pathsOf would wipe the outer counts.
  ThreadPathCounts() = {};
  fn();
  return ThreadPathCounts();
}

// Follows a forced record when one is installed, since it asks DetectFeatures.
bool hasAVX2() { return cpu::UsesAVX2(cpu::DetectFeatures()); }

// Compares bytes rather than values: == would accept -0 for +0 and reject a NaN that was left
// unchanged. The empty case skips memcmp, as data() may then be null.
template <class C>
bool sameBits(const std::vector<C>& a, const std::vector<C>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0);
}

TEST(ScaleDispatch, OneLeavesEverythingAndNaNIsNotOne) {
  // Five single and three double elements are each one more than a full AVX2 step (4 and 2), so
  // the NaN scale below also has to reach the element left over.
  std::vector<Complex64> s = {{kInfF, std::nanf("")}, {-0.0f, 3.0f}, {1.5f, -kInfF}, {2, 2}, {5, 6}};
  std::vector<Complex128> d = {{kInf, std::nan("")}, {-0.0, 3.0}, {1.5, -kInf}};
  const auto s0 = s;
  const auto d0 = d;
  // All-zero counts show that the call returned before choosing a path.
  EXPECT_EQ(pathsOf([&] { ScaleComplex64InPlace(s, 1.0f); }), PathCounts{});
  EXPECT_EQ(pathsOf([&] { ScaleComplex128InPlace(d, 1.0); }), PathCounts{});
  EXPECT_TRUE(sameBits(s, s0));
  EXPECT_TRUE(sameBits(d, d0));

  // NaN compares unequal to 1, so the early return is not taken, and every product with NaN is
  // NaN, infinities included.
  ScaleComplex64InPlace(s, std::nanf(""));
  ScaleComplex128InPlace(d, std::nan(""));
  for (const auto& c : s) {
    EXPECT_TRUE(std::isnan(c.re) && std::isnan(c.im));
  }
  for (const auto& c : d) {
    EXPECT_TRUE(std::isnan(c.re) && std::isnan(c.im));
  }
}

TEST(ScaleDispatch, EmptyArraysChangeNothingAndRunNoKernel) {
  std::vector<Complex64> s;
  std::vector<Complex128> d;
  EXPECT_EQ(pathsOf([&] {
              ScaleComplex64InPlace(s, 2.0f);
              ScaleComplex128InPlace(d, 2.0);
            }),
            PathCounts{});
}

// Road per length, by the processor's features: AVX2 from 4 (single) or 2 (double) elements,
// SSE2 below that.
TEST(ScaleDispatch, RoadByLength) {
  const bool avx2 = hasAVX2();
  struct Row {
    std::size_t n;
    bool single;
    PathCounts want;
  };
  // The counts stand in the order portable, avx2, sse2, so {0, 0, 1} means one SSE2 run.
  const Row rows[] = {
      {1, true, {0, 0, 1}},
      {3, true, {0, 0, 1}},
      {4, true, avx2 ? PathCounts{0, 1, 0} : PathCounts{0, 0, 1}},
      {1, false, {0, 0, 1}},
      {2, false, avx2 ? PathCounts{0, 1, 0} : PathCounts{0, 0, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << (r.single ? " single" : " double"));
    if (r.single) {
      auto x = testkit::RandomInput<Complex64>(static_cast<std::int64_t>(r.n), r.n);
      auto want = x;
      // Each part is a single product with a single rounding, so every path must give exactly
      // these bits, AVX2 included.
      for (auto& c : want) {
        c = {c.re * 0.3f, c.im * 0.3f};
      }
      EXPECT_EQ(pathsOf([&] { ScaleComplex64InPlace(x, 0.3f); }), r.want);
      EXPECT_TRUE(sameBits(x, want));
    } else {
      auto x = testkit::RandomInput<Complex128>(static_cast<std::int64_t>(r.n), r.n);
      auto want = x;
      for (auto& c : want) {
        c = {c.re * 0.3, c.im * 0.3};
      }
      EXPECT_EQ(pathsOf([&] { ScaleComplex128InPlace(x, 0.3); }), r.want);
      EXPECT_TRUE(sameBits(x, want));
    }
  }
}

TEST(Dispatch, ForceGenericTakesThePortableScaleButNotThePortableMultiply) {
  // Only ForceGeneric differs from the live record, so a change of path can come from nothing
  // else. The override lasts until the test returns, by the skip below too.
  cpu::Features f = cpu::DetectFeatures();
  f.ForceGeneric = true;
  cpu::testing::ScopedForcedFeatures forced(f);

  // The double loop is a full complex product by (2, 0): inf * 0 makes the other part NaN.
  std::vector<Complex128> d = {{kInf, 1.0}, {kInf, 1.0}};
  EXPECT_EQ(pathsOf([&] { ScaleComplex128InPlace(d, 2.0); }), (PathCounts{1, 0, 0}));
  EXPECT_EQ(d[0].re, kInf);
  EXPECT_TRUE(std::isnan(d[0].im));
  // Four elements are enough for the AVX2 kernel, so a portable count here is due to the flag and
  // not to the length.
  std::vector<Complex64> s(4, {kInfF, 1.0f});
  EXPECT_EQ(pathsOf([&] { ScaleComplex64InPlace(s, 2.0f); }), (PathCounts{1, 0, 0}));
  EXPECT_EQ(s[0].re, kInfF);
  // The single loop scales each part by itself: 1 * 2 = 2, untouched by the infinity beside it.
  EXPECT_EQ(s[0].im, 2.0f);

  if (!cpu::UsesAVX2(f)) {
    GTEST_SKIP() << "the multiply's AVX2 road needs AVX2 with FMA";
  }
  // Only the path is checked here, not the products.
  std::vector<Complex64> a(4, {1, 2});
  EXPECT_EQ(pathsOf([&] { ComplexMulArrayInPlaceComplex64(a, a); }), (PathCounts{0, 1, 0}));
}

// The multiply: AVX2 from 4 (single) or 2 (double) elements when the processor has AVX2 with
// FMA; the portable loop otherwise, AVX2 without FMA included (the kernel fuses).
TEST(MultiplyDispatch, RoadByLengthAndFeatures) {
  const cpu::Features live = cpu::DetectFeatures();
  // HasAVX2 is set even if the processor lacks it. That cannot run an AVX2 kernel, because the
  // predicate also asks for FMA and fails.
  cpu::Features noFMA = live;
  noFMA.HasAVX2 = true;
  noFMA.HasFMA = false;
  struct Row {
    const char* what;
    const cpu::Features* features;
    std::size_t n;
    bool single;
    bool avx2;
  };
  const bool avx2 = cpu::UsesAVX2(live);
  const Row rows[] = {
      {"3 single", &live, 3, true, false},
      {"4 single", &live, 4, true, avx2},
      {"1 double", &live, 1, false, false},
      {"2 double", &live, 2, false, avx2},
      {"4 single, AVX2 without FMA", &noFMA, 4, true, false},
      {"2 double, AVX2 without FMA", &noFMA, 2, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    cpu::testing::ScopedForcedFeatures forced(*r.features);
    const PathCounts road = r.avx2 ? PathCounts{0, 1, 0} : PathCounts{1, 0, 0};
    if (r.single) {
      auto x = testkit::RandomInput<Complex64>(static_cast<std::int64_t>(r.n), 1);
      const auto w = testkit::RandomInput<Complex64>(static_cast<std::int64_t>(r.n), 2);
      auto want = x;
      for (std::size_t i = 0; i < r.n; ++i) {
        // Rounds both products and then their sum separately, as the portable loop does.
        want[i] = {x[i].re * w[i].re - x[i].im * w[i].im, x[i].re * w[i].im + x[i].im * w[i].re};
      }
      EXPECT_EQ(pathsOf([&] { ComplexMulArrayInPlaceComplex64(x, w); }), road);
      // The fused kernel leaves out one rounding and may differ in the last bit, so AVX2 rows are
      // checked for their path alone.
      if (!r.avx2) {
        EXPECT_TRUE(sameBits(x, want));
      }
    } else {
      auto x = testkit::RandomInput<Complex128>(static_cast<std::int64_t>(r.n), 1);
      const auto w = testkit::RandomInput<Complex128>(static_cast<std::int64_t>(r.n), 2);
      auto want = x;
      for (std::size_t i = 0; i < r.n; ++i) {
        want[i] = {x[i].re * w[i].re - x[i].im * w[i].im, x[i].re * w[i].im + x[i].im * w[i].re};
      }
      EXPECT_EQ(pathsOf([&] { ComplexMulArrayInPlaceComplex128(x, w); }), road);
      if (!r.avx2) {
        EXPECT_TRUE(sameBits(x, want));
      }
    }
  }
  // Placed after the loop so that every row has been run and checked before the test reports
  // itself as skipped.
  if (!avx2) {
    GTEST_SKIP() << "AVX2 rows ran the portable loop: the processor lacks AVX2 with FMA";
  }
}

TEST(MultiplyDispatch, ShortSourceIsRefusedBeforeAnythingIsWritten) {
  // The lengths lie on both sides of the AVX2 minimums (4 single, 2 double), so the refusal is
  // tested where either path would follow. With n = 1 the source is empty.
  for (std::size_t n : {1, 3, 4, 9}) {
    SCOPED_TRACE(n);
    auto x = testkit::RandomInput<Complex64>(static_cast<std::int64_t>(n), 1);
    const auto x0 = x;
    // One element short, with a factor of 2 so that any element multiplied before the throw would
    // show up in the comparison.
    const std::vector<Complex64> w(n - 1, {2, 0});
    EXPECT_THROW(ComplexMulArrayInPlaceComplex64(x, w), fftypes::ContractViolation);
    EXPECT_TRUE(sameBits(x, x0));
    auto y = testkit::RandomInput<Complex128>(static_cast<std::int64_t>(n), 1);
    const auto y0 = y;
    const std::vector<Complex128> v(n - 1, {2, 0});
    EXPECT_THROW(ComplexMulArrayInPlaceComplex128(y, v), fftypes::ContractViolation);
    EXPECT_TRUE(sameBits(y, y0));
  }
  // A longer source is fine: only len(dst) elements are used.
  std::vector<Complex64> x(2, {1, 1});
  const std::vector<Complex64> w(5, {0, 1});
  ComplexMulArrayInPlaceComplex64(x, w);
  // (1 + i) * i = -1 + i, read from the last destination element.
  EXPECT_EQ(x[1].re, -1.0f);
  EXPECT_EQ(x[1].im, 1.0f);
}

}  // namespace
}  // namespace ostrel::fft::fft
