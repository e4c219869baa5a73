// The general power-of-two kernels (radix-8 ladder, split radix, Stockham) and the
// prepared-twiddle cache.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ostrel-fft/internal/kernels/radix8_ladder.hpp"
#include "ostrel-fft/internal/kernels/split_radix.hpp"
#include "ostrel-fft/internal/kernels/stockham.hpp"
#include "ostrel-fft/internal/kernels/twiddle_cache.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::kernels {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using testkit::CanaryArray;
using testkit::Routine;

// memcmp tells +0 from -0 and accepts equal NaN patterns, which == on the parts would not. The
// empty case is settled first because an empty span may hold a null pointer.
template <class C>
bool sameBits(std::span<const C> a, std::span<const C> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0);
}

template <class C>
void prepare(std::int64_t n, bool inverse, std::span<C> dst) {
  if constexpr (std::is_same_v<C, Complex64>) {
    prepareTwiddleRadix8Complex64(n, inverse, dst);
  } else {
    prepareTwiddleRadix8Complex128(n, inverse, dst);
  }
}

template <class C>
std::vector<C> preparedTable(std::int64_t n, bool inverse) {
  // The length comes from the kernel's own size function, 72 entries for n = 64, and the entries
  // start at zero.
  std::vector<C> t(static_cast<std::size_t>(twiddleSizeRadix8(n)));
  prepare<C>(n, inverse, t);
  return t;
}

// Descriptor rows of the ladder (8 .. 65536) and split radix (2 .. 32768), both precisions and
// directions.
template <class C>
std::vector<Routine<C>> generalRows() {
  using F = fftypes::CodeletFunc<C>;
  // Both arrays are indexed by the direction flag used in the loop below: 0 forward, 1 inverse.
  F ladder[2];
  F split[2];
  if constexpr (std::is_same_v<C, Complex64>) {
    ladder[0] = forwardRadix8Complex64;
    ladder[1] = inverseRadix8Complex64;
    split[0] = ForwardSplitRadixComplex64;
    split[1] = InverseSplitRadixComplex64;
  } else {
    ladder[0] = forwardRadix8Complex128;
    ladder[1] = inverseRadix8Complex128;
    split[0] = ForwardSplitRadixComplex128;
    split[1] = InverseSplitRadixComplex128;
  }
  std::vector<Routine<C>> rows;
  for (int inv = 0; inv < 2; ++inv) {
    // Fourteen ladder sizes and fifteen split-radix sizes per direction give 58 rows for each
    // element type.
    for (std::int64_t n = 8; n <= 65536; n *= 2) {
      Routine<C> r;
      r.Name = inv ? "inverse radix-8 ladder" : "forward radix-8 ladder";
      r.Fn = ladder[inv];
      r.N = n;
      r.Inverse = inv != 0;
      // The ladder cannot use a plain table of roots. Its rows are laid out stage by stage and
      // differ by direction, so the row carries the function that builds them and the length n + 8
      // they need.
      r.Twiddle = testkit::TwiddleKind::Prepared;
      r.PrepareTwiddle = preparedTable<C>;
      r.TwiddleLength = n + 8;
      rows.push_back(r);
    }
    for (std::int64_t n = 2; n <= 32768; n *= 2) {
      Routine<C> r;
      r.Name = inv ? "inverse split radix" : "forward split radix";
      r.Fn = split[inv];
      r.N = n;
      r.Inverse = inv != 0;
      // The largest exponent is 3k with k up to n/4 - 1, so n = 16 reads up to entry 9. For n = 2
      // the formula would give -3, hence the branch.
      r.HighestTwiddleRead = n > 4 ? 3 * (n / 4 - 1) : 0;
      rows.push_back(r);
    }
  }
  return rows;
}

template <class C>
void runContract() {
  for (const auto& r : generalRows<C>()) {
    SCOPED_TRACE(testing::Message() << r.Name << " n=" << r.N);
    EXPECT_TRUE(testkit::CheckAccuracy(r));
    EXPECT_TRUE(testkit::CheckInPlace(r));
    // n = len(src): a src one short of 2 is the valid 1-point transform.
    if (r.N > 2) {
      EXPECT_TRUE(testkit::CheckRefusals(r));
    }
  }
}

TEST(GeneralKernels, ContractSingle) { runContract<Complex64>(); }
TEST(GeneralKernels, ContractDouble) { runContract<Complex128>(); }

