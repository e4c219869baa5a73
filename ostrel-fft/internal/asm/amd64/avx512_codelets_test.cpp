// The AVX-512 fixed-size codelets: their built-in twiddles, bit for bit their scalar models,
// the twiddle entries they read, and the codelet contract over the member table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "ostrel-fft/internal/asm/amd64/avx512.hpp"
#include "ostrel-fft/internal/asm/amd64/avx512_abi.hpp"
#include "ostrel-fft/internal/asm/amd64/scalar_model.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/gate.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::amd64 {
namespace {

using fftypes::Complex128;
using fftypes::Complex64;
using model::Cx;
template <class T>
using Vec = std::vector<Cx<T>>;

// W_n^k as the library computes it (ComputeTwiddleFactors), not from the codelets' own table, so
// the models pin the built-in roots too; the quarter turns are the exact 1, -i, -1, i.
template <class T>
Cx<T> root(std::int64_t n, std::int64_t k) {
  using C = std::conditional_t<sizeof(T) == 4, Complex64, Complex128>;
  // Brings k into 0..n−1, which keeps both the table index and the quarter-turn index 4k/n (below
  // 4) in range.
  k %= n;
  // True where the angle is a whole number of quarter turns: n = 8, k = 2 gives 8 % 8 = 0 and
  // index 1, so −i, while k = 1 gives 4 % 8 = 4 and goes to the table.
  if ((4 * k) % n == 0) {
    const T re[4] = {1, 0, -1, 0}, im[4] = {0, -1, 0, 1};
    return {re[4 * k / n], im[4 * k / n]};
  }
  // One cache per element type, since each instantiation has its own static; a length is computed
  // on its first request and kept, because the models ask for single roots inside their inner
  // loops.
  static std::map<std::int64_t, std::vector<C>> tables;
  auto it = tables.find(n);
  if (it == tables.end()) it = tables.emplace(n, math::ComputeTwiddleFactors<C>(n)).first;
  const C w = it->second[static_cast<std::size_t>(k)];
  return {w.re, w.im};
}

// W_n^k from the codelets' own table.
template <class T>
Cx<T> builtInRoot(std::int64_t n, std::int64_t k) {
  if constexpr (sizeof(T) == 4) {
    // Uses W_n^k = W256^(k·256/n), so n has to divide 256: W64^3 is entry 12, at floats 24 and 25.
    const std::int64_t i = (k % n) * (256 / n);
    return {avx512::rootsComplex64()[2 * i], avx512::rootsComplex64()[2 * i + 1]};
  } else {
    // The same step in the 128-entry table: W16^3 is entry 24. Here n has to divide 128.
    const std::int64_t i = (k % n) * (128 / n);
    return {avx512::rootsComplex128()[2 * i], avx512::rootsComplex128()[2 * i + 1]};
  }
}

// One forward table serves both directions, because the inverse multiplies by the conjugate of the
// same entry.
template <class T>
Cx<T> prod(Cx<T> x, Cx<T> w, bool inverse) {
  return inverse ? model::mulConj(x, w) : model::mul(x, w);
}

// Forward results pass through unchanged. The factors given here are powers of two, so scaling
// after the last additions rounds nothing as long as the results stay normal numbers.
template <class T>
Vec<T> scaled(Vec<T> v, bool inverse, T s) {
  if (inverse) {
    for (auto& c : v) c = model::scale(c, s);
  }
  return v;
}

// b·c + a fused; any other rounding rule of the model rounds the product first.
template <class T>
Cx<T> fmaC(Cx<T> b, T c, Cx<T> a) {
  if (model::fusion != model::Fusion::Cross) return {b.re * c + a.re, b.im * c + a.im};
  return {std::fma(b.re, c, a.re), std::fma(b.im, c, a.im)};
}

// Reverses the low `bits` bits: rev(1, 4) = 8 and rev(3, 4) = 12. Applying it twice gives i back,
// so the same mapping serves to gather inputs and to place outputs.
std::int64_t rev(std::int64_t i, int bits) {
  std::int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// 8 points, single: the √½ factors fused into the last additions.
Vec<float> size8F(const Vec<float>& x, const Vec<float>&, bool inverse) {
  Cx<float> E[4], O[4];
  model::halves8(x.data(), inverse, E, O);
  // Forward, W8^1 = √½·(1 − i) and W8^3 = √½·(−1 − i). With √½ taken out, what is left is O1 +
  // rot(O1) and rot(O3) − O3, which need additions only; the inverse turns the other way.
  const Cx<float> B[4] = {O[0], O[1] + model::rot(O[1], inverse), model::rot(O[2], inverse),
                          model::rot(O[3], inverse) - O[3]};
  Vec<float> X(8);
  for (int k = 0; k < 4; ++k) {
    // Only k = 1 and 3 carry the √½ left out of B; for k = 0 and 2 the factor 1 makes the fused
    // step a plain addition.
    float c = k % 2 ? 0.70710677f : 1.0f;
    Cx<float> A = E[k];
    if (inverse) {
      // The inverse's 1/8 goes into both operands of the fused step, so the output is rounded once
      // and needs no scaling afterwards.
      c *= 0.125f;
      A = model::scale(A, 0.125f);
    }
    X[k] = fmaC(B[k], c, A);
    // Gives A − B·c as a fused sum with B negated, the way the codelet builds the upper half of
    // its register.
    X[k + 4] = fmaC(model::neg(B[k]), c, A);
  }
  return X;
}

// 16 points, single: radix-2 decimation in frequency, output bit-reversed into place.
Vec<float> size16F(const Vec<float>& x, const Vec<float>&, bool inverse) {
  Vec<float> y = x;
  // Spans 8, 4, 2, 1: each pass takes sums and twiddled differences in place, leaving two
  // independent halves for the next pass.
  for (int span = 8; span >= 1; span /= 2) {
    for (int b = 0; b < 16; b += 2 * span) {
      for (int j = 0; j < span; ++j) {
        const Cx<float> u = y[b + j], v = y[b + j + span];
        y[b + j] = u + v;
        // The root of a block of 2·span points is W16^(j·8/span): span 4, j = 3 gives W16^6 =
        // W8^3. The last pass has no product at all, while wider spans multiply even at j = 0, as
        // the codelet does; leaving that out could change the sign of a zero.
        y[b + j + span] = span == 1 ? u - v : prod(u - v, root<float>(16, j * (8 / span)), inverse);
      }
    }
  }
  Vec<float> X(16);
  // After the last pass position i holds frequency rev(i), so y[1] is X[8].
  for (int i = 0; i < 16; ++i) X[rev(i, 4)] = y[i];
  return scaled(X, inverse, 1.0f / 16);
}

// 16-point 4 × 4 of in[off + stride·i] with tw[ts·j·k].
template <class T>
Vec<T> dft16(const Vec<T>& in, int off, int stride, const Vec<T>& tw, int ts, bool inverse) {
  // mid[4j + m] is output m of the 4-point transform of column j, whose inputs are j, j + 4, j + 8
  // and j + 12.
  Cx<T> mid[16];
  for (int j = 0; j < 4; ++j) {
    Cx<T> y[4];
    model::bfly4(in[off + stride * j], in[off + stride * (j + 4)], in[off + stride * (j + 8)],
                 in[off + stride * (j + 12)], inverse, y);
    for (int m = 0; m < 4; ++m) mid[4 * j + m] = y[m];
  }
  Vec<T> out(16);
  // Row k combines output k of the four columns and yields outputs k, k + 4, k + 8 and k + 12.
  // Column 0 takes no product, but columns 1 to 3 multiply by tw[0] at k = 0, so entry 0 of the
  // caller's table counts as read.
  for (int k = 0; k < 4; ++k) {
    Cx<T> x[4], y[4];
    for (int j = 0; j < 4; ++j)
      x[j] = j == 0 ? mid[k] : prod(mid[4 * j + k], tw[ts * j * k], inverse);
    model::bfly4(x[0], x[1], x[2], x[3], inverse, y);
    for (int c = 0; c < 4; ++c) out[k + 4 * c] = y[c];
  }
  return out;
}

template <class T>
Vec<T> size32(const Vec<T>& x, const Vec<T>& tw, bool inverse) {
  // Even and odd inputs are stride 2 from offsets 0 and 1. The twiddle stride is 2 as well,
  // because W16^m is entry 2m of the 32-point table.
  const Vec<T> E = dft16(x, 0, 2, tw, 2, inverse), O = dft16(x, 1, 2, tw, 2, inverse);
  Vec<T> X(32);
  for (int k = 0; k < 16; ++k) {
    const Cx<T> t = prod(O[k], tw[k], inverse);
    X[k] = E[k] + t;
    X[k + 16] = E[k] - t;
  }
  return scaled(X, inverse, T(1) / 32);
}

// 64 points, single: 8 × 8 with W8 rotations from tw[8] and tw[24].
void dit8(const Cx<float>* x, Cx<float> w1, Cx<float> w3, bool inverse, Cx<float>* X) {
  // Unlike size8F, the W8 factors are full complex products with the given w1 and w3 instead of a
  // factored √½. The two round differently, so neither can stand in for the other in a bit
  // comparison.
  Cx<float> E[4], O[4];
  model::halves8(x, inverse, E, O);
  const Cx<float> t[4] = {O[0], prod(O[1], w1, inverse), model::rot(O[2], inverse),
                          prod(O[3], w3, inverse)};
  model::join8(E, t, X);
}

// Input 8r + b goes to column b; the column transforms over r give index a, the cross twiddle is
// W64^(a·b) (a = 3, b = 5 takes W64^15), and the row transforms over b give output a + 8c. Both
// 64-point single-precision members use this model, since their entries run the same kernel.
Vec<float> size64F(const Vec<float>& x, const Vec<float>& tw, bool inverse) {
  Cx<float> C[8][8];
  for (int b = 0; b < 8; ++b) {
    Cx<float> col[8], out[8];
    for (int r = 0; r < 8; ++r) col[r] = x[8 * r + b];
    dit8(col, tw[8], tw[24], inverse, out);
    // Row a = 0 skips the product, but the other rows multiply at b = 0 too, matching a kernel
    // loop that starts at row 1 and multiplies whole registers.
    for (int a = 0; a < 8; ++a)
      C[a][b] = a == 0 ? out[0] : prod(out[a], root<float>(64, a * b), inverse);
  }
  Vec<float> X(64);
  for (int a = 0; a < 8; ++a) {
    Cx<float> out[8];
    dit8(C[a], tw[8], tw[24], inverse, out);
    for (int c = 0; c < 8; ++c) X[a + 8 * c] = out[c];
  }
  return scaled(X, inverse, 1.0f / 64);
}

// 128 and 256 points, single: radix-2 on bit-reversed input, built-in twiddles below the last
// span, the argument's in it.
Vec<float> radix2F(const Vec<float>& x, const Vec<float>& tw, bool inverse) {
  // Valid for 128 and 256 points only: every length other than 128 is given 8 index bits.
  const int n = static_cast<int>(x.size()), bits = n == 128 ? 7 : 8;
  Vec<float> y(n);
  for (int i = 0; i < n; ++i) y[i] = x[rev(i, bits)];
  for (int span = 1; span < n; span *= 2) {
    for (int b = 0; b < n; b += 2 * span) {
      for (int j = 0; j < span; ++j) {
        const Cx<float> u = y[b + j];
        Cx<float> v = y[b + j + span];
        // Span 1 needs no product. The last span takes tw[j] exactly as passed, whereas root()
        // would put exact values at the quarter turns; its j runs below n/2, hence the 64 and 128
        // entries listed for these members.
        if (span > 1) v = prod(v, 2 * span == n ? tw[j] : root<float>(2 * span, j), inverse);
        y[b + j] = u + v;
        y[b + j + span] = u - v;
      }
    }
  }
  return scaled(y, inverse, 1.0f / static_cast<float>(n));
}

// A single butterfly without twiddles, so there is no product to fuse and the table row sets
// `fused` to false.
Vec<double> size4D(const Vec<double>& x, const Vec<double>&, bool inverse) {
  Vec<double> y(4);
  model::bfly4(x[0], x[1], x[2], x[3], inverse, y.data());
  return scaled(y, inverse, 0.25);
}

Vec<double> size8D(const Vec<double>& x, const Vec<double>&, bool inverse) {
  Cx<double> F[4], G[4];
  model::halves8(x.data(), inverse, F, G);
  Vec<double> X(8);
  for (int k = 0; k < 4; ++k) {
    Cx<double> f = F[k], t;
    // The inverse folds 1/8 into F and into the twiddle before the product, so the sums below are
    // already final. The factor is a power of two, so scaling the root is exact.
    if (inverse) {
      f = model::scale(f, 0.125);
      t = model::mulConj(G[k], model::scale(root<double>(8, k), 0.125));
    } else {
      t = model::mul(G[k], root<double>(8, k));
    }
    X[k] = f + t;
    X[k + 4] = f - t;
  }
  return X;
}

Vec<double> size16D(const Vec<double>& x, const Vec<double>& tw, bool inverse) {
  return scaled(dft16(x, 0, 1, tw, 1, inverse), inverse, 1.0 / 16);
}

// Three radix-4 stages over n = a + 4q + 16p of in[off + stride·n].
Vec<double> dft64D(const Vec<double>& in, int off, int stride, bool inverse, double fold) {
  // T1[a][q + 4·k1] holds stage 1, taken over p. S[a][k] holds stage 2, the complete 16-point
  // transform, in natural order, of the inputs whose index is a modulo 4.
  Cx<double> T1[4][16], S[4][16];
  for (int a = 0; a < 4; ++a) {
    for (int q = 0; q < 4; ++q) {
      Cx<double> y[4];
      model::bfly4(in[off + stride * (a + 4 * q)], in[off + stride * (a + 4 * q + 16)],
                   in[off + stride * (a + 4 * q + 32)], in[off + stride * (a + 4 * q + 48)],
                   inverse, y);
      for (int k1 = 0; k1 < 4; ++k1) T1[a][q + 4 * k1] = y[k1];
    }
    // Here c is the stage 1 output index and b the former q. Legs with b = 0 or c = 0 take no
    // product, as in the kernel; the others use W16^(b·c), up to W16^9.
    for (int c = 0; c < 4; ++c) {
      Cx<double> x[4], y[4];
      for (int b = 0; b < 4; ++b)
        x[b] = b == 0 || c == 0 ? T1[a][4 * c + b]
                                : prod(T1[a][4 * c + b], root<double>(16, b * c), inverse);
      model::bfly4(x[0], x[1], x[2], x[3], inverse, y);
      for (int k2 = 0; k2 < 4; ++k2) S[a][c + 4 * k2] = y[k2];
    }
  }
  Vec<double> X(64);
  for (int k = 0; k < 16; ++k) {
    Cx<double> x[4], y[4];
    // Leg 0 has no twiddle to carry the inverse's factor, so it is scaled directly; legs 1 to 3
    // get it through their roots. All four must have it before the butterfly adds them.
    x[0] = inverse ? model::scale(S[0][k], fold) : S[0][k];
    for (int a = 1; a < 4; ++a) {
      // W64^(a·k) applies at k = 0 as well, where the kernel multiplies by a stored 1; a·k reaches
      // 45.
      const Cx<double> w = root<double>(64, a * k);
      x[a] = inverse ? model::mulConj(S[a][k], model::scale(w, fold)) : model::mul(S[a][k], w);
    }
    model::bfly4(x[0], x[1], x[2], x[3], inverse, y);
    for (int k3 = 0; k3 < 4; ++k3) X[k + 16 * k3] = y[k3];
  }
  return X;
}

// The fold is passed for both directions, but dft64D applies it only in the inverse.
Vec<double> size64D(const Vec<double>& x, const Vec<double>&, bool inverse) {
  return dft64D(x, 0, 1, inverse, 1.0 / 64);
}

Vec<double> size128D(const Vec<double>& x, const Vec<double>&, bool inverse) {
  // Each half already carries the full 1/128 in the inverse, so the final sums and differences
  // need no scaling.
  const Vec<double> E = dft64D(x, 0, 2, inverse, 1.0 / 128),
                    O = dft64D(x, 1, 2, inverse, 1.0 / 128);
  Vec<double> X(128);
  for (int k = 0; k < 64; ++k) {
    const Cx<double> t = prod(O[k], root<double>(128, k), inverse);
    X[k] = E[k] + t;
    X[k + 64] = E[k] - t;
  }
  return X;
}

// One row per codelet, driving all three member tests. `reads` has two uses: it selects the
// entries left intact in the poisoned table, and, when empty, declares to the contract checks that
// the routine takes no twiddles.
template <class C>
struct Member {
  const char* name;
  int n;
  fftypes::CodeletFunc<C> forward, inverse;
  Vec<decltype(C::re)> (*model)(const Vec<decltype(C::re)>&, const Vec<decltype(C::re)>&, bool);
  std::vector<int> reads;  // twiddle entries read; empty: none
  bool fused = true;       // has fused products (the rounding rule is visible)
};

std::vector<int> upTo(int n) {
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  return v;
}

// The last stage reads tw[0..15]. The 16-point halves read 2·j·k for j = 1..3 and k = 0..3, that
// is 0, 2, 4, 6, 8, 12 and 18, and only 18 lies outside the first range.
const std::vector<int> k32Reads = [] {
  std::vector<int> v = upTo(16);
  for (int e : {18}) v.push_back(e);
  return v;
}();

const Member<Complex64> kSingle[] = {
    {"Size8Radix8",
     8,
     ForwardAVX512Size8Radix8Complex64Asm,
     InverseAVX512Size8Radix8Complex64Asm,
     size8F,
     {}},
    {"Size16Radix16",
     16,
     ForwardAVX512Size16Radix16Complex64Asm,
     InverseAVX512Size16Radix16Complex64Asm,
     size16F,
     {}},
    {"Size32Radix4Then2", 32, ForwardAVX512Size32Radix4Then2Complex64Asm,
     InverseAVX512Size32Radix4Then2Complex64Asm, size32<float>, k32Reads},
    {"Size64Radix2",
     64,
     ForwardAVX512Size64Radix2Complex64Asm,
     InverseAVX512Size64Radix2Complex64Asm,
     size64F,
     {8, 24}},
    {"Size64Radix4",
     64,
     ForwardAVX512Size64Radix4Complex64Asm,
     InverseAVX512Size64Radix4Complex64Asm,
     size64F,
     {8, 24}},
    {"Size128Radix8Then2", 128, ForwardAVX512Size128Radix8Then2Complex64Asm,
     InverseAVX512Size128Radix8Then2Complex64Asm, radix2F, upTo(64)},
    {"Size256Radix8Then2", 256, ForwardAVX512Size256Radix8Then2Complex64Asm,
     InverseAVX512Size256Radix8Then2Complex64Asm, radix2F, upTo(128)},
};
// The entries of Size16Radix4 are the products j·k for j = 1..3 and k = 0..3. The 64- and
// 128-point members list none, because all their roots are built in.
const Member<Complex128> kDouble[] = {
    {"Size4Radix4",
     4,
     ForwardAVX512Size4Radix4Complex128Asm,
     InverseAVX512Size4Radix4Complex128Asm,
     size4D,
     {},
     false},
    {"Size8Radix8",
     8,
     ForwardAVX512Size8Radix8Complex128Asm,
     InverseAVX512Size8Radix8Complex128Asm,
     size8D,
     {}},
    {"Size16Radix4",
     16,
     ForwardAVX512Size16Radix4Complex128Asm,
     InverseAVX512Size16Radix4Complex128Asm,
     size16D,
     {0, 1, 2, 3, 4, 6, 9}},
    {"Size32Radix4Then2", 32, ForwardAVX512Size32Radix4Then2Complex128Asm,
     InverseAVX512Size32Radix4Then2Complex128Asm, size32<double>, k32Reads},
    {"Size64Radix4",
     64,
     ForwardAVX512Size64Radix4Complex128Asm,
     InverseAVX512Size64Radix4Complex128Asm,
     size64D,
     {}},
    {"Size128Radix4Then2",
     128,
     ForwardAVX512Size128Radix4Then2Complex128Asm,
     InverseAVX512Size128Radix4Then2Complex128Asm,
     size128D,
     {}},
};

TEST(AVX512Codelets, BuiltInTwiddlesHoldTheTransformsRoots) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  auto check = [](auto tag, int n) {
    using C = decltype(tag);
    using T = decltype(C::re);
    const auto ref = math::ComputeTwiddleFactors<C>(n);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
      const Cx<T> w = builtInRoot<T>(n, k);
      // Quarter turns are compared with exact constants instead of the library's table, because
      // the built-in table stores them exactly.
      if ((4 * k) % n == 0) {
        const T re[4] = {1, 0, -1, 0}, im[4] = {0, -1, 0, 1};
        EXPECT_EQ(w.re, re[4 * k / n]);
        EXPECT_EQ(w.im, im[4 * k / n]);
        // EXPECT_EQ takes −0 and +0 as equal, so the sign is tested apart: a negative zero in a
        // root could change the sign of a zero result.
        EXPECT_FALSE(std::signbit(w.re) && w.re == 0);
        EXPECT_FALSE(std::signbit(w.im) && w.im == 0);
      } else {
        EXPECT_TRUE(model::sameBits(&w.re, &ref[k].re, 1) && model::sameBits(&w.im, &ref[k].im, 1))
            << w.re << "," << w.im << " against " << ref[k].re << "," << ref[k].im;
      }
    }
  };
  check(Complex64{}, 256);
  check(Complex128{}, 128);
}

