// The SSE2 and SSE3 codelets against one descriptor table: the shared contract (refusals, accuracy,
// in place, read set), each member's use of scratch, and bit-exact agreement with a scalar model
// of the stage rules. The model runs the plain stages one after another (gather, radix-2 or
// radix-4 stages by span, the products each stage skips), so it also checks every fused pass,
// folded load order and register form of the codelets.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/sse2.hpp"
#include "ostrel-fft/internal/asm/amd64/sse3.hpp"
#include "ostrel-fft/internal/math/permutations.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/canary.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using testkit::CanaryArray;

// ---- The scalar model ------------------------------------------------------------------------

// How an inverse conjugates a twiddle: w.im negated (sign flip) or 0 − w.im (+0 for a zero).
enum class Conj { Flip, Sub };

constexpr unsigned kPlain = 1;   // column j = 0 skips its product
constexpr unsigned kRotate = 2;  // the middle column of a radix-2 stage rotates by ∓i instead

struct Stage {
  int radix;
  std::int64_t span;
  unsigned rule;
};

struct Model {
  std::int64_t permCode;  // ComputePermutationIndices code of the gather
  std::vector<Stage> stages;
  Conj conj;
  bool radix16 = false;  // the 16-point 4 × 4 member (its own steps)
};

template <class C>
struct Ops {
  using R = decltype(C::re);
  bool inv;
  Conj conj;

  C mul(C x, C w) const {
    R wi = w.im;
    if (inv) wi = conj == Conj::Flip ? -w.im : R(0) - w.im;
    return C{x.re * w.re - x.im * wi, x.im * w.re + x.re * wi};
  }
  // −i·x forward, +i·x inverse.
  C rot(C x) const { return inv ? C{-x.im, x.re} : C{x.im, -x.re}; }
  static C add(C a, C b) { return C{a.re + b.re, a.im + b.im}; }
  static C sub(C a, C b) { return C{a.re - b.re, a.im - b.im}; }
  void dft4(C& x0, C& x1, C& x2, C& x3) const {
    const C t0 = add(x0, x2), t1 = sub(x0, x2), t2 = add(x1, x3), t3 = rot(sub(x1, x3));
    x0 = add(t0, t2);
    x1 = add(t1, t3);
    x2 = sub(t0, t2);
    x3 = sub(t1, t3);
  }
};

template <class C>
void modelStage(std::vector<C>& w, const std::vector<C>& tw, const Stage& s, const Ops<C>& op) {
  const auto n = static_cast<std::int64_t>(w.size());
  const std::int64_t m = s.span;
  for (std::int64_t b = 0; b < n; b += s.radix * m) {
    for (std::int64_t j = 0; j < m; ++j) {
      const bool plain = (s.rule & kPlain) != 0 && j == 0;
      if (s.radix == 2) {
        const C a = w[b + j];
        C c = w[b + j + m];
        if ((s.rule & kRotate) != 0 && 2 * j == m) {
          c = op.rot(c);
        } else if (!plain) {
          c = op.mul(c, tw[j * (n / (2 * m))]);
        }
        w[b + j] = Ops<C>::add(a, c);
        w[b + j + m] = Ops<C>::sub(a, c);
      } else {
        C x[4];
        for (int q = 0; q < 4; ++q) {
          x[q] = w[b + j + q * m];
          if (q > 0 && !plain) x[q] = op.mul(x[q], tw[q * j * (n / (4 * m))]);
        }
        op.dft4(x[0], x[1], x[2], x[3]);
        for (int q = 0; q < 4; ++q) w[b + j + q * m] = x[q];
      }
    }
  }
}

// 16 points as 4 × 4: columns, products of exponent c·q (9 as −twiddle[1]; q = 0 by twiddle[0]),
// rows.
template <class C>
std::vector<C> modelRadix16(const std::vector<C>& x, const std::vector<C>& tw, const Ops<C>& op) {
  C y[4][4];
  for (int q = 0; q < 4; ++q) {
    C v[4] = {x[q], x[4 + q], x[8 + q], x[12 + q]};
    op.dft4(v[0], v[1], v[2], v[3]);
    for (int c = 0; c < 4; ++c) y[c][q] = v[c];
  }
  for (int c = 1; c < 4; ++c) {
    for (int q = 0; q < 4; ++q) {
      const int e = c * q;
      const C w = e < 8 ? tw[e] : C{-tw[e - 8].re, -tw[e - 8].im};
      y[c][q] = op.mul(y[c][q], w);
    }
  }
  std::vector<C> out(16);
  for (int c = 0; c < 4; ++c) {
    op.dft4(y[c][0], y[c][1], y[c][2], y[c][3]);
    for (int d = 0; d < 4; ++d) out[c + 4 * d] = y[c][d];
  }
  return out;
}