TEST(Radix8Ladder, GroupIndices) {
  struct Row {
    std::int64_t n;
    std::vector<std::int32_t> want;
  };
  // Entry g is the first input of group g; the group's other inputs follow n/8 apart. For 128 the
  // even starts precede the odd ones, because the final radix-2 stage joins a transform of the
  // even samples with one of the odd samples.
  std::vector<Row> rows = {{8, {0}}, {16, {0, 1}}, {32, {0, 1, 2, 3}}, {64, {0, 1, 2, 3, 4, 5, 6, 7}},
                           {128, {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}}};
  std::vector<std::int32_t> w512(64);
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      // For 512 the order swaps the two base-8 digits of the group number: position 10 is a = 1, b
      // = 2 and holds 8 * 2 + 1 = 17.
      w512[8 * a + b] = 8 * b + a;
    }
  }
  rows.push_back({512, w512});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    const auto got = radix8GroupIndices(r.n);
    EXPECT_EQ(std::vector<std::int32_t>(got.begin(), got.end()), r.want);
    // Equal data pointers show that a second call returns the same storage instead of building the
    // order again.
    EXPECT_EQ(radix8GroupIndices(r.n).data(), got.data()) << "built once, shared";
  }
  for (std::int64_t n : {0, 4, 24, 131072, -8}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(radix8GroupIndices(n).empty());
    EXPECT_EQ(twiddleSizeRadix8(n), 0);
    EXPECT_FALSE(radix8Limit(n).ok);
    std::vector<Complex64> buf(n > 0 ? static_cast<std::size_t>(n) + 8 : 8);
    EXPECT_FALSE(forwardRadix8Complex64(buf, buf, buf, buf));
  }
}

TEST(Radix8Ladder, PreparationFillsItsBlocksAndNothingElse) {
  struct Row {
    std::int64_t n;
    std::size_t filled;
  };
  // The filled count is the sum of the stage blocks. For 2048 that is 7 * 8 + 7 * 64 for the
  // radix-8 stages and 3 * 512 for the radix-4 tail: 56 + 448 + 1536 = 2040. It comes to n - 8 at
  // each size here, and 8 itself needs no factors.
  for (const Row r : {Row{8, 0}, Row{16, 8}, Row{64, 56}, Row{512, 504}, Row{2048, 2040}, Row{65536, 65528}}) {
    SCOPED_TRACE(r.n);
    const auto un = static_cast<std::size_t>(r.n);
    for (bool inverse : {false, true}) {
      // One entry more than the n + 8 the table needs, so that a write past its end destroys a
      // canary.
      CanaryArray<Complex128> table(un + 9);
      prepareTwiddleRadix8Complex128(r.n, inverse, table.View());
      const auto t = table.ConstView();
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < un + 8; ++i) {
        nonzero += (t[i].re != 0 || t[i].im != 0) ? 1 : 0;
      }
      EXPECT_EQ(nonzero, r.filled);
      // The last sixteen required entries must be written as zeros. Leaving them alone is not
      // enough, since a NaN canary fails the comparison with 0.
      for (std::size_t i = un - 8; i < un + 8; ++i) {
        EXPECT_TRUE(t[i].re == 0 && t[i].im == 0) << i;
      }
      EXPECT_TRUE(std::isnan(t[un + 8].re)) << "entry n + 8 written";
      // Tail row 1 of n = 16 holds exp(sigma 2 pi i j/16): entry 4 is -i forward, +i inverse.
      if (r.n == 16) {
        EXPECT_NEAR(t[4].im, inverse ? 1.0 : -1.0, 1e-15);
      }
      // A table one entry short must be refused before the first store, not filled as far as it
      // goes.
      CanaryArray<Complex128> shortTable(un + 7);
      const auto before = shortTable.Snapshot();
      prepareTwiddleRadix8Complex128(r.n, inverse, shortTable.View());
      EXPECT_TRUE(shortTable.Unchanged(before));
    }
  }
}

// The kernel returns true although the table belongs to the other direction, so choosing the right
// one is the caller's duty. The size matters: 64 has a radix-8 stage with 56 factors, while at n =
// 8 the table holds none and the mix-up would not show.
TEST(Radix8Ladder, ForwardTableInTheInverseIsWrongButAccepted) {
  const std::int64_t n = 64;
  const auto x = testkit::RandomInput<Complex64>(n, 3);
  const auto fwd = preparedTable<Complex64>(n, false);
  std::vector<Complex64> dst(n), scratch(n);
  ASSERT_TRUE(inverseRadix8Complex64(dst, x, fwd, scratch));
  EXPECT_FALSE(testkit::MatchesReference<Complex64>(dst, x, true));
}

