#pragma once
// The vector routines of every vector-math kernel, written once over a vector type and included
// by the unit of each instruction-set level. Everything here has internal linkage and calls
// only compiler builtins and the vector type, so a unit built for a wider instruction set
// shares no code with the baseline.
//
// A vector type V provides: lanes doubles in D and lanesF floats in F; load and store
// (unaligned), set1, zero, add, sub, mul and sqrt on D and add, sub, mul on F; abs (clearing the
// sign bit); max(m, e), the rule by which a lane keeps its running maximum; fromInt32, lanes
// int32 values converted exactly. Each is one IEEE operation per lane.
//
// A routine runs floor(n / lanes) vector steps, then the remaining elements one at a time with
// the same operations on one lane (scalarLane). Sum and DotProduct keep one partial sum per lane
// from +0 and add the lanes in lane order; MaxAbs keeps one maximum per lane, starting from the
// first lanes elements, and combines the lanes and the rest by m = (m > e) ? m : e.

#include <cstddef>
#include <cstdint>

#include "ostrel-vecmath/internal/registry/vector_routines.hpp"

namespace ostrel::vecmath::registry {
namespace {

// One lane of plain IEEE operations: every form's remaining elements, and the portable form's
// vector type.
struct scalarLane {
  static constexpr std::size_t lanes = 1;
  static constexpr std::size_t lanesF = 1;
  using D = double;
  using F = float;

  static D load(const double* p) { return *p; }
  static void store(double* p, D v) { *p = v; }
  static F load(const float* p) { return *p; }
  static void store(float* p, F v) { *p = v; }
  static D set1(double x) { return x; }
  static D zero() { return 0.0; }
  static D add(D a, D b) { return a + b; }
  static D sub(D a, D b) { return a - b; }
  static D mul(D a, D b) { return a * b; }
  static F add(F a, F b) { return a + b; }
  static F sub(F a, F b) { return a - b; }
  static F mul(F a, F b) { return a * b; }
  static D sqrt(D x) { return __builtin_sqrt(x); }
  static D abs(D x) { return __builtin_fabs(x); }
  static D max(D m, D e) { return m > e ? m : e; }
  static D fromInt32(const std::int32_t* v) { return static_cast<double>(*v); }
};

// The element-wise operations, each for one vector type M (V or scalarLane).
struct addOp {
  template <class M, class T>
  T run(T x, T y) const { return M::add(x, y); }
};
struct mulOp {
  template <class M, class T>
  T run(T x, T y) const { return M::mul(x, y); }
};
struct scaleOp {
  double s;
  template <class M, class T>
  T run(T x) const { return M::mul(x, M::set1(s)); }
};
struct addThenScaleOp {
  double s;
  template <class M, class T>
  T run(T x, T y) const { return M::mul(M::add(x, y), M::set1(s)); }
};
struct addScaledOp {
  double s;
  template <class M, class T>
  T run(T d, T x) const { return M::add(d, M::mul(x, M::set1(s))); }
};
struct mulAddOp {
  template <class M, class T>
  T run(T x, T y, T z) const { return M::add(M::mul(x, y), z); }
};
struct powerOp {
  template <class M, class T>
  T run(T r, T i) const { return M::add(M::mul(r, r), M::mul(i, i)); }
};
struct magnitudeOp {
  template <class M, class T>
  T run(T r, T i) const { return M::sqrt(powerOp{}.run<M>(r, i)); }
};

// One dither value from the field at pos; advances pos by 4.
std::int32_t nextDither(std::uint32_t* field, int& pos) {
  const std::uint32_t a = field[pos];
  field[(pos - 1) & 63] += a;
  const std::uint32_t b = field[(pos + 2) & 63];
  field[(pos + 1) & 63] += b;
  pos = (pos + 4) & 63;
  return (static_cast<std::int32_t>(a) >> 1) + (static_cast<std::int32_t>(b) >> 1);
}

template <class V>
struct vectorBody {
  static constexpr std::size_t W = V::lanes;
  static constexpr std::size_t WF = V::lanesF;
  using D = typename V::D;

  template <class M, class Op, class... Src>
  static void elementStep(double* dst, std::size_t i, Op op, const Src*... src) {
    M::store(dst + i, op.template run<M>(M::load(src + i)...));
  }

  template <class Op, class... Src>
  static void each(double* dst, std::size_t n, Op op, const Src*... src) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) elementStep<V>(dst, i, op, src...);
    for (; i < n; ++i) elementStep<scalarLane>(dst, i, op, src...);
  }

  // Sum of the terms a[i] (or a[i] * b[i] for a dot product).
  template <bool Dot>
  static double sumTerms(const double* a, const double* b, std::size_t n) {
    std::size_t i = 0;
    double s = 0;
    if (n >= W) {
      D p = V::zero();
      for (; i + W <= n; i += W) {
        D t = V::load(a + i);
        if constexpr (Dot) t = V::mul(t, V::load(b + i));
        p = V::add(p, t);
      }
      double lanes[W];
      V::store(lanes, p);
      s = lanes[0];
      for (std::size_t j = 1; j < W; ++j) s = s + lanes[j];
    }
    for (; i < n; ++i) {
      if constexpr (Dot) {
        s = s + a[i] * b[i];
      } else {
        s = s + a[i];
      }
    }
    return s;
  }