template <class C>
std::vector<C> runModel(const Model& md, const std::vector<C>& x, const std::vector<C>& tw,
                        bool inv) {
  using R = decltype(C::re);
  const Ops<C> op{inv, md.conj};
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<C> w;
  if (md.radix16) {
    w = modelRadix16(x, tw, op);
  } else {
    const std::vector<std::int64_t> perm = math::ComputePermutationIndices(n, md.permCode);
    for (std::int64_t i = 0; i < n; ++i) w.push_back(x[perm[i]]);
    for (const Stage& s : md.stages) modelStage(w, tw, s, op);
  }
  if (inv) {
    const R k = R(1) / static_cast<R>(n);
    for (C& c : w) c = C{c.re * k, c.im * k};
  }
  return w;
}

// Stage lists of the schemes. Radix-2: a plain span 1, then every span; the fused members run
// spans 1 and 2 as one pass, which is span 2 with a plain first column and a rotated middle one.
std::vector<Stage> radix2(std::int64_t n, std::int64_t fusedUpTo, unsigned laterRule) {
  std::vector<Stage> s{{2, 1, kPlain}};
  for (std::int64_t m = 2; m < n; m *= 2) s.push_back({2, m, m <= fusedUpTo ? kPlain | kRotate : laterRule});
  return s;
}
// Radix-4 from span 1 (plain), then radix-2 over the halves when N is an odd power of two.
std::vector<Stage> radix4(std::int64_t n, unsigned span4Rule = 0) {
  std::vector<Stage> s{{4, 1, kPlain}};
  std::int64_t m = 4;
  for (; 4 * m <= n; m *= 4) s.push_back({4, m, m == 4 ? span4Rule : 0u});
  if (m < n) s.push_back({2, n / 2, 0});
  return s;
}

// ---- The descriptor table --------------------------------------------------------------------

// What a member does with scratch.
enum class ScratchUse {
  Never,            // not even in place (register members)
  InPlaceResult,    // in place it holds the result; out of place untouched
  InPlaceUnscaled,  // in place it holds the result before ×1/N (scaled on the way into dst)
  InPlaceInput,     // in place it holds a copy of the input (16-point radix-16)
  First8Unscaled,   // always: scratch[0..8) is the unscaled result (8-point SSE2 inverses)
};

template <class C>
struct Row {
  const char* name;
  fftypes::CodeletFunc<C> fn;
  std::int64_t n;
  fftypes::SIMDLevel level;
  bool inverse;
  std::int64_t highestTwiddle;  // -1: reads none
  ScratchUse scratch;
  Model model;

  testkit::Routine<C> routine() const {
    testkit::Routine<C> r;
    r.Name = name;
    r.Fn = fn;
    r.N = n;
    r.Level = level;
    r.Inverse = inverse;
    r.Twiddle = highestTwiddle < 0 ? testkit::TwiddleKind::None : testkit::TwiddleKind::Plain;
    r.HighestTwiddleRead = highestTwiddle;
    r.Scratch = scratch == ScratchUse::Never            ? testkit::ScratchRule::Unused
                : scratch == ScratchUse::First8Unscaled ? testkit::ScratchRule::Always
                                                        : testkit::ScratchRule::InPlaceOnly;
    r.SrcExact = true;
    return r;
  }
};

const std::vector<std::int64_t>& bitrev32768() {
  static const std::vector<std::int64_t> t = math::ComputePermutationIndices(32768, math::radixMixed24);
  return t;
}

// The 32768-point pairs as plain codelets, the way the registration hands them the table.
template <class C, auto F>
bool withTable(std::span<C> d, std::span<const C> s, std::span<const C> t, std::span<C> x) {
  return F(d, s, t, x, bitrev32768());
}