TEST(Radix8Ladder, WritesOnlyTheFirstNOfALongerDst) {
  const std::int64_t n = 32;
  const auto x = testkit::RandomInput<Complex64>(n, 4);
  const auto fwd = preparedTable<Complex64>(n, false);
  // The transform size comes from src, here 32. The five extra entries of dst keep their NaN
  // canaries if the kernel stops at n.
  CanaryArray<Complex64> dst(n + 5);
  std::vector<Complex64> scratch(n);
  ASSERT_TRUE(forwardRadix8Complex64(dst.View(), x, fwd, scratch));
  EXPECT_TRUE(testkit::MatchesReference<Complex64>(dst.ConstView().first(n), x, false));
  for (std::size_t i = n; i < dst.size(); ++i) {
    EXPECT_TRUE(std::isnan(dst.ConstView()[i].re)) << i;
  }
}

TEST(Radix8Ladder, RoundTripEverySize) {
  for (std::int64_t n = 8; n <= 65536; n *= 2) {
    SCOPED_TRACE(n);
    const auto x = testkit::RandomInput<Complex128>(n, 11);
    const auto fwd = preparedTable<Complex128>(n, false);
    const auto inv = preparedTable<Complex128>(n, true);
    std::vector<Complex128> y(n), z(n), scratch(n);
    ASSERT_TRUE(forwardRadix8Complex128(y, x, fwd, scratch));
    // The inverse applies 1/n itself, so z is compared with x directly. Each direction needs its
    // own prepared table.
    ASSERT_TRUE(inverseRadix8Complex128(z, y, inv, scratch));
    double err = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      err = std::max(err, std::abs(z[i].re - x[i].re) + std::abs(z[i].im - x[i].im));
    }
    // The error passes through two transforms and is summed over both parts, so the limit is a
    // multiple of the bound for one transform.
    EXPECT_LT(err, testkit::ErrorBound<Complex128>(n) * 8);
  }
}

