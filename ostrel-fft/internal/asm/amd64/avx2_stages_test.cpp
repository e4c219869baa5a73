// The 256-bit odd-radix stages of the mixed-radix engine: bit for bit their scalar model (the
// coefficient rows written out as a table), lanes past the vector multiple untouched, in place
// equal to separate arrays, and the columns' DFT with a table of ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/asm/amd64/scalar_model.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using model::Cx;

// Coefficient rows: for output pair k, the cosine index and the signed sine index of each leg
// pair p (a negative sine index means a fused negated multiply-add).
struct Rows {
  // Indices count from 1, so a zero marks an unused place. The five by five size fits radix 11,
  // the largest here, with (11 − 1)/2 = 5 leg pairs; a smaller radix fills the top left corner and
  // leaves the rest zero.
  int radix;
  int cos[5][5];
  int sin[5][5];
};
// Row k, leg p takes the angle k·p mod R folded into 1 to (R − 1)/2: a remainder above the half
// becomes R minus it, which keeps the cosine and flips the sine. For R = 7, k = 2, p = 2 the
// remainder 4 folds to 3, giving cosine index 3 and sine index −3. The first sine index of a row
// is k itself, hence positive.
const Rows kRows[] = {
    {3, {{1}}, {{1}}},
    {5, {{1, 2}, {2, 1}}, {{1, 2}, {2, -1}}},
    {7, {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}}, {{1, 2, 3}, {2, -3, -1}, {3, -1, 2}}},
    {11,
     {{1, 2, 3, 4, 5}, {2, 4, 5, 3, 1}, {3, 5, 2, 1, 4}, {4, 3, 1, 5, 2}, {5, 1, 4, 2, 3}},
     {{1, 2, 3, 4, 5},
      {2, 4, -5, -3, -1},
      {3, -5, -2, 1, 4},
      {4, -3, 1, 5, -2},
      {5, -1, 4, -2, 3}}},
};

// Entry j − 1 holds the cosine (c) or sine (s) of 2πj/R for j up to (R − 1)/2; the table's 1-based
// indices are shifted by one on reading.
template <class T>
struct Constants {
  std::vector<T> c, s;
};

// The default case serves radix 11. Results are compared bit for bit, so a literal that rounds to
// a neighbouring float would already fail the comparison.
Constants<float> singleConstants(int radix) {
  switch (radix) {
    case 3:
      return {{-0.5f}, {0.8660254f}};
    case 5:
      return {{0.309017f, -0.809017f}, {0.95105654f, 0.58778524f}};
    case 7:
      return {{0.6234898f, -0.22252093f, -0.90096885f}, {0.7818315f, 0.9749279f, 0.43388373f}};
    default:
      return {{0.84125352f, 0.41541502f, -0.14231484f, -0.65486073f, -0.95949298f},
              {0.54064083f, 0.90963197f, 0.98982143f, 0.75574958f, 0.28173256f}};
  }
}

// Double precision has its own literals, because widening the float ones would keep their rounding
// error.
Constants<double> doubleConstants(int radix) {
  switch (radix) {
    case 3:
      return {{-0.5}, {0.8660254037844386}};
    case 5:
      return {{0.30901699437494745, -0.8090169943749475}, {0.9510565162951535, 0.5877852522924732}};
    case 7:
      return {{0.6234898018587336, -0.22252093395631434, -0.900968867902419},
              {0.7818314824680298, 0.9749279121818237, 0.43388373911755823}};
    default:
      return {{0.8412535328311812, 0.41541501300188644, -0.142314838273285, -0.654860733945285,
               -0.9594929736144974},
              {0.5406408174555976, 0.9096319953545183, 0.9898214418809328, 0.7557495743542584,
               0.2817325568414296}};
  }
}

// Input duplicated: re = c·a − rnd(d·b), im = d·a + rnd(c·b).
template <class T>
Cx<T> mulInput(Cx<T> x, Cx<T> w) {
  const T a = x.re, b = x.im, c = w.re, d = w.im;
  // The global model::fusion picks which products are rounded before the addition, so it must be
  // set before the model runs. Under Cross the product with d, or c·b for the imaginary part, is
  // rounded first and the other enters the fused operation exactly; None writes the formula with
  // plain operators.
  switch (model::fusion) {
    case model::Fusion::Cross:
      return {std::fma(c, a, -(d * b)), std::fma(d, a, c * b)};
    case model::Fusion::Other:
      return model::mul(x, w);
    case model::Fusion::None:
      break;
  }
  return {c * a - d * b, d * a + c * b};
}

// The factor is real, so each part takes one fused multiply-add, rounded once, and the parts never
// mix.
template <class T>
Cx<T> fmaC(Cx<T> x, T k, Cx<T> acc) {
  return {std::fma(x.re, k, acc.re), std::fma(x.im, k, acc.im)};
}