#define PAIR(C, Name, N, level, high, fwdScratch, invScratch, ...)                              \
  Row<C>{"Forward" #Name, Forward##Name, N, level, false, high, fwdScratch, Model{__VA_ARGS__}}, \
      Row<C> {                                                                                  \
    "Inverse" #Name, Inverse##Name, N, level, true, high, invScratch, Model { __VA_ARGS__ }     \
  }

constexpr auto SSE2 = fftypes::SIMDSSE2;
constexpr auto SSE3 = fftypes::SIMDSSE3;
constexpr auto Res = ScratchUse::InPlaceResult;
constexpr auto Uns = ScratchUse::InPlaceUnscaled;
constexpr std::int64_t kM24 = math::radixMixed24;

const std::vector<Row<Complex128>>& sse2Rows() {
  static const std::vector<Row<Complex128>> rows = {
      PAIR(Complex128, SSE2Size4Radix4Complex128Asm, 4, SSE2, -1, ScratchUse::Never,
           ScratchUse::Never, 4, radix4(4), Conj::Flip),
      PAIR(Complex128, SSE2Size8Radix2Complex128Asm, 8, SSE2, 3, ScratchUse::Never,
           ScratchUse::First8Unscaled, 2, radix2(8, 8, 0), Conj::Flip),
      PAIR(Complex128, SSE2Size8Radix4Complex128Asm, 8, SSE2, 3, Res, ScratchUse::First8Unscaled,
           2, radix2(8, 2, kPlain), Conj::Flip),
      PAIR(Complex128, SSE2Size8Radix8Complex128Asm, 8, SSE2, 3, ScratchUse::Never,
           ScratchUse::First8Unscaled, 2, radix2(8, 8, 0), Conj::Flip),
      PAIR(Complex128, SSE2Size16Radix2Complex128Asm, 16, SSE2, 7, Res, Res, 2, radix2(16, 2, 0),
           Conj::Flip),
      PAIR(Complex128, SSE2Size16Radix4Complex128Asm, 16, SSE2, 9, Res, Uns, 4, radix4(16),
           Conj::Flip),
      PAIR(Complex128, SSE2Size32Radix2Complex128Asm, 32, SSE2, 15, Res, Res, 2, radix2(32, 1, 0),
           Conj::Flip),
      PAIR(Complex128, SSE2Size32Radix4Then2Complex128Asm, 32, SSE2, 18, Res, Res, kM24,
           radix4(32), Conj::Flip),
      PAIR(Complex128, SSE2Size64Radix2Complex128Asm, 64, SSE2, 31, Res, Res, 2, radix2(64, 1, 0),
           Conj::Flip),
      PAIR(Complex128, SSE2Size64Radix4Complex128Asm, 64, SSE2, 45, Res, Uns, 4, radix4(64),
           Conj::Flip),
      PAIR(Complex128, SSE2Size128Radix2Complex128Asm, 128, SSE2, 63, Res, Res, 2,
           radix2(128, 1, 0), Conj::Flip),
      PAIR(Complex128, SSE2Size128Radix4Then2Complex128Asm, 128, SSE2, 63, Res, Res, 2,
           radix2(128, 2, 0), Conj::Flip),
      PAIR(Complex128, SSE2Size256Radix2Complex128Asm, 256, SSE2, 127, Res, Res, 2,
           radix2(256, 1, 0), Conj::Flip),
      PAIR(Complex128, SSE2Size256Radix4Complex128Asm, 256, SSE2, 189, Res, Uns, 4, radix4(256),
           Conj::Flip),
      PAIR(Complex128, SSE2Size512Radix2Complex128Asm, 512, SSE2, 255, Res, Res, 2,
           radix2(512, 1, 0), Conj::Flip),
      PAIR(Complex128, SSE2Size512Radix4Then2Complex128Asm, 512, SSE2, 378, Res, Uns, kM24,
           radix4(512), Conj::Flip),
      PAIR(Complex128, SSE2Size1024Radix4Complex128Asm, 1024, SSE2, 765, Res, Uns, 4, radix4(1024),
           Conj::Flip),
      PAIR(Complex128, SSE2Size2048Radix4Then2Complex128Asm, 2048, SSE2, 1530, Res, Uns, kM24,
           radix4(2048), Conj::Flip),
      PAIR(Complex128, SSE2Size4096Radix4Complex128Asm, 4096, SSE2, 3069, Res, Uns, 4, radix4(4096),
           Conj::Flip),
      PAIR(Complex128, SSE2Size8192Radix4Then2Complex128Asm, 8192, SSE2, 6138, Res, Uns, kM24,
           radix4(8192), Conj::Flip),
      PAIR(Complex128, SSE2Size16384Radix4Complex128Asm, 16384, SSE2, 12285, Res, Uns, 4,
           radix4(16384), Conj::Flip),
      Row<Complex128>{"ForwardSSE2Size32768Radix4Then2Complex128Asm",
                      withTable<Complex128, ForwardSSE2Size32768Radix4Then2Complex128Asm>, 32768,
                      SSE2, false, 24570, Res, Model{kM24, radix4(32768), Conj::Flip}},
      Row<Complex128>{"InverseSSE2Size32768Radix4Then2Complex128Asm",
                      withTable<Complex128, InverseSSE2Size32768Radix4Then2Complex128Asm>, 32768,
                      SSE2, true, 24570, Uns, Model{kM24, radix4(32768), Conj::Flip}},
  };
  return rows;
}

const std::vector<Row<Complex64>>& sse3Rows() {
  static const std::vector<Row<Complex64>> rows = {
      PAIR(Complex64, SSE2Size4Radix4Complex64Asm, 4, SSE2, -1, ScratchUse::Never,
           ScratchUse::Never, 4, radix4(4), Conj::Flip),
      PAIR(Complex64, SSE3Size8Radix2Complex64Asm, 8, SSE3, 3, Res, Res, 2,
           radix2(8, 2, kPlain), Conj::Flip),
      PAIR(Complex64, SSE3Size8Radix8Complex64Asm, 8, SSE3, 3, Res, Res, 2, radix2(8, 2, 0),
           Conj::Flip),
      PAIR(Complex64, SSE3Size16Radix16Complex64Asm, 16, SSE3, 6, ScratchUse::InPlaceInput,
           ScratchUse::InPlaceInput, 0, {}, Conj::Flip, true),
      PAIR(Complex64, SSE3Size16Radix2Complex64Asm, 16, SSE3, 7, Res, Res, 2, radix2(16, 8, 0),
           Conj::Flip),
      PAIR(Complex64, SSE3Size16Radix4Complex64Asm, 16, SSE3, 9, Res, Res, 4, radix4(16),
           Conj::Sub),
      PAIR(Complex64, SSE3Size32Radix2Complex64Asm, 32, SSE3, 15, Res, Res, 2, radix2(32, 16, 0),
           Conj::Flip),
      PAIR(Complex64, SSE3Size32Radix4Then2Complex64Asm, 32, SSE3, 18, Res, Res, kM24,
           radix4(32, kPlain), Conj::Sub),
      PAIR(Complex64, SSE3Size64Radix2Complex64Asm, 64, SSE3, 31, Res, Res, 2, radix2(64, 2, 0),
           Conj::Flip),
      PAIR(Complex64, SSE3Size64Radix4Complex64Asm, 64, SSE3, 45, Res, Res, 4, radix4(64),
           Conj::Sub),
      PAIR(Complex64, SSE3Size128Radix2Complex64Asm, 128, SSE3, 63, Res, Res, 2,
           radix2(128, 2, 0), Conj::Flip),
      PAIR(Complex64, SSE3Size128Radix4Then2Complex64Asm, 128, SSE3, 90, Res, Res, kM24,
           radix4(128), Conj::Sub),
      PAIR(Complex64, SSE3Size256Radix2Complex64Asm, 256, SSE3, 127, Res, Res, 2,
           radix2(256, 1, 0), Conj::Flip),
      PAIR(Complex64, SSE3Size256Radix4Complex64Asm, 256, SSE3, 189, Res, Res, 4, radix4(256),
           Conj::Sub),
      PAIR(Complex64, SSE3Size512Radix2Complex64Asm, 512, SSE3, 255, Res, Res, 2,
           radix2(512, 1, 0), Conj::Flip),
      PAIR(Complex64, SSE3Size512Radix4Then2Complex64Asm, 512, SSE3, 378, Res, Res, kM24,
           radix4(512), Conj::Sub),
      PAIR(Complex64, SSE3Size1024Radix4Complex64Asm, 1024, SSE3, 765, Res, Res, 4, radix4(1024),
           Conj::Sub),
      PAIR(Complex64, SSE3Size2048Radix4Then2Complex64Asm, 2048, SSE3, 1530, Res, Res, kM24,
           radix4(2048), Conj::Sub),
      PAIR(Complex64, SSE3Size4096Radix4Complex64Asm, 4096, SSE3, 3069, Res, Res, 4, radix4(4096),
           Conj::Sub),
      PAIR(Complex64, SSE3Size8192Radix4Then2Complex64Asm, 8192, SSE3, 6138, Res, Res, kM24,
           radix4(8192), Conj::Sub),
      PAIR(Complex64, SSE3Size16384Radix4Complex64Asm, 16384, SSE3, 12285, Res, Res, 4,
           radix4(16384), Conj::Sub),
      Row<Complex64>{"ForwardSSE3Size32768Radix4Then2Complex64Asm",
                     withTable<Complex64, ForwardSSE3Size32768Radix4Then2Complex64Asm>, 32768,
                     SSE3, false, 24570, Res, Model{kM24, radix4(32768), Conj::Sub}},
      Row<Complex64>{"InverseSSE3Size32768Radix4Then2Complex64Asm",
                     withTable<Complex64, InverseSSE3Size32768Radix4Then2Complex64Asm>, 32768,
                     SSE3, true, 24570, Res, Model{kM24, radix4(32768), Conj::Sub}},
  };
  return rows;
}

#undef PAIR

template <class C>
bool sameBits(std::span<const C> a, std::span<const C> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0;
}

// Index and values of the first element that differs bit for bit.
template <class C>
std::string firstDifference(std::span<const C> got, std::span<const C> want) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(C)) != 0) {
      return "element " + std::to_string(i) + ": (" + std::to_string(got[i].re) + ", " +
             std::to_string(got[i].im) + ") want (" + std::to_string(want[i].re) + ", " +
             std::to_string(want[i].im) + ")";
    }
  }
  return "none";
}

