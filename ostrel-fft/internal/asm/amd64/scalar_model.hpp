#pragma once
// Test-only scalar models of the 256-bit and 512-bit kernels: the same operations, one element at
// a time, with std::fma exactly where the kernels fuse. A kernel must equal its model bit for bit.
//
// `Fusion` lets a test prove that its inputs tell the roundings apart: the model with the other
// product rounded, or with no fusion at all, must give other bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace ostrel::fft::amd64::model {

enum class Fusion {
  Cross,  // the kernels' rule: the cross product rounded, the other fused
  Other,  // the other product rounded instead (a swapped operand)
  None,   // both products rounded
};

inline Fusion fusion = Fusion::Cross;

template <class T>
struct Cx {
  T re, im;
};

template <class T>
Cx<T> operator+(Cx<T> a, Cx<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class T>
Cx<T> operator-(Cx<T> a, Cx<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class T>
Cx<T> scale(Cx<T> a, T s) {
  return {a.re * s, a.im * s};
}
template <class T>
Cx<T> conj(Cx<T> a) {
  return {a.re, -a.im};
}
template <class T>
Cx<T> neg(Cx<T> a) {
  return {-a.re, -a.im};
}

// x·w: re = a·c − rnd(b·d), im = b·c + rnd(a·d).
template <class T>
Cx<T> mul(Cx<T> x, Cx<T> w) {
  const T a = x.re, b = x.im, c = w.re, d = w.im;
  switch (fusion) {
    case Fusion::Cross:
      return {std::fma(a, c, -(b * d)), std::fma(b, c, a * d)};
    case Fusion::Other:
      return {std::fma(-b, d, a * c), std::fma(a, d, b * c)};
    case Fusion::None:
      break;
  }
  return {a * c - b * d, b * c + a * d};
}

// x·conj(w): re = a·c + rnd(b·d), im = b·c − rnd(a·d).
template <class T>
Cx<T> mulConj(Cx<T> x, Cx<T> w) {
  const T a = x.re, b = x.im, c = w.re, d = w.im;
  switch (fusion) {
    case Fusion::Cross:
      return {std::fma(a, c, b * d), std::fma(b, c, -(a * d))};
    case Fusion::Other:
      return {std::fma(b, d, a * c), std::fma(-a, d, b * c)};
    case Fusion::None:
      break;
  }
  return {a * c + b * d, b * c - a * d};
}

// Both products rounded: re = rnd(a·c) − rnd(b·d), im = rnd(a·d) + rnd(b·c).
template <class T>
Cx<T> mulPlain(Cx<T> x, Cx<T> w) {
  return {x.re * w.re - x.im * w.im, x.re * w.im + x.im * w.re};
}

// −i·x forward, +i·x inverse.
template <class T>
Cx<T> rot(Cx<T> x, bool inverse) {
  return inverse ? Cx<T>{-x.im, x.re} : Cx<T>{x.im, -x.re};
}

template <class T>
void bfly4(Cx<T> x0, Cx<T> x1, Cx<T> x2, Cx<T> x3, bool inverse, Cx<T>* y) {
  const Cx<T> a = x0 + x2, b = x0 - x2, c = x1 + x3, d = x1 - x3;
  // b − i·d forward: i·d taken exactly, subtracted.
  const Cx<T> id = inverse ? Cx<T>{d.im, -d.re} : Cx<T>{-d.im, d.re};
  y[0] = a + c;
  y[2] = a - c;
  y[1] = b - id;
  y[3] = b + id;
}

// The two 4-point halves of an 8-point transform: E of a0, a2, b0, b2 and O of a1, a3, b1, b3,
// a_q = x_q + x_(q+4), b_q = x_q − x_(q+4).
template <class T>
void halves8(const Cx<T>* x, bool inverse, Cx<T>* E, Cx<T>* O) {
  Cx<T> a[4], b[4];
  for (int q = 0; q < 4; ++q) {
    a[q] = x[q] + x[q + 4];
    b[q] = x[q] - x[q + 4];
  }
  E[0] = a[0] + a[2];
  E[1] = b[0] + rot(b[2], inverse);
  E[2] = a[0] - a[2];
  E[3] = b[0] - rot(b[2], inverse);
  O[0] = a[1] + a[3];
  O[1] = b[1] + rot(b[3], inverse);
  O[2] = a[1] - a[3];
  O[3] = b[1] - rot(b[3], inverse);
}

// X[k] = E[k] + t[k], X[k + 4] = E[k] − t[k].
template <class T>
void join8(const Cx<T>* E, const Cx<T>* t, Cx<T>* X) {
  for (int k = 0; k < 4; ++k) {
    X[k] = E[k] + t[k];
    X[k + 4] = E[k] - t[k];
  }
}

// The 8-point transform of the any-size kernels (√½ as an ordinary product).
template <class T>
void bfly8(const Cx<T>* x, bool inverse, T root2, Cx<T>* X) {
  Cx<T> E[4], O[4];
  halves8(x, inverse, E, O);
  const Cx<T> t[4] = {O[0], scale(O[1] + rot(O[1], inverse), root2), rot(O[2], inverse),
                      scale(rot(O[3], inverse) - O[3], root2)};
  join8(E, t, X);
}

// The radix-2 stage over the two halves with the table entries from `off`.
template <class T>
void radix2Tail(std::vector<Cx<T>>& w, const std::vector<Cx<T>>& tw, std::int64_t off) {
  const std::size_t h = w.size() / 2;
  for (std::size_t p = 0; p < h; ++p) {
    const Cx<T> t = mul(w[h + p], tw[off + p]);
    const Cx<T> a = w[p];
    w[p] = a + t;
    w[h + p] = a - t;
  }
}

// Any-size radix-4 over the packed table; fused gives the same arithmetic, so it is not a
// parameter.
template <class T>
std::vector<Cx<T>> radix4Any(const std::vector<Cx<T>>& src, const std::vector<Cx<T>>& tw,
                             const std::vector<std::int32_t>& groups, std::int64_t limit,
                             bool inverse, T s) {
  const std::int64_t n = static_cast<std::int64_t>(src.size());
  std::vector<Cx<T>> w(src.size());
  for (std::int64_t g = 0; g < n / 4; ++g) {
    Cx<T> y[4];
    const std::int64_t b = groups[g];
    bfly4(src[b], src[b + n / 4], src[b + n / 2], src[b + 3 * n / 4], inverse, y);
    for (int k = 0; k < 4; ++k) w[4 * g + k] = scale(y[k], s);
  }
  std::int64_t off = 0;
  for (std::int64_t m = 4; 4 * m <= limit; m *= 4) {
    for (std::int64_t b = 0; b < n; b += 4 * m) {
      for (std::int64_t j = 0; j < m; ++j) {
        Cx<T> x[4], y[4];
        x[0] = w[b + j];
        for (int r = 1; r < 4; ++r) x[r] = mul(w[b + r * m + j], tw[off + (r - 1) * m + j]);
        bfly4(x[0], x[1], x[2], x[3], inverse, y);
        for (int k = 0; k < 4; ++k) w[b + k * m + j] = y[k];
      }
    }
    off += 3 * m;
  }
  if (limit < n) radix2Tail(w, tw, off);
  return w;
}

template <class T>
std::vector<Cx<T>> radix8Any(const std::vector<Cx<T>>& src, const std::vector<Cx<T>>& tw,
                             const std::vector<std::int32_t>& groups, std::int64_t limit,
                             bool inverse, T s, T root2) {
  const std::int64_t n = static_cast<std::int64_t>(src.size());
  std::vector<Cx<T>> w(src.size());
  for (std::int64_t g = 0; g < n / 8; ++g) {
    Cx<T> x[8], y[8];
    for (int r = 0; r < 8; ++r) x[r] = src[groups[g] + r * n / 8];
    bfly8(x, inverse, root2, y);
    for (int k = 0; k < 8; ++k) w[8 * g + k] = scale(y[k], s);
  }
  std::int64_t off = 0;
  for (std::int64_t m = 8; 8 * m <= limit; m *= 8) {
    for (std::int64_t b = 0; b < n; b += 8 * m) {
      for (std::int64_t j = 0; j < m; ++j) {
        Cx<T> x[8], y[8];
        x[0] = w[b + j];
        for (int r = 1; r < 8; ++r) x[r] = mul(w[b + r * m + j], tw[off + (r - 1) * m + j]);
        bfly8(x, inverse, root2, y);
        for (int k = 0; k < 8; ++k) w[b + k * m + j] = y[k];
      }
    }
    off += 7 * m;
  }
  if (2 * limit == n) {
    radix2Tail(w, tw, off);
  } else if (4 * limit == n) {
    const std::int64_t q = n / 4;
    for (std::int64_t p = 0; p < q; ++p) {
      Cx<T> y[4];
      bfly4(w[p], mul(w[q + p], tw[off + p]), mul(w[2 * q + p], tw[off + q + p]),
            mul(w[3 * q + p], tw[off + 2 * q + p]), inverse, y);
      for (int k = 0; k < 4; ++k) w[k * q + p] = y[k];
    }
  }
  return w;
}

// A copy of interleaved complex values (any type with members re and im) in the model's type.
template <class C>
std::vector<Cx<decltype(C::re)>> of(const std::vector<C>& v) {
  std::vector<Cx<decltype(C::re)>> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = {v[i].re, v[i].im};
  return out;
}

template <class T>
bool sameBits(const T* a, const T* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// A kernel equals its model bit for bit on each seed's input, and for each wrong rounding rule
// at least one input gives other bits (when `rounded`: the kernel has fused products), so the
// comparison could catch a swapped or contracted product. run(x, inverse, got) calls the kernel;
// want(x, inverse) is the model.
template <class C, class Run, class Want>
void expectEqualsModel(std::int64_t n, Run run, Want want, bool rounded,
                       std::initializer_list<std::uint64_t> seeds,
                       std::vector<C> (*input)(std::int64_t, std::uint64_t)) {
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse" : "forward");
    bool tellsOther = false, tellsNone = false;
    for (std::uint64_t seed : seeds) {
      const std::vector<C> x = input(n, seed);
      std::vector<C> got(x.size());
      ASSERT_TRUE(run(x, inverse, got));
      fusion = Fusion::Cross;
      const auto exact = want(of(x), inverse);
      EXPECT_TRUE(sameBits(&got[0].re, &exact[0].re, 2 * x.size())) << "seed " << seed;
      fusion = Fusion::Other;
      tellsOther |= !sameBits(&exact[0].re, &want(of(x), inverse)[0].re, 2 * x.size());
      fusion = Fusion::None;
      tellsNone |= !sameBits(&exact[0].re, &want(of(x), inverse)[0].re, 2 * x.size());
      fusion = Fusion::Cross;
    }
    if (rounded) {
      EXPECT_TRUE(tellsOther && tellsNone) << "inputs do not tell the roundings apart";
    }
  }
}

}  // namespace ostrel::fft::amd64::model