// The ladder's rules with every stage over the whole array, one after another: the first stage's
// butterflies through the group indices (inputs scaled by 1/n in the inverse), the radix-8 stages
// with the table's rows, the tail. The kernel runs the early stages block by block.
template <class C>
std::vector<C> ladderModel(const std::vector<C>& x, const std::vector<C>& tw, bool inverse) {
  using R = decltype(C::re);
  const std::size_t n = x.size();
  const auto plus = [](C a, C b) { return C{a.re + b.re, a.im + b.im}; };
  const auto minus = [](C a, C b) { return C{a.re - b.re, a.im - b.im}; };
  const auto times = [](C a, C b) {
    return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  };
  // Multiplies by -i forward and by +i inverse, by swapping the parts and changing one sign, so it
  // does not round.
  const auto rot = [&](C v) { return inverse ? C{-v.im, v.re} : C{v.im, -v.re}; };
  const auto four = [&](C a0, C a1, C a2, C a3, C* y) {
    const C t0 = plus(a0, a2), t1 = minus(a0, a2), t2 = plus(a1, a3), r = rot(minus(a1, a3));
    y[0] = plus(t0, t2);
    y[1] = plus(t1, r);
    y[2] = minus(t0, t2);
    y[3] = minus(t1, r);
  };
  // An 8-point transform built from two 4-point ones: e from the even inputs, o from the odd.
  // Outputs go stride apart. The inputs are copied in v, so y may point into the array they came
  // from, which the stages below rely on.
  const auto eight = [&](const C* v, C* y, std::size_t stride) {
    constexpr R h = R(0.7071067811865476);
    C e[4], o[4];
    four(v[0], v[2], v[4], v[6], e);
    four(v[1], v[3], v[5], v[7], o);
    // t[k] is o[k] times the k-th power of the eighth root of unity. The order of additions and
    // multiplications is part of the model: another algebraically equal form could round
    // differently and break the bit comparison.
    const C t[4] = {o[0],
                    inverse ? C{h * (o[1].re - o[1].im), h * (o[1].re + o[1].im)}
                            : C{h * (o[1].re + o[1].im), h * (o[1].im - o[1].re)},
                    rot(o[2]),
                    inverse ? C{h * -(o[3].re + o[3].im), h * (o[3].re - o[3].im)}
                            : C{h * (o[3].im - o[3].re), h * -(o[3].re + o[3].im)}};
    for (std::size_t k = 0; k < 4; ++k) {
      y[k * stride] = plus(e[k], t[k]);
      y[(k + 4) * stride] = minus(e[k], t[k]);
    }
  };
  const auto groups = radix8GroupIndices(static_cast<std::int64_t>(n));
  // The limit bounds the radix-8 stages, and the tail is the factor left over. For 2048 the stages
  // m = 8 and m = 64 run, then a tail of 4 joins quarters of 512.
  const Radix8Shape shape = radix8Limit(static_cast<std::int64_t>(n));
  const R scale = R(1) / static_cast<R>(n);
  std::vector<C> w(n);
  C v[8];
  for (std::size_t g = 0; g < n / 8; ++g) {
    for (std::size_t r = 0; r < 8; ++r) {
      // Group g gathers eight inputs n/8 apart. For n = 64 and g = 3 these are x[3], x[11] and so
      // on up to x[59].
      v[r] = x[static_cast<std::size_t>(groups[g]) + r * (n / 8)];
      if (inverse) v[r] = {v[r].re * scale, v[r].im * scale};
    }
    eight(v, &w[8 * g], 1);
  }
  std::size_t off = 0;
  // Each stage owns seven rows of m factors, as leg 0 is not multiplied and has no row. With m = 8
  // the next stage therefore starts at offset 56, with m = 64 at 504.
  for (std::size_t m = 8; 8 * m <= static_cast<std::size_t>(shape.limit); off += 7 * m, m *= 8) {
    for (std::size_t b = 0; b < n; b += 8 * m) {
      for (std::size_t j = 0; j < m; ++j) {
        v[0] = w[b + j];
        for (std::size_t r = 1; r < 8; ++r) {
          // Leg r uses row r - 1, so for m = 8, r = 3 and j = 2 the factor is entry off + 18.
          v[r] = times(w[b + j + r * m], tw[off + (r - 1) * m + j]);
        }
        eight(v, &w[b + j], m);
      }
    }
  }
  const auto q = n / static_cast<std::size_t>(shape.tail);
  // A tail of 1 means the radix-8 stages already cover n, and the loop does not run. Otherwise off
  // now points just past the last radix-8 block, where the tail's rows begin.
  for (std::size_t j = 0; shape.tail > 1 && j < q; ++j) {
    if (shape.tail == 2) {
      const C t = times(w[j + q], tw[off + j]);
      w[j + q] = minus(w[j], t);
      w[j] = plus(w[j], t);
    } else {
      // The four results go through y because each butterfly reads and writes the same four places
      // of w.
      C y[4];
      four(w[j], times(w[j + q], tw[off + j]), times(w[j + 2 * q], tw[off + q + j]),
           times(w[j + 3 * q], tw[off + 2 * q + j]), y);
      for (std::size_t p = 0; p < 4; ++p) w[j + p * q] = y[p];
    }
  }
  return w;
}

// Sizes on both sides of the cache block, each tail form; an arbitrary table shows a misread row.
template <class C, class F>
void expectLadderModel(F forward, F inverse) {
  // 512, 4096 and 32768 are powers of 8 and have no tail; 8192 and 65536 leave a factor of 2; 2048
  // and 16384 leave a factor of 4.
  for (const std::int64_t n : {512, 2048, 4096, 8192, 16384, 32768, 65536}) {
    for (const bool inv : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (inv ? " inverse" : " forward"));
      const auto x = testkit::RandomInput<C>(n, 41);
      const auto tw = testkit::RandomInput<C>(twiddleSizeRadix8(n), 42);
      const std::vector<C> want = ladderModel(x, tw, inv);
      std::vector<C> got(x.size()), scratch(x.size());
      ASSERT_TRUE((inv ? inverse : forward)(got, x, tw, scratch));
      EXPECT_TRUE(sameBits<C>(got, want));
      std::vector<C> inPlace = x;
      // With dst and src the same array, the result must still match to the last bit, so the
      // in-place path may not change the order of arithmetic.
      ASSERT_TRUE((inv ? inverse : forward)(inPlace, inPlace, tw, scratch));
      EXPECT_TRUE(sameBits<C>(inPlace, want));
    }
  }
}