// ---- The checks, run over both tables --------------------------------------------------------

template <class C>
class Codelets : public ::testing::Test {
 protected:
  static const std::vector<Row<C>>& rows() {
    if constexpr (std::is_same_v<C, Complex128>) {
      return sse2Rows();
    } else {
      return sse3Rows();
    }
  }
  // Rows this processor runs.
  std::vector<const Row<C>*> runnable() {
    std::vector<const Row<C>*> out;
    for (const Row<C>& r : rows()) {
      if (!testkit::MissingLevel(r.level)) out.push_back(&r);
    }
    return out;
  }
  // After the rows that ran: skip visibly when some could not.
  void skipTheRest() {
    for (const Row<C>& r : rows()) {
      if (auto why = testkit::MissingLevel(r.level)) {
        GTEST_SKIP() << "members that need SSE3 not run: " << *why;
      }
    }
  }
};

using Types = ::testing::Types<Complex128, Complex64>;
class TypeNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, Complex128> ? "SSE2Double" : "SSE3Single";
  }
};
TYPED_TEST_SUITE(Codelets, Types, TypeNames);

// Refusals (src N ± 1, each other view one short: false, nothing written, also where the member
// never reads that array), accuracy within the bound with NaN above the highest twiddle read and in
// scratch, and in place bit for bit equal to out of place.
TYPED_TEST(Codelets, KeepTheContract) {
  for (const auto* r : this->runnable()) {
    SCOPED_TRACE(r->name);
    const auto routine = r->routine();
    EXPECT_TRUE(testkit::CheckRefusals(routine));
    EXPECT_TRUE(testkit::CheckAccuracy(routine));
    EXPECT_TRUE(testkit::CheckInPlace(routine));
  }
  this->skipTheRest();
}