// One butterfly per lane: multiply the legs by the table, fold legs p and R − p into sums and
// differences, then build outputs k and R − k from one cosine sum and one sine sum. Leg r of lane
// j sits at j + r·span in input, table and output alike.
template <class T>
void stageModel(const Rows& rows, const Constants<T>& k, std::vector<Cx<T>>& dst,
                const std::vector<Cx<T>>& in, const std::vector<Cx<T>>& table, std::int64_t span,
                bool inverse) {
  const int R = rows.radix, H = (R - 1) / 2;
  // A 256-bit register holds four single or two double precision complex values, and lanes past
  // the last full register are not computed. Span 13 gives 12 lanes in single precision; span 3
  // gives none.
  const std::int64_t lanes = span - span % (sizeof(T) == 4 ? 4 : 2);
  for (std::int64_t j = 0; j < lanes; ++j) {
    const Cx<T> x0 = in[j];
    // Sized for radix 11 and indexed from 1 to match the formulas, so element 0 stays unused.
    Cx<T> a[11], t[6], d[6];
    for (int r = 1; r < R; ++r) a[r] = mulInput(in[j + r * span], table[j + r * span]);
    for (int p = 1; p <= H; ++p) {
      t[p] = a[p] + a[R - p];
      d[p] = a[p] - a[R - p];
    }
    Cx<T> X[11];
    // Floating-point addition is not associative, so the grouping is part of the expected result:
    // radix 5 adds the two sums before x0, while radixes 7 and 11 start from x0 and add the sums
    // one by one.
    X[0] = R == 3 ? x0 + t[1] : R == 5 ? (t[1] + t[2]) + x0 : x0;
    if (R > 5) {
      for (int p = 1; p <= H; ++p) X[0] = X[0] + t[p];
    }
    for (int row = 1; row <= H; ++row) {
      Cx<T> b = x0;
      for (int p = 1; p <= H; ++p) b = fmaC(t[p], k.c[rows.cos[row - 1][p - 1] - 1], b);
      // The sum starts with a plain product, since there is nothing to accumulate yet. No sign
      // test is needed because the first sine index of each row is positive.
      Cx<T> e = model::scale(d[1], k.s[rows.sin[row - 1][0] - 1]);
      for (int p = 2; p <= H; ++p) {
        const int si = rows.sin[row - 1][p - 1];
        // Negation is exact, so a fused multiply-add on the negated difference rounds just like a
        // fused negated multiply-add.
        const Cx<T> dp = si < 0 ? model::neg(d[p]) : d[p];
        e = fmaC(dp, k.s[std::abs(si) - 1], e);
      }
      const Cx<T> ie{-e.im, e.re};  // i·e
      // Legs p and R − p have conjugate factors, so together they give t·cos ∓ i·d·sin. Output R −
      // k has the same cosines and opposite sines, which is why one b and one e serve both; the
      // inverse swaps the two signs.
      X[row] = inverse ? b + ie : b - ie;
      X[R - row] = inverse ? b - ie : b + ie;
    }
    for (int q = 0; q < R; ++q) dst[j + q * span] = X[q];
  }
}

template <class C>
using StageFn = void (*)(std::span<C>, std::span<const C>, std::span<const C>, std::int64_t, bool);

// The default case means radix 11, so a radix outside 3, 5, 7 and 11 must not be passed. All the
// entries share one signature, which lets the tests loop over them.
template <class C>
StageFn<C> stageOf(int radix) {
  if constexpr (std::is_same_v<C, Complex64>) {
    switch (radix) {
      case 3:
        return MixedRadixStage3Complex64AVX2Asm;
      case 5:
        return MixedRadixStage5Complex64AVX2Asm;
      case 7:
        return MixedRadixStage7Complex64AVX2Asm;
      default:
        return MixedRadixStage11Complex64AVX2Asm;
    }
  } else {
    switch (radix) {
      case 3:
        return MixedRadixStage3Complex128AVX2Asm;
      case 5:
        return MixedRadixStage5Complex128AVX2Asm;
      case 7:
        return MixedRadixStage7Complex128AVX2Asm;
      default:
        return MixedRadixStage11Complex128AVX2Asm;
    }
  }
}