TEST(Radix8Ladder, MatchesTheWholeArrayModelBitForBit) {
  expectLadderModel<Complex64>(forwardRadix8Complex64, inverseRadix8Complex64);
  expectLadderModel<Complex128>(forwardRadix8Complex128, inverseRadix8Complex128);
}

TEST(SplitRadix, EdgesAndTheTwiceLargerTable) {
  // n = 0: true, nothing written; n = 1: the input (the inverse times 1/1).
  CanaryArray<Complex64> empty(0);
  // The size is taken from the empty src, not from this four-entry dst, so the canaries must
  // survive a call that returns true.
  CanaryArray<Complex64> d0(4);
  const auto d0before = d0.Snapshot();
  EXPECT_TRUE(ForwardSplitRadixComplex64(d0.View(), empty.ConstView(), {}, {}));
  EXPECT_TRUE(d0.Unchanged(d0before));
  const std::vector<Complex64> one = {{0.25f, -3.0f}};
  std::vector<Complex64> out(1), scratch(1);
  ASSERT_TRUE(InverseSplitRadixComplex64(out, one, one, scratch));
  EXPECT_TRUE(sameBits<Complex64>(out, one));
  // Not a power of two.
  for (std::size_t n : {12, 24}) {
    std::vector<Complex64> b(n);
    EXPECT_FALSE(ForwardSplitRadixComplex64(b, std::vector<Complex64>(n), b, b));
    EXPECT_FALSE(ForwardStockhamComplex64(b, std::vector<Complex64>(n), b, b));
  }
  // The 2n-entry table (step 2) gives the n-entry result bit for bit.
  for (std::int64_t n : {8, 256}) {
    SCOPED_TRACE(n);
    const auto x = testkit::RandomInput<Complex64>(n, 5);
    const auto tn = math::ComputeTwiddleFactors<Complex64>(n);
    // Entry 2k of the 2n table is the same root as entry k of the n table: entry 6 of 16 and entry
    // 3 of 8 are both 3/8 of a turn.
    const auto t2n = math::ComputeTwiddleFactors<Complex64>(2 * n);
    std::vector<Complex64> a(n), b(n), s(n);
    ASSERT_TRUE(ForwardSplitRadixComplex64(a, x, tn, s));
    ASSERT_TRUE(ForwardSplitRadixComplex64(b, x, t2n, s));
    EXPECT_TRUE(sameBits<Complex64>(a, b));
    // The inverse takes the same table as the forward call, unlike the ladder, which has one table
    // per direction.
    ASSERT_TRUE(InverseSplitRadixComplex64(a, x, tn, s));
    ASSERT_TRUE(InverseSplitRadixComplex64(b, x, t2n, s));
    EXPECT_TRUE(sameBits<Complex64>(a, b));
  }
}

template <class C>
Routine<C> stockhamRow(std::int64_t n) {
  Routine<C> r;
  r.Name = "forward Stockham";
  if constexpr (std::is_same_v<C, Complex64>) {
    r.Fn = ForwardStockhamComplex64;
  } else {
    r.Fn = ForwardStockhamComplex128;
  }
  r.N = n;
  // The factors read lie in the first half of the table: for n = 8 the highest entry is 3.
  r.HighestTwiddleRead = n / 2 - 1;
  // Scratch is required even when dst and src are separate arrays.
  r.Scratch = testkit::ScratchRule::Always;
  return r;
}

TEST(Stockham, SmallAndLargeSizes) {
  for (std::int64_t n : {2, 4, 8, 1024, 16384}) {
    SCOPED_TRACE(n);
    for (const auto& r : {stockhamRow<Complex64>(n)}) {
      EXPECT_TRUE(testkit::CheckAccuracy(r));
      EXPECT_TRUE(testkit::CheckInPlace(r));
      // At n = 2 the refusal checks are skipped, because a src shortened by one entry is a valid
      // 1-point transform.
      EXPECT_TRUE(n == 2 || testkit::CheckRefusals(r));
    }
    const auto d = stockhamRow<Complex128>(n);
    EXPECT_TRUE(testkit::CheckAccuracy(d));
    EXPECT_TRUE(testkit::CheckInPlace(d));
    EXPECT_TRUE(n == 2 || testkit::CheckRefusals(d));
  }
  // n = 0 and 1.
  CanaryArray<Complex64> dst(1);
  const auto before = dst.Snapshot();
  EXPECT_TRUE(ForwardStockhamComplex64(dst.View(), {}, {}, {}));
  EXPECT_TRUE(dst.Unchanged(before));
  const std::vector<Complex64> one = {{2.0f, -1.0f}};
  std::vector<Complex64> out(1), s(1);
  EXPECT_TRUE(ForwardStockhamComplex64(out, one, one, s));
  EXPECT_TRUE(sameBits<Complex64>(out, one));
}