// The codelet and its model get the same twiddle table, so a difference in bits can come only from
// the order or the rounding of their operations.
template <class C>
void expectModel(const Member<C>& m) {
  SCOPED_TRACE(m.name);
  const auto tw = math::ComputeTwiddleFactors<C>(m.n);
  model::expectEqualsModel<C>(
      m.n,
      [&](const std::vector<C>& x, bool inverse, std::vector<C>& got) {
        std::vector<C> scratch(x.size());
        return (inverse ? m.inverse : m.forward)(got, x, tw, scratch);
      },
      [&](const auto& x, bool inverse) { return m.model(x, model::of(tw), inverse); }, m.fused,
      {1, 2, 3}, testkit::RandomInput<C>);
}

TEST(AVX512Codelets, EqualTheirScalarModelsBitForBit) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  for (const auto& m : kSingle) expectModel(m);
  for (const auto& m : kDouble) expectModel(m);
}

// Every entry but the listed ones NaN: the same bits as with the whole table.
template <class C>
void expectReadsOnly(const Member<C>& m) {
  const auto tw = math::ComputeTwiddleFactors<C>(m.n);
  // NaN spreads through sums and products, so a single unlisted entry entering the arithmetic
  // shows up in the output.
  auto poisoned = tw;
  const std::set<int> reads(m.reads.begin(), m.reads.end());
  for (int k = 0; k < m.n; ++k) {
    if (!reads.count(k)) poisoned[k] = testkit::CanaryArray<C>::guardValue();
  }
  const auto x = testkit::RandomInput<C>(m.n, 9);
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(testing::Message() << m.name << (inverse ? " inverse" : " forward"));
    std::vector<C> a(m.n), b(m.n), scratch(m.n);
    const auto fn = inverse ? m.inverse : m.forward;
    ASSERT_TRUE(fn(a, x, tw, scratch));
    ASSERT_TRUE(fn(b, x, poisoned, scratch));
    // Compares all 2n real parts and imaginary parts as one run. This detects values used, not
    // memory loaded: the 16-point kernel loads entries 0 to 7 to pick 0, 2, 4 and 6, and the NaN
    // in 5 and 7 never reaches a result. A listed entry that goes unused is not detected either.
    EXPECT_TRUE(model::sameBits(&a[0].re, &b[0].re, 2 * m.n));
  }
}