// Signed zeros and the entries a product reads decide the bits: a table of arbitrary values (many
// of them ±0, none equal to the exact 1 or −i the rotations and plain butterflies stand for) makes
// a wrong twiddle index, a product where the member skips one (or the reverse), a wrong
// conjugation form or a changed operation order differ from the model.
template <class C>
std::vector<C> zeroRich(std::int64_t n, std::uint64_t seed) {
  using R = decltype(C::re);
  std::vector<C> v = testkit::RandomInput<C>(n, seed);
  for (std::int64_t i = 0; i < n; ++i) {
    const auto pick = (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull + seed) >> 59;
    if (pick % 4 == 0) v[i].re = pick & 8 ? R(0) : -R(0);
    if (pick % 3 == 0) v[i].im = pick & 16 ? R(0) : -R(0);
  }
  return v;
}

// Every component ±0: the signs of the zero outputs follow every operation of the chain.
template <class C>
std::vector<C> signedZeros(std::int64_t n, std::uint64_t seed) {
  using R = decltype(C::re);
  std::vector<C> v(static_cast<std::size_t>(n));
  std::uint64_t h = seed;
  for (C& c : v) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    c = C{(h >> 62) & 1 ? -R(0) : R(0), (h >> 63) ? -R(0) : R(0)};
  }
  return v;
}

template <class C>
std::vector<C> realInput(std::int64_t n, std::uint64_t seed, bool constant) {
  using R = decltype(C::re);
  std::vector<C> v = testkit::RandomInput<C>(n, seed);
  for (C& c : v) c = C{constant ? R(0.75) : c.re, -R(0)};
  return v;
}