// Every radix, both directions, spans with and without a tail: the kernel equals the model on
// the lanes it owns and leaves the others exactly as they were.
template <class C>
void expectStagesModel(const std::vector<std::int64_t>& spans) {
  using T = decltype(C::re);
  for (const auto& rows : kRows) {
    const int R = rows.radix;
    Constants<T> k;
    // The test must be if constexpr: the two functions return different types, and just one of
    // them can be assigned to k.
    if constexpr (sizeof(T) == 4)
      k = singleConstants(R);
    else
      k = doubleConstants(R);
    for (std::int64_t span : spans) {
      for (bool inverse : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "R=" << R << " span=" << span << (inverse ? " inverse" : ""));
        const std::int64_t n = R * span;
        // Input and table get different seeds, so the factors do not repeat the data. The factors
        // are random too, not roots of unity, as the stage formula holds for arbitrary ones.
        const auto in = testkit::RandomInput<C>(n, 20 + R);
        const auto table = testkit::RandomInput<C>(n, 40 + R);
        testkit::CanaryArray<C> dst(n);
        stageOf<C>(R)(dst.View(), in, table, span, inverse);
        auto want = model::of(std::vector<C>(dst.View().begin(), dst.View().end()));
        const auto before = want;
        model::fusion = model::Fusion::Cross;
        stageModel(rows, k, want, model::of(in), model::of(table), span, inverse);
        // The comparison runs over real numbers, two per complex value, hence 2·n.
        EXPECT_TRUE(model::sameBits(&dst.View()[0].re, &want[0].re, 2 * n));
        EXPECT_TRUE(dst.GuardsIntact());
        if (want.size() && !model::sameBits(&before[0].re, &want[0].re, 2 * n)) {
          for (auto f : {model::Fusion::Other, model::Fusion::None}) {
            model::fusion = f;
            auto other = before;
            stageModel(rows, k, other, model::of(in), model::of(table), span, inverse);
            EXPECT_FALSE(model::sameBits(&other[0].re, &want[0].re, 2 * n))
                << "input does not tell the roundings apart";
          }
          model::fusion = model::Fusion::Cross;
        }
      }
    }
  }
}

TEST(AVX2Stages, EqualTheirScalarModelsAndLeaveTheTailLanes) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  // span 3 in single precision writes nothing; span 5 writes lanes 0 to 3 of every block.
  expectStagesModel<Complex64>({3, 4, 5, 8, 13});
  // A register holds two values here, so spans 2 and 8 fill whole registers while 3 and 5 have one
  // lane over.
  expectStagesModel<Complex128>({2, 3, 5, 8});
}

template <class C>
void expectInPlace() {
  for (int R : {3, 5, 7, 11}) {
    SCOPED_TRACE(R);
    // 12 is a multiple of both register sizes, so there is no tail. A tail would differ between
    // the arrays, as one starts at zero and the other holds the input.
    const std::int64_t span = 12, n = R * span;
    const auto in = testkit::RandomInput<C>(n, 60 + R);
    const auto table = testkit::RandomInput<C>(n, 70 + R);
    for (bool inverse : {false, true}) {
      std::vector<C> apart(n), both = in;
      stageOf<C>(R)(apart, in, table, span, inverse);
      // Source and destination are one array here, so the kernel must load all R legs of a
      // register of lanes before it stores over them.
      stageOf<C>(R)(both, both, table, span, inverse);
      EXPECT_TRUE(model::sameBits(&apart[0].re, &both[0].re, 2 * n));
    }
  }
}

TEST(AVX2Stages, InPlaceEqualsSeparateArrays) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  expectInPlace<Complex64>();
  expectInPlace<Complex128>();
}

// With every factor 1 the stage is span independent R-point DFTs of the columns (unscaled in
// both directions): the constants are the right cosines and sines.
template <class C>
void expectColumnDFTs() {
  for (int R : {3, 5, 7, 11}) {
    // Four lanes are one register in single and two in double precision, so every column is
    // computed.
    const std::int64_t span = 4, n = R * span;
    const auto in = testkit::RandomInput<C>(n, 80 + R);
    const std::vector<C> ones(n, C{1, 0});
    for (bool inverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << "R=" << R << (inverse ? " inverse" : ""));
      std::vector<C> out(n);
      stageOf<C>(R)(out, in, ones, span, inverse);
      for (std::int64_t j = 0; j < span; ++j) {
        std::vector<C> col(R), got(R);
        // Column j is spread with stride span: for R = 3 and j = 1 its values sit at 1, 5 and 9.
        for (int r = 0; r < R; ++r) {
          col[r] = in[j + r * span];
          got[r] = out[j + r * span];
        }
        // The factor 1/R is applied here, before the comparison with the reference.
        if (inverse) {
          for (auto& g : got) {
            g.re /= static_cast<decltype(g.re)>(R);
            g.im /= static_cast<decltype(g.im)>(R);
          }
        }
        EXPECT_TRUE(testkit::MatchesReference<C>(got, col, inverse));
      }
    }
  }
}

TEST(AVX2Stages, TableOfOnesGivesTheColumnDFTs) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX2);
  expectColumnDFTs<Complex64>();
  expectColumnDFTs<Complex128>();
}

}  // namespace
}  // namespace ostrel::fft::amd64
