// Results the order of operations fixes to the bit: every codelet against a scalar model of its
// stage rules, and the special values whose outcome depends on each member's choices.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel-fft/internal/kernels/members_test.hpp"
#include "ostrel-fft/internal/kernels/staged_members_test.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels::testing {
namespace {

using testkit::RandomInput;

template <class C>
class Exact : public Initialised<C> {};
TYPED_TEST_SUITE(Exact, ElementTypes);

// The model: decimation in time written as a recursion over a list of radices (outermost
// first). Level radix r splits x into r sub-sequences x[p::r]; output k + p·q of a level of size
// m = r·q takes leg p of butterfly k times w_(p·k·N/m), unless the sub-transforms have one
// point, or k = 0 and the level skips that product. The 4-point butterfly rotates exactly.
struct Level {
  std::size_t radix;
  bool multiplyFirst;
};

template <class C>
using Product = std::function<C(C b, std::size_t k)>;

template <class C>
C modelMul(C a, C b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

template <class C>
std::vector<C> model(const std::vector<C>& x, std::size_t n, std::span<const Level> levels,
                     const Product<C>& product, bool inverse, Real<C> foldScale) {
  const std::size_t m = x.size();
  if (levels.empty()) return x;
  const std::size_t r = levels[0].radix;
  const std::size_t q = m / r;
  std::vector<std::vector<C>> sub(r);
  for (std::size_t p = 0; p < r; ++p) {
    std::vector<C> part;
    for (std::size_t i = p; i < m; i += r) part.push_back(x[i]);
    sub[p] = model(part, n, levels.subspan(1), product, inverse, Real<C>(1));
  }
  std::vector<C> out(m);
  for (std::size_t k = 0; k < q; ++k) {
    std::vector<C> a(r);
    for (std::size_t p = 0; p < r; ++p) {
      a[p] = sub[p][k];
      if (p > 0 && q > 1 && (k != 0 || levels[0].multiplyFirst))
        a[p] = product(a[p], p * k * (n / m));
      if (foldScale != Real<C>(1)) a[p] = {a[p].re * foldScale, a[p].im * foldScale};
    }
    auto plus = [](C u, C v) { return C{u.re + v.re, u.im + v.im}; };
    auto minus = [](C u, C v) { return C{u.re - v.re, u.im - v.im}; };
    auto rotate = [inverse](C e) { return inverse ? C{-e.im, e.re} : C{e.im, -e.re}; };
    if (r == 2) {
      out[k] = plus(a[0], a[1]);
      out[k + q] = minus(a[0], a[1]);
    } else if (r == 8) {
      // Two 4-point halves; the odd half's outputs 1 .. 3 times the eighth roots W_8^1 .. W_8^3,
      // read from the table at n/8, 2n/8 and 3n/8 like the stage twiddles.
      const C b0 = plus(a[0], a[4]), b1 = minus(a[0], a[4]), b2 = plus(a[2], a[6]);
      const C b3 = minus(a[2], a[6]), b4 = plus(a[1], a[5]), b5 = minus(a[1], a[5]);
      const C b6 = plus(a[3], a[7]), b7 = minus(a[3], a[7]);
      const C e[4] = {plus(b0, b2), plus(b1, rotate(b3)), minus(b0, b2), minus(b1, rotate(b3))};
      const C o[4] = {plus(b4, b6), plus(b5, rotate(b7)), minus(b4, b6), minus(b5, rotate(b7))};
      for (std::size_t h = 0; h < 4; ++h) {
        const C t = h == 0 ? o[0] : product(o[h], h * n / 8);
        out[k + h * q] = plus(e[h], t);
        out[k + (h + 4) * q] = minus(e[h], t);
      }
    } else {
      const C s = plus(a[0], a[2]);
      const C d = minus(a[0], a[2]);
      const C p = plus(a[1], a[3]);
      const C e = minus(a[1], a[3]);
      const C rot = rotate(e);
      out[k] = plus(s, p);
      out[k + q] = plus(d, rot);
      out[k + 2 * q] = minus(s, p);
      out[k + 3 * q] = minus(d, rot);
    }
  }
  return out;
}

enum class Scale { Complex, Folded, Parts };

struct Scheme {
  const char* name;
  std::vector<Level> levels;
  Scale scale;
  bool kernelConstants;  // built-in twiddles of the 16-point kernel instead of the table
};

std::vector<Level> radix2Levels(int count) { return std::vector<Level>(count, Level{2, false}); }

// Every scheme except the direct 32-point sum, whose model would be its own code.
const std::vector<Scheme>& schemes() {
  static const std::vector<Scheme> s = {
      {"DIT4Radix4", {{4, false}}, Scale::Complex, false},
      {"DIT8Radix2", radix2Levels(3), Scale::Parts, false},
      {"DIT8Radix4", {{2, false}, {4, false}}, Scale::Parts, false},
      {"DIT8Radix8", {{2, false}, {4, false}}, Scale::Parts, false},
      {"DIT16Radix16", radix2Levels(4), Scale::Parts, true},
      {"DIT16Radix2", radix2Levels(4), Scale::Folded, false},
      {"DIT16Radix4", {{4, true}, {4, true}}, Scale::Parts, false},
      {"DIT32Radix2", radix2Levels(5), Scale::Parts, false},
      {"DIT32Radix4Then2", {{2, true}, {4, false}, {4, false}}, Scale::Parts, false},
      {"DIT64Radix2", radix2Levels(6), Scale::Parts, false},
      {"DIT64Radix4", {{4, true}, {4, true}, {4, true}}, Scale::Parts, false},
  };
  return s;
}

// W16^k of the 16-point kernel from the constants' bit patterns; W16^4 is the exact rotation.
template <class C>
C kernelProduct(C b, std::size_t k, bool inverse) {
  using R = Real<C>;
  R c, s, r;
  if constexpr (std::is_same_v<C, Complex64>) {
    c = std::bit_cast<float>(0x3F6C835Eu);
    s = std::bit_cast<float>(0x3EC3EF15u);
    r = std::bit_cast<float>(0x3F3504F3u);
  } else {
    c = std::bit_cast<double>(0x3FED906BCF328D46ull);
    s = std::bit_cast<double>(0x3FD87DE2A6AEA963ull);
    r = std::bit_cast<double>(0x3FE6A09E667F3BCDull);
  }
  if (k == 4) return inverse ? C{-b.im, b.re} : C{b.im, -b.re};
  const C w[8] = {{1, 0}, {c, -s}, {r, -r}, {s, -c}, {0, -1}, {-s, -c}, {-r, -r}, {-c, -s}};
  C wk = w[k];
  if (inverse) wk.im = -wk.im;
  return modelMul(b, wk);
}

template <class C>
std::vector<C> modelOf(const Scheme& s, const std::vector<C>& x, const std::vector<C>& tw,
                       bool inverse) {
  const std::size_t n = x.size();
  const Product<C> product = [&](C b, std::size_t k) {
    if (s.kernelConstants) return kernelProduct(b, k, inverse);
    C w = tw[k];
    if (inverse) w.im = -w.im;
    return modelMul(w, b);
  };
  const Real<C> invN = Real<C>(1) / static_cast<Real<C>>(n);
  std::vector<C> out = model(x, n, s.levels, product, inverse,
                             inverse && s.scale == Scale::Folded ? invN : Real<C>(1));
  if (inverse && s.scale == Scale::Complex) {
    for (C& v : out) v = modelMul(v, C{invN, 0});
  } else if (inverse && s.scale == Scale::Parts) {
    for (C& v : out) v = {v.re * invN, v.im * invN};
  }
  return out;
}

// With an arbitrary twiddle table, a product at a wrong index, a skipped or an extra product
// with tw[0], a misplaced rotation or a reordered sum all show in the bits.
TYPED_TEST(Exact, EveryCodeletMatchesItsModel) {
  using C = TypeParam;
  for (const Scheme& s : schemes()) {
    for (const bool inverse : {false, true}) {
      const std::string name = std::string(inverse ? "inverse" : "forward") + s.name;
      SCOPED_TRACE(name);
      const Member<C> m = MemberNamed<C>(name.c_str());
      ASSERT_NE(m.r.Fn, nullptr);
      for (std::uint64_t seed : {21, 22}) {
        const std::vector<C> x = RandomInput<C>(m.r.N, seed);
        const std::vector<C> tw = RandomInput<C>(m.r.N, seed + 100);
        std::vector<C> got(x.size());
        std::vector<C> scratch(x.size());
        ASSERT_TRUE(m.r.Fn(got, x, tw, scratch));
        EXPECT_TRUE(BitsEqual<C>(got, modelOf(s, x, tw, inverse)));
      }
    }
  }
}

// The staged codelets by the same model (levels outermost first): their radix-2 stages multiply
// at k = 0 from span 4 on, except the 256-point members' spans 4 to 16; their radix-4, radix-8 and
// joining radix-2 stages multiply at every k.
const std::vector<Scheme>& stagedSchemes() {
  auto levels = [](std::vector<Level> outer, std::size_t radix, int count) {
    for (int i = 0; i < count; ++i) outer.push_back({radix, true});
    return outer;
  };
  std::vector<Level> dit256 = levels({}, 2, 4);
  for (int i = 0; i < 4; ++i) dit256.push_back({2, false});
  static const std::vector<Scheme> s = {
      {"DIT128Radix2", levels({}, 2, 7), Scale::Parts, false},
      {"DIT256", dit256, Scale::Parts, false},
      {"DIT512", levels({}, 2, 9), Scale::Parts, false},
      {"DIT256Radix4", levels({}, 4, 4), Scale::Parts, false},
      {"DIT1024Radix4", levels({}, 4, 5), Scale::Parts, false},
      {"DIT4096Radix4", levels({}, 4, 6), Scale::Parts, false},
      {"DIT16384Radix4", levels({}, 4, 7), Scale::Folded, false},
      {"DIT65536Radix4", levels({}, 4, 8), Scale::Folded, false},
      {"DIT128Radix4Then2", levels({{2, true}}, 4, 3), Scale::Parts, false},
      {"DIT512Radix4Then2", levels({{2, true}}, 4, 4), Scale::Parts, false},
      {"DIT2048Radix4Then2", levels({{2, true}}, 4, 5), Scale::Parts, false},
      {"DIT8192Radix4Then2", levels({{2, true}}, 4, 6), Scale::Parts, false},
      {"DIT32768Radix4Then2", levels({{2, true}}, 4, 7), Scale::Parts, false},
      {"DIT512Radix8", levels({}, 8, 3), Scale::Parts, false},
  };
  return s;
}

// With a random twiddle table every product shows: one skipped (a stage's k = 0), one replaced by
// a rotation (the radix-8 W_8^2) or read at a wrong index changes the bits.
TYPED_TEST(Exact, EveryStagedCodeletMatchesItsModel) {
  using C = TypeParam;
  for (const Scheme& s : stagedSchemes()) {
    for (const bool inverse : {false, true}) {
      const std::string name = std::string(inverse ? "inverse" : "forward") + s.name;
      SCOPED_TRACE(name);
      const StagedMember<C>* m = nullptr;
      const auto members = StagedMembers<C>();
      for (const auto& row : members) {
        if (std::string_view(row.r.Name) == name) m = &row;
      }
      ASSERT_NE(m, nullptr);
      const std::vector<C> x = RandomInput<C>(m->r.N, 31);
      const std::vector<C> tw = RandomInput<C>(m->r.N, 131);
      const std::vector<C> want = modelOf(s, x, tw, inverse);
      std::vector<C> got(x.size()), scratch(x.size());
      ASSERT_TRUE(m->r.Fn(got, x, tw, scratch));
      EXPECT_TRUE(BitsEqual<C>(got, want));
      // In place the first stage must still read all of src before the later stages (chunk by
      // chunk in the large members) write it.
      std::vector<C> inPlace = x;
      ASSERT_TRUE(m->r.Fn(inPlace, inPlace, tw, scratch));
      EXPECT_TRUE(BitsEqual<C>(inPlace, want));
    }
  }
}

// ((+inf, 0), 0, ...): a complex scale or a product with tw[0] meets inf·0 and gives
// (+inf, NaN) everywhere; every other member gives (+inf, 0).
TYPED_TEST(Exact, InfiniteFirstElement) {
  using C = TypeParam;
  using R = Real<C>;
  const std::vector<std::string> nanMembers = {"inverseDIT4Radix4", "forwardDIT32Radix32",
                                               "inverseDIT32Radix32"};
  for (const auto& m : Members<C>()) {
    SCOPED_TRACE(m.r.Name);
    const auto n = static_cast<std::size_t>(m.r.N);
    std::vector<C> x(n, C{0, 0});
    x[0] = C{std::numeric_limits<R>::infinity(), 0};
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(m.r.N);
    std::vector<C> out(n);
    std::vector<C> scratch(n);
    ASSERT_TRUE(m.r.Fn(out, x, tw, scratch));
    const bool nan = std::find(nanMembers.begin(), nanMembers.end(), m.r.Name) != nanMembers.end();
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(out[k].re, std::numeric_limits<R>::infinity()) << k;
      if (nan) {
        EXPECT_TRUE(std::isnan(out[k].im)) << k;
      } else {
        EXPECT_EQ(out[k].im, R(0)) << k;
      }
    }
  }
}

// An impulse at 2: the radix-2 scheme multiplies by tw[2], whose real part c is the rounded
// cosine of a quarter turn; the radix-4 and radix-8 schemes rotate exactly.
TYPED_TEST(Exact, EightPointImpulseAtTwo) {
  using C = TypeParam;
  using R = Real<C>;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(8);
  const R c = tw[2].re;
  ASSERT_NE(c, R(0));
  std::vector<C> x(8, C{0, 0});
  x[2] = C{1, 0};
  struct Case {
    const char* name;
    R re1;
  };
  for (const Case& k :
       {Case{"forwardDIT8Radix2", c}, Case{"forwardDIT8Radix4", 0}, Case{"forwardDIT8Radix8", 0}}) {
    SCOPED_TRACE(k.name);
    std::vector<C> out(8);
    std::vector<C> scratch(8);
    ASSERT_TRUE(MemberNamed<C>(k.name).r.Fn(out, x, tw, scratch));
    for (std::size_t i : {1, 5}) {
      EXPECT_EQ(out[i].re, k.re1);
      EXPECT_EQ(out[i].im, R(-1));
    }
    for (std::size_t i : {3, 7}) {
      EXPECT_EQ(out[i].re, -k.re1);
      EXPECT_EQ(out[i].im, R(1));
    }
  }
}

// The radix-4 and radix-8 schemes of 8 points are the same operations.
TYPED_TEST(Exact, EightPointRadix4AndRadix8AgreeBitForBit) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(8);
  for (const bool inverse : {false, true}) {
    const auto r4 = MemberNamed<C>(inverse ? "inverseDIT8Radix4" : "forwardDIT8Radix4");
    const auto r8 = MemberNamed<C>(inverse ? "inverseDIT8Radix8" : "forwardDIT8Radix8");
    for (std::uint64_t seed = 30; seed < 40; ++seed) {
      const std::vector<C> x = RandomInput<C>(8, seed);
      std::vector<C> a(8), b(8), scratch(8);
      ASSERT_TRUE(r4.r.Fn(a, x, tw, scratch));
      ASSERT_TRUE(r8.r.Fn(b, x, tw, scratch));
      EXPECT_TRUE(BitsEqual<C>(a, b)) << seed;
    }
  }
}