// A stand-in entry whose preparation counts its calls.
std::atomic<int> preparations{0};
void countingPrepare(std::int64_t n, bool inverse, std::span<Complex64> dst) {
  preparations.fetch_add(1);
  prepareTwiddleRadix8Complex64(n, inverse, dst);
}

// The cache needs both hooks, one for the length and one for the contents. It is shared by the
// whole process, so the tests use signatures of their own to avoid meeting each other's tables.
registry::CodeletEntry<Complex64> ladderEntry(std::string signature) {
  registry::CodeletEntry<Complex64> e;
  e.Signature = std::move(signature);
  e.TwiddleSize = twiddleSizeRadix8;
  e.PrepareTwiddle = countingPrepare;
  return e;
}

TEST(PreparedTwiddleCache, OneTablePerSignatureSizeAndDirection) {
  const auto a = ladderEntry("dit64_cachetest_a");
  const auto b = ladderEntry("dit64_cachetest_b");
  const auto t1 = GetPreparedTwiddle64(a, 64, false);
  // 72 is the ladder's n + 8 for n = 64. The check is an assertion because the pointer and content
  // checks below depend on a real table.
  ASSERT_EQ(t1.size(), 72u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t1.data()) % 64, 0u);
  EXPECT_EQ(GetPreparedTwiddle64(a, 64, false).data(), t1.data());
  const auto want = preparedTable<Complex64>(64, false);
  EXPECT_TRUE(sameBits<Complex64>(t1, want));
  const auto inv = GetPreparedTwiddle64(a, 64, true);
  const auto other = GetPreparedTwiddle64(b, 64, false);
  // The next three checks vary direction, signature and size one at a time; each must lead to a
  // different table.
  EXPECT_NE(inv.data(), t1.data());
  EXPECT_NE(other.data(), t1.data());
  EXPECT_NE(GetPreparedTwiddle64(a, 128, false).data(), t1.data());

  // No hooks, or a size without a table: empty, and nothing stored.
  const std::size_t stored = preparedTwiddleCache64.value.size();
  registry::CodeletEntry<Complex64> plain;
  plain.Signature = "dit64_cachetest_plain";
  EXPECT_TRUE(GetPreparedTwiddle64(plain, 64, false).empty());
  // A length hook without a preparation hook still gives no table.
  plain.TwiddleSize = twiddleSizeRadix8;
  EXPECT_TRUE(GetPreparedTwiddle64(plain, 64, false).empty());
  EXPECT_TRUE(GetPreparedTwiddle64(a, 24, false).empty());
  EXPECT_EQ(preparedTwiddleCache64.value.size(), stored);

  // The same signature and size as entry a, but in double precision: the lookup must return a
  // table of the other element type, again 72 entries long.
  registry::CodeletEntry<Complex128> d;
  d.Signature = "dit64_cachetest_a";
  d.TwiddleSize = twiddleSizeRadix8;
  d.PrepareTwiddle = prepareTwiddleRadix8Complex128;
  EXPECT_EQ(GetPreparedTwiddle128(d, 64, false).size(), 72u);
}

TEST(PreparedTwiddleCache, ThreadsMissingOneKeyGetOneTable) {
  const auto e = ladderEntry("dit4096_cachetest_race");
  constexpr int kThreads = 8;
  std::vector<const Complex64*> got(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      // Each thread spins until all eight have arrived, which makes it likely that several miss
      // the key at the same moment.
      while (ready.load() < kThreads) {
      }
      // Each thread writes its own slot, so the vector needs no lock; the joins below make the
      // writes visible to the checks.
      got[i] = GetPreparedTwiddle64(e, 4096, true).data();
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(got[i], got[0]);
  }
  // Eight empty results would also be equal to each other, so the pointer must be shown to be
  // real.
  EXPECT_NE(got[0], nullptr);
}

}  // namespace
}  // namespace ostrel::fft::kernels