TYPED_TEST(Codelets, EqualTheScalarModelBitForBit) {
  using C = TypeParam;
  for (const auto* r : this->runnable()) {
    SCOPED_TRACE(r->name);
    struct Fixture {
      const char* what;
      std::vector<C> x, tw;
    };
    const Fixture fixtures[] = {
        {"random input, the forward table", testkit::RandomInput<C>(r->n, 7),
         math::ComputeTwiddleFactors<C>(r->n)},
        {"signed zeros in input and table", zeroRich<C>(r->n, 8), zeroRich<C>(r->n, 9)},
        {"an input of signed zeros", signedZeros<C>(r->n, 10), zeroRich<C>(r->n, 11)},
        // Real data through real factors keeps every imaginary part a zero whose sign shows how
        // the inverse negated the +0 of the table.
        {"real input, a table of (1, +0)", realInput<C>(r->n, 12, false),
         std::vector<C>(r->n, C{1, 0})},
        {"constant real input, a table of (1, +0)", realInput<C>(r->n, 13, true),
         std::vector<C>(r->n, C{1, 0})},
        {"an input of signed zeros, a table of (1, +0)", signedZeros<C>(r->n, 14),
         std::vector<C>(r->n, C{1, 0})},
    };
    for (const Fixture& f : fixtures) {
      SCOPED_TRACE(f.what);
      std::vector<C> got(r->n), scratch(r->n);
      ASSERT_TRUE(r->fn(got, f.x, f.tw, scratch));
      const std::vector<C> want = runModel(r->model, f.x, f.tw, r->inverse);
      EXPECT_TRUE(sameBits<C>(got, want)) << firstDifference<C>(got, want);
    }
  }
  this->skipTheRest();
}

// An impulse at 0 gives exactly ones (forward) and 1/N (inverse).
TYPED_TEST(Codelets, ImpulsesAreExact) {
  using C = TypeParam;
  using R = decltype(C::re);
  for (const auto* r : this->runnable()) {
    SCOPED_TRACE(r->name);
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(r->n);
    std::vector<C> x(r->n, C{0, 0}), got(r->n), scratch(r->n);
    x[0] = C{1, 0};
    ASSERT_TRUE(r->fn(got, x, tw, scratch));
    const R want = r->inverse ? R(1) / static_cast<R>(r->n) : R(1);
    bool exact = true;
    for (const C& c : got) exact = exact && c.re == want && c.im == 0;
    EXPECT_TRUE(exact) << firstDifference<C>(got, std::vector<C>(r->n, C{want, 0}));
  }
  this->skipTheRest();
}

// An impulse at 1 picks out the twiddles: twiddle[k] forward, conj(twiddle[k]) / N inverse,
// within rounding.
TYPED_TEST(Codelets, ImpulseAtOneGivesTheTwiddles) {
  using C = TypeParam;
  for (const auto* r : this->runnable()) {
    SCOPED_TRACE(r->name);
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(r->n);
    std::vector<C> x(r->n, C{0, 0}), got(r->n), scratch(r->n);
    x[1] = C{1, 0};
    ASSERT_TRUE(r->fn(got, x, tw, scratch));
    const double n = static_cast<double>(r->n);
    const double tol = 4 * std::log2(n) * testkit::Epsilon<C>();
    double worst = 0;
    for (std::int64_t k = 0; k < r->n; ++k) {
      const double wr = std::cos(2 * M_PI * static_cast<double>(k) / n);
      const double wi = (r->inverse ? 1 : -1) * std::sin(2 * M_PI * static_cast<double>(k) / n);
      const double scale = r->inverse ? n : 1;
      worst = std::max({worst, std::abs(got[k].re * scale - wr), std::abs(got[k].im * scale - wi)});
    }
    EXPECT_LE(worst, tol);
  }
  this->skipTheRest();
}