// 16-point radix-4 multiplies by tw[0]: changing only that entry changes outputs 0, 4, 8, 12.
TYPED_TEST(Exact, SixteenPointRadix4MultipliesByFirstTwiddle) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(16);
  std::vector<C> bent = tw;
  bent[0] = C{Real<C>(0.75), Real<C>(0.5)};
  const std::vector<C> x = RandomInput<C>(16, 41);
  for (const char* name : {"forwardDIT16Radix4", "inverseDIT16Radix4"}) {
    SCOPED_TRACE(name);
    std::vector<C> a(16), b(16), scratch(16);
    ASSERT_TRUE(MemberNamed<C>(name).r.Fn(a, x, tw, scratch));
    ASSERT_TRUE(MemberNamed<C>(name).r.Fn(b, x, bent, scratch));
    for (std::size_t k = 0; k < 16; ++k) {
      const bool same = std::memcmp(&a[k], &b[k], sizeof(C)) == 0;
      EXPECT_EQ(same, k % 4 != 0) << k;
    }
  }
}

// The 16-point radix-2 inverse folds 1/16 into the operands of its last stage, so a constant whose
// sixteenfold sum overflows comes back exactly; the members that scale after the last stage
// overflow at output 0.
TYPED_TEST(Exact, SixteenPointFoldedScaleAvoidsOverflow) {
  using C = TypeParam;
  using R = Real<C>;
  const R big = std::numeric_limits<R>::max() / R(12);
  const std::vector<C> x(16, C{big, 0});
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(16);
  struct Case {
    const char* name;
    R first;
  };
  for (const Case& k : {Case{"inverseDIT16Radix2", big},
                        Case{"inverseDIT16Radix4", std::numeric_limits<R>::infinity()},
                        Case{"inverseDIT16Radix16", std::numeric_limits<R>::infinity()}}) {
    SCOPED_TRACE(k.name);
    std::vector<C> out(16), scratch(16);
    ASSERT_TRUE(MemberNamed<C>(k.name).r.Fn(out, x, tw, scratch));
    EXPECT_EQ(out[0].re, k.first);
  }
}

}  // namespace
}  // namespace ostrel::fft::kernels::testing