  static double maxAbs(const double* x, std::size_t n) {
    std::size_t i = 0;
    double m;
    if (n >= W) {
      D lm = V::abs(V::load(x));
      for (i = W; i + W <= n; i += W) lm = V::max(lm, V::abs(V::load(x + i)));
      double lanes[W];
      V::store(lanes, lm);
      m = lanes[0];
      for (std::size_t j = 1; j < W; ++j) m = scalarLane::max(m, lanes[j]);
    } else {
      m = scalarLane::abs(x[0]);
      i = 1;
    }
    for (; i < n; ++i) m = scalarLane::max(m, scalarLane::abs(x[i]));
    return m;
  }

  // M::lanes dither values: the field updates one after another, then the conversion and the
  // scaling of the sums together.
  template <class M, bool Accumulate>
  static void ditherStep(double* dst, std::size_t i, double scale, std::uint32_t* field,
                         int& pos) {
    std::int32_t v[M::lanes];
    for (std::size_t k = 0; k < M::lanes; ++k) v[k] = nextDither(field, pos);
    auto d = M::mul(M::fromInt32(v), M::set1(scale));
    if constexpr (Accumulate) d = M::add(M::load(dst + i), d);
    M::store(dst + i, d);
  }

  template <bool Accumulate>
  static int dither(double* dst, std::size_t n, double scale, std::uint32_t* field, int pos) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) ditherStep<V, Accumulate>(dst, i, scale, field, pos);
    for (; i < n; ++i) ditherStep<scalarLane, Accumulate>(dst, i, scale, field, pos);
    return pos;
  }

  template <class M, bool Accumulate>
  static void rotateStep(float* dst, float* re, float* im, const float* cw, const float* sw,
                         const float* dk, const float* g, std::size_t i) {
    const auto x = M::load(re + i);
    const auto y = M::load(im + i);
    const auto c = M::load(cw + i);
    const auto s = M::load(sw + i);
    const auto k = M::load(dk + i);
    const auto r = M::mul(M::sub(M::mul(c, x), M::mul(s, y)), k);
    M::store(re + i, r);
    M::store(im + i, M::mul(M::add(M::mul(s, x), M::mul(c, y)), k));
    if constexpr (Accumulate) {
      M::store(dst + i, M::add(M::load(dst + i), M::mul(M::load(g + i), r)));
    }
  }

  template <bool Accumulate>
  static void rotateDecay(float* dst, float* re, float* im, const float* cw, const float* sw,
                          const float* dk, const float* g, std::size_t n) {
    std::size_t i = 0;
    for (; i + WF <= n; i += WF) rotateStep<V, Accumulate>(dst, re, im, cw, sw, dk, g, i);
    for (; i < n; ++i) rotateStep<scalarLane, Accumulate>(dst, re, im, cw, sw, dk, g, i);
  }

  // The table of this level's routines.
  static constexpr VectorRoutines routines() {
    return {
        .addBlock = [](double* dst, const double* a, const double* b,
                       std::size_t n) { each(dst, n, addOp{}, a, b); },
        .mulBlock = [](double* dst, const double* a, const double* b,
                       std::size_t n) { each(dst, n, mulOp{}, a, b); },
        .scaleBlock = [](double* dst, const double* src, std::size_t n,
                         double scale) { each(dst, n, scaleOp{scale}, src); },
        .addMulBlock = [](double* dst, const double* a, const double* b, std::size_t n,
                          double scale) { each(dst, n, addThenScaleOp{scale}, a, b); },
        .mulAddBlock = [](double* dst, const double* a, const double* b, const double* c,
                          std::size_t n) { each(dst, n, mulAddOp{}, a, b, c); },
        .addScaledBlock = [](double* dst, const double* src, std::size_t n,
                             double scale) { each(dst, n, addScaledOp{scale}, dst, src); },
        .maxAbs = maxAbs,
        .sum = [](const double* x, std::size_t n) { return sumTerms<false>(x, nullptr, n); },
        .dotProduct = [](const double* a, const double* b,
                         std::size_t n) { return sumTerms<true>(a, b, n); },
        .magnitude = [](double* dst, const double* re, const double* im,
                        std::size_t n) { each(dst, n, magnitudeOp{}, re, im); },
        .power = [](double* dst, const double* re, const double* im,
                    std::size_t n) { each(dst, n, powerOp{}, re, im); },
        .generateTPDF = dither<false>,
        .addDitherTPDF = dither<true>,
        .rotateDecayComplex =
            [](float* re, float* im, const float* cw, const float* sw, const float* dk,
               std::size_t n) { rotateDecay<false>(nullptr, re, im, cw, sw, dk, nullptr, n); },
        .rotateDecayAccumulate =
            [](float* dst, float* re, float* im, const float* cw, const float* sw,
               const float* dk, const float* g,
               std::size_t n) { rotateDecay<true>(dst, re, im, cw, sw, dk, g, n); },
    };
  }
};

}  // namespace
}  // namespace ostrel::vecmath::registry