// Each member's scratch rule, out of place and in place; views that start at the same element
// count as in place whatever their lengths.
TYPED_TEST(Codelets, UseScratchAsEachMemberSays) {
  using C = TypeParam;
  using R = decltype(C::re);
  for (const auto* r : this->runnable()) {
    SCOPED_TRACE(r->name);
    const auto n = static_cast<std::size_t>(r->n);
    const std::vector<C> x = testkit::RandomInput<C>(r->n, 11);
    const std::vector<C> tw = math::ComputeTwiddleFactors<C>(r->n);
    const R k = static_cast<R>(r->inverse ? R(1) / static_cast<R>(r->n) : R(1));
    std::vector<C> apart(n);
    {
      CanaryArray<C> scratch(n);
      const auto before = scratch.Snapshot();
      ASSERT_TRUE(r->fn(apart, x, tw, scratch.View()));
      if (r->scratch == ScratchUse::First8Unscaled) {
        std::vector<C> scaled(8);
        for (std::size_t i = 0; i < 8; ++i) scaled[i] = C{scratch.View()[i].re * k, scratch.View()[i].im * k};
        EXPECT_TRUE(sameBits<C>(scaled, std::span<const C>(apart).first(8)))
            << "scratch[0..8) is not the unscaled result";
        EXPECT_TRUE(scratch.GuardsIntact());
      } else {
        EXPECT_TRUE(scratch.Unchanged(before)) << "scratch touched out of place";
      }
    }
    // In place through a dst view three elements longer than src.
    std::vector<C> both(n + 3, C{5, 5});
    std::copy(x.begin(), x.end(), both.begin());
    CanaryArray<C> scratch(n);
    const auto before = scratch.Snapshot();
    ASSERT_TRUE(r->fn(std::span<C>(both), std::span<const C>(both.data(), n), tw, scratch.View()));
    EXPECT_TRUE(sameBits<C>(std::span<const C>(both.data(), n), apart)) << "in place differs";
    EXPECT_EQ(both[n].re, 5) << "wrote past N";
    std::vector<C> expect;
    switch (r->scratch) {
      case ScratchUse::Never:
        EXPECT_TRUE(scratch.Unchanged(before)) << "scratch touched";
        continue;
      case ScratchUse::InPlaceResult:
        expect = apart;
        break;
      case ScratchUse::InPlaceInput:
        expect = x;
        break;
      case ScratchUse::InPlaceUnscaled:
      case ScratchUse::First8Unscaled: {
        const std::size_t m = r->scratch == ScratchUse::First8Unscaled ? 8 : n;
        std::vector<C> scaled(m);
        for (std::size_t i = 0; i < m; ++i) scaled[i] = C{scratch.View()[i].re * k, scratch.View()[i].im * k};
        EXPECT_TRUE(sameBits<C>(scaled, std::span<const C>(apart).first(m)))
            << "scratch is not the unscaled result";
        continue;
      }
    }
    EXPECT_TRUE(sameBits<C>(scratch.View(), expect)) << firstDifference<C>(scratch.View(), expect);
    EXPECT_TRUE(scratch.GuardsIntact());
  }
  this->skipTheRest();
}

// ---- Member-specific equalities --------------------------------------------------------------

TEST(SSE2Codelets, EightPointRadix2AndRadix8AreBitIdenticalAndReadOnlyTwiddlesOneAndThree) {
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse" : "forward");
    const auto r2 = inverse ? InverseSSE2Size8Radix2Complex128Asm : ForwardSSE2Size8Radix2Complex128Asm;
    const auto r8 = inverse ? InverseSSE2Size8Radix8Complex128Asm : ForwardSSE2Size8Radix8Complex128Asm;
    const auto x = testkit::RandomInput<Complex128>(8, 21);
    auto tw = math::ComputeTwiddleFactors<Complex128>(8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tw[0] = tw[2] = Complex128{nan, nan};
    std::vector<Complex128> a(8), b(8), s(8);
    ASSERT_TRUE(r2(a, x, tw, s));
    ASSERT_TRUE(r8(b, x, tw, s));
    EXPECT_TRUE(testkit::MatchesReference<Complex128>(a, x, inverse));
    EXPECT_TRUE(sameBits<Complex128>(a, b)) << firstDifference<Complex128>(a, b);
  }
}

// Different schemes of one size agree within rounding (each is within the bound of the reference;
// this catches two members sharing a fault the reference alone would not name).
template <class C, class F>
void checkSchemesAgree(std::span<const F> pairs) {
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const std::int64_t n = pairs[i].n;
    SCOPED_TRACE(n);
    const auto x = testkit::RandomInput<C>(n, 5);
    const auto tw = math::ComputeTwiddleFactors<C>(n);
    std::vector<C> a(n), b(n), s(n);
    ASSERT_TRUE(pairs[i].fn(a, x, tw, s));
    ASSERT_TRUE(pairs[i + 1].fn(b, x, tw, s));
    const std::vector<testkit::LComplex> want = testkit::Widen<C>(b);
    EXPECT_LE(testkit::RelativeL2Error(testkit::Widen<C>(a), want), 2 * testkit::ErrorBound<C>(n));
  }
}

template <class C>
struct Member {
  fftypes::CodeletFunc<C> fn;
  std::int64_t n;
};