TEST(AVX512Codelets, ReadOnlyTheirTwiddleEntries) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  for (const auto& m : kSingle) expectReadsOnly(m);
  for (const auto& m : kDouble) expectReadsOnly(m);
}

// No scalar model takes part here, so these checks do not depend on the models having the right
// formulas.
template <class C>
void expectContract(const Member<C>& m) {
  for (bool inverse : {false, true}) {
    testkit::Routine<C> r;
    r.Name = m.name;
    r.Fn = inverse ? m.inverse : m.forward;
    r.N = m.n;
    r.Level = fftypes::SIMDAVX512;
    r.Inverse = inverse;
    r.Twiddle = m.reads.empty() ? testkit::TwiddleKind::None : testkit::TwiddleKind::Plain;
    // The codelets' raw entries take no scratch pointer: in-place calls work because inputs are
    // held in registers, in a local buffer or in dst before they are overwritten.
    r.Scratch = testkit::ScratchRule::Unused;
    r.SrcExact = true;
    SCOPED_TRACE(testing::Message() << m.name << (inverse ? " inverse" : " forward"));
    EXPECT_TRUE(testkit::CheckAccuracy(r));
    EXPECT_TRUE(testkit::CheckInPlace(r));
    EXPECT_TRUE(testkit::CheckRefusals(r));
  }
}

TEST(AVX512Codelets, KeepTheCodeletContract) {
  OSTREL_FFT_REQUIRE_LEVEL(fftypes::SIMDAVX512);
  for (const auto& m : kSingle) expectContract(m);
  for (const auto& m : kDouble) expectContract(m);
}

}  // namespace
}  // namespace ostrel::fft::amd64