TEST(SSE2Codelets, SchemesOfOneSizeAgree) {
  const Member<Complex128> pairs[] = {
      {ForwardSSE2Size128Radix2Complex128Asm, 128}, {ForwardSSE2Size128Radix4Then2Complex128Asm, 128},
      {InverseSSE2Size128Radix2Complex128Asm, 128}, {InverseSSE2Size128Radix4Then2Complex128Asm, 128},
      {ForwardSSE2Size256Radix2Complex128Asm, 256}, {ForwardSSE2Size256Radix4Complex128Asm, 256},
      {ForwardSSE2Size512Radix2Complex128Asm, 512}, {ForwardSSE2Size512Radix4Then2Complex128Asm, 512},
      {ForwardSSE2Size8Radix2Complex128Asm, 8},     {ForwardSSE2Size8Radix4Complex128Asm, 8},
  };
  checkSchemesAgree<Complex128>(std::span<const Member<Complex128>>(pairs));
}

TEST(SSE3Codelets, SchemesOfOneSizeAgree) {
  if (auto why = testkit::MissingLevel(fftypes::SIMDSSE3)) GTEST_SKIP() << *why;
  const Member<Complex64> pairs[] = {
      {ForwardSSE3Size256Radix2Complex64Asm, 256}, {ForwardSSE3Size256Radix4Complex64Asm, 256},
      {InverseSSE3Size256Radix2Complex64Asm, 256}, {InverseSSE3Size256Radix4Complex64Asm, 256},
      {ForwardSSE3Size512Radix2Complex64Asm, 512}, {ForwardSSE3Size512Radix4Then2Complex64Asm, 512},
      {ForwardSSE3Size32Radix2Complex64Asm, 32},   {ForwardSSE3Size32Radix4Then2Complex64Asm, 32},
      {ForwardSSE3Size16Radix16Complex64Asm, 16},  {ForwardSSE3Size16Radix4Complex64Asm, 16},
  };
  checkSchemesAgree<Complex64>(std::span<const Member<Complex64>>(pairs));
}

// The table argument of the 32768-point pairs: one short refused with nothing written, only the
// first 32768 entries read (the rest would index far outside src), and a table that is not the
// radix-4-then-2 order accepted but giving a wrong transform, without reading outside src.
template <class C, class F>
void checkTableArgument(F fwd, F inv) {
  constexpr std::size_t n = 32768;
  const std::vector<C> x = testkit::RandomInput<C>(n, 31);
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(n);
  std::vector<std::int64_t> table = bitrev32768();
  for (F f : {fwd, inv}) {
    CanaryArray<C> dst(n), scratch(n);
    const auto d0 = dst.Snapshot();
    const auto s0 = scratch.Snapshot();
    EXPECT_FALSE(f(dst.View(), x, tw, scratch.View(), std::span<const std::int64_t>(table).first(n - 1)));
    EXPECT_TRUE(dst.Unchanged(d0) && scratch.Unchanged(s0)) << "refused but wrote";
  }
  std::vector<std::int64_t> longer = table;
  longer.resize(n + 64, std::numeric_limits<std::int64_t>::max() / 32);
  std::vector<C> a(n), b(n), s(n);
  ASSERT_TRUE(fwd(a, x, tw, s, table));
  ASSERT_TRUE(fwd(b, x, tw, s, longer));
  EXPECT_TRUE(sameBits<C>(a, b));
  std::vector<std::int64_t> identity(n);
  for (std::size_t i = 0; i < n; ++i) identity[i] = static_cast<std::int64_t>(i);
  ASSERT_TRUE(fwd(b, x, tw, s, identity));
  EXPECT_FALSE(testkit::MatchesReference<C>(b, x, false));
  // Entries in range but not of the order: every read stays inside src (the sanitizer build sees
  // a read past it).
  const std::vector<std::int64_t> last(n, static_cast<std::int64_t>(n - 1));
  EXPECT_TRUE(fwd(b, x, tw, s, last));
}

TEST(SSE2Codelets, Size32768TableArgument) {
  checkTableArgument<Complex128>(ForwardSSE2Size32768Radix4Then2Complex128Asm,
                                 InverseSSE2Size32768Radix4Then2Complex128Asm);
}

TEST(SSE3Codelets, Size32768TableArgument) {
  if (auto why = testkit::MissingLevel(fftypes::SIMDSSE3)) GTEST_SKIP() << *why;
  checkTableArgument<Complex64>(ForwardSSE3Size32768Radix4Then2Complex64Asm,
                                InverseSSE3Size32768Radix4Then2Complex64Asm);
}

}  // namespace
}  // namespace ostrel::fft::amd64
