#include "ostrel-vecmath/arch/amd64/sse2/kernels.hpp"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "ostrel-vecmath/internal/registry/kernel_checks.hpp"

namespace ostrel::vecmath::sse2 {

namespace {

using registry::PanicLengthMismatch;
using std::size_t;

constexpr size_t W = 2;   // doubles per vector
constexpr size_t WF = 4;  // floats per vector

__m128d absMask() { return _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)); }
double absd(double x) { return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), absMask())); }
double sqrtd(double x) { return _mm_cvtsd_f64(_mm_sqrt_pd(_mm_set_sd(x))); }

// Each operation comes in a vector and a scalar form doing the same IEEE operations.
struct Add {
  __m128d operator()(__m128d x, __m128d y) const { return _mm_add_pd(x, y); }
  double operator()(double x, double y) const { return x + y; }
};
struct Mul {
  __m128d operator()(__m128d x, __m128d y) const { return _mm_mul_pd(x, y); }
  double operator()(double x, double y) const { return x * y; }
};
struct Scale {
  double s;
  __m128d operator()(__m128d x) const { return _mm_mul_pd(x, _mm_set1_pd(s)); }
  double operator()(double x) const { return x * s; }
};
struct AddThenScale {
  double s;
  __m128d operator()(__m128d x, __m128d y) const {
    return _mm_mul_pd(_mm_add_pd(x, y), _mm_set1_pd(s));
  }
  double operator()(double x, double y) const { return (x + y) * s; }
};
struct MulAdd {
  __m128d operator()(__m128d x, __m128d y, __m128d z) const {
    return _mm_add_pd(_mm_mul_pd(x, y), z);
  }
  double operator()(double x, double y, double z) const { return x * y + z; }
};
struct PowerOp {
  __m128d operator()(__m128d r, __m128d i) const {
    return _mm_add_pd(_mm_mul_pd(r, r), _mm_mul_pd(i, i));
  }
  double operator()(double r, double i) const { return r * r + i * i; }
};
struct MagnitudeOp {
  __m128d operator()(__m128d r, __m128d i) const { return _mm_sqrt_pd(PowerOp{}(r, i)); }
  double operator()(double r, double i) const { return sqrtd(r * r + i * i); }
};

template <class Op>
void each1(double* dst, const double* a, size_t n, Op op) {
  size_t i = 0;
  for (; i + W <= n; i += W) _mm_storeu_pd(dst + i, op(_mm_loadu_pd(a + i)));
  for (; i < n; ++i) dst[i] = op(a[i]);
}

template <class Op>
void each2(double* dst, const double* a, const double* b, size_t n, Op op) {
  size_t i = 0;
  for (; i + W <= n; i += W) {
    _mm_storeu_pd(dst + i, op(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
  }
  for (; i < n; ++i) dst[i] = op(a[i], b[i]);
}

template <class Op>
void each3(double* dst, const double* a, const double* b, const double* c, size_t n, Op op) {
  size_t i = 0;
  for (; i + W <= n; i += W) {
    _mm_storeu_pd(dst + i, op(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i), _mm_loadu_pd(c + i)));
  }
  for (; i < n; ++i) dst[i] = op(a[i], b[i], c[i]);
}

// Sum of the terms a[i] (or a[i] * b[i] for a dot product): two partial sums over the vector
// steps, then p0 + p1, then the remaining term; with n < W plain index order.
template <bool Dot>
double sumTerms(const double* a, const double* b, size_t n) {
  size_t i = 0;
  double s = 0;
  if (n >= W) {
    __m128d p = _mm_setzero_pd();
    for (; i + W <= n; i += W) {
      __m128d t = _mm_loadu_pd(a + i);
      if (Dot) t = _mm_mul_pd(t, _mm_loadu_pd(b + i));
      p = _mm_add_pd(p, t);
    }
    double lanes[W];
    _mm_storeu_pd(lanes, p);
    s = lanes[0] + lanes[1];
  }
  for (; i < n; ++i) s = s + (Dot ? a[i] * b[i] : a[i]);
  return s;
}

double maxAbs(const double* x, size_t n) {
  size_t i = 0;
  double m;
  if (n >= W) {
    const __m128d mask = absMask();
    __m128d lm = _mm_and_pd(_mm_loadu_pd(x), mask);
    for (i = W; i + W <= n; i += W) lm = _mm_max_pd(lm, _mm_and_pd(_mm_loadu_pd(x + i), mask));
    double lanes[W];
    _mm_storeu_pd(lanes, lm);
    m = lanes[0];
    m = m > lanes[1] ? m : lanes[1];
  } else {
    m = absd(x[0]);
    i = 1;
  }
  for (; i < n; ++i) {
    const double e = absd(x[i]);
    m = m > e ? m : e;
  }
  return m;
}

std::int32_t nextDither(std::uint32_t* field, int& pos) {
  const std::uint32_t a = field[pos];
  field[(pos - 1) & 63] += a;
  const std::uint32_t b = field[(pos + 2) & 63];
  field[(pos + 1) & 63] += b;
  pos = (pos + 4) & 63;
  return (static_cast<std::int32_t>(a) >> 1) + (static_cast<std::int32_t>(b) >> 1);
}

// W dither values per step: the field updates run one after another, the conversion and
// scaling of the W sums together.
template <bool Accumulate>
int dither(double* dst, size_t n, double scale, std::uint32_t* field, int pos) {
  const __m128d sv = _mm_set1_pd(scale);
  size_t i = 0;
  for (; i + W <= n; i += W) {
    const std::int32_t v0 = nextDither(field, pos);
    const std::int32_t v1 = nextDither(field, pos);
    __m128d d = _mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(v0, v1, 0, 0)), sv);
    if (Accumulate) d = _mm_add_pd(_mm_loadu_pd(dst + i), d);
    _mm_storeu_pd(dst + i, d);
  }
  for (; i < n; ++i) {
    const double d = static_cast<double>(nextDither(field, pos)) * scale;
    dst[i] = Accumulate ? dst[i] + d : d;
  }
  return pos;
}

template <bool Accumulate>
void rotateDecay(float* dst, float* re, float* im, const float* cw, const float* sw,
                 const float* dk, const float* g, size_t n) {
  size_t i = 0;
  for (; i + WF <= n; i += WF) {
    const __m128 x = _mm_loadu_ps(re + i);
    const __m128 y = _mm_loadu_ps(im + i);
    const __m128 c = _mm_loadu_ps(cw + i);
    const __m128 s = _mm_loadu_ps(sw + i);
    const __m128 k = _mm_loadu_ps(dk + i);
    const __m128 r = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(c, x), _mm_mul_ps(s, y)), k);
    const __m128 j = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(s, x), _mm_mul_ps(c, y)), k);
    _mm_storeu_ps(re + i, r);
    _mm_storeu_ps(im + i, j);
    if (Accumulate) {
      _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(g + i), r)));
    }
  }
  for (; i < n; ++i) {
    const float x = re[i];
    const float y = im[i];
    const float r = (cw[i] * x - sw[i] * y) * dk[i];
    re[i] = r;
    im[i] = (sw[i] * x + cw[i] * y) * dk[i];
    if (Accumulate) dst[i] = dst[i] + g[i] * r;
  }
}

}  // namespace

void AddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), a.data(), b.data(), dst.size(), Add{});
}

void AddBlockInPlace(std::span<double> dst, std::span<const double> src) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), dst.data(), src.data(), dst.size(), Add{});
}

void MulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), a.data(), b.data(), dst.size(), Mul{});
}

void MulBlockInPlace(std::span<double> dst, std::span<const double> src) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), dst.data(), src.data(), dst.size(), Mul{});
}

void ScaleBlock(std::span<double> dst, std::span<const double> src, double scale) {
  if (src.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each1(dst.data(), src.data(), dst.size(), Scale{scale});
}

void ScaleBlockInPlace(std::span<double> dst, double scale) {
  if (dst.empty()) return;
  each1(dst.data(), dst.data(), dst.size(), Scale{scale});
}

void AddMulBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 double scale) {
  if (a.size() != dst.size() || b.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), a.data(), b.data(), dst.size(), AddThenScale{scale});
}

void MulAddBlock(std::span<double> dst, std::span<const double> a, std::span<const double> b,
                 std::span<const double> c) {
  if (a.size() != dst.size() || b.size() != dst.size() || c.size() != dst.size()) {
    PanicLengthMismatch();
  }
  if (dst.empty()) return;
  each3(dst.data(), a.data(), b.data(), c.data(), dst.size(), MulAdd{});
}

double MaxAbs(std::span<const double> x) {
  if (x.empty()) return 0;
  return maxAbs(x.data(), x.size());
}

double Sum(std::span<const double> x) {
  if (x.empty()) return 0;
  return sumTerms<false>(x.data(), nullptr, x.size());
}

double DotProduct(std::span<const double> a, std::span<const double> b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n == 0) return 0;
  return sumTerms<true>(a.data(), b.data(), n);
}

void Magnitude(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), re.data(), im.data(), dst.size(), MagnitudeOp{});
}

void Power(std::span<double> dst, std::span<const double> re, std::span<const double> im) {
  if (re.size() != dst.size() || im.size() != dst.size()) PanicLengthMismatch();
  if (dst.empty()) return;
  each2(dst.data(), re.data(), im.data(), dst.size(), PowerOp{});
}

int GenerateTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
  if (dst.empty()) return pos;
  registry::CheckDitherPos(pos);
  return dither<false>(dst.data(), dst.size(), scale, field.data(), pos);
}

int AddDitherTPDF(std::span<double> dst, double scale, DitherField& field, int pos) {
  if (dst.empty()) return pos;
  registry::CheckDitherPos(pos);
  return dither<true>(dst.data(), dst.size(), scale, field.data(), pos);
}

void RotateDecayComplexF32(std::span<float> re, std::span<float> im, std::span<const float> cosW,
                           std::span<const float> sinW, std::span<const float> decay) {
  const size_t n = re.size();
  if (im.size() != n || cosW.size() != n || sinW.size() != n || decay.size() != n) {
    PanicLengthMismatch();
  }
  if (n == 0) return;
  rotateDecay<false>(nullptr, re.data(), im.data(), cosW.data(), sinW.data(), decay.data(),
                     nullptr, n);
}

void RotateDecayAccumulateF32(std::span<float> dst, std::span<float> re, std::span<float> im,
                              std::span<const float> cosW, std::span<const float> sinW,
                              std::span<const float> decay, std::span<const float> gain) {
  const size_t n = dst.size();
  if (re.size() != n || im.size() != n || cosW.size() != n || sinW.size() != n ||
      decay.size() != n || gain.size() != n) {
    PanicLengthMismatch();
  }
  if (n == 0) return;
  rotateDecay<true>(dst.data(), re.data(), im.data(), cosW.data(), sinW.data(), decay.data(),
                    gain.data(), n);
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    registry::OpEntry e{.Name = "sse2", .SIMDLevel = registry::SIMDSSE2, .Priority = 10};
    e.AddBlock = AddBlock;
    e.AddBlockInPlace = AddBlockInPlace;
    e.MulBlock = MulBlock;
    e.MulBlockInPlace = MulBlockInPlace;
    e.ScaleBlock = ScaleBlock;
    e.ScaleBlockInPlace = ScaleBlockInPlace;
    e.AddMulBlock = AddMulBlock;
    e.MulAddBlock = MulAddBlock;
    e.MaxAbs = MaxAbs;
    e.Sum = Sum;
    e.DotProduct = DotProduct;
    e.Magnitude = Magnitude;
    e.Power = Power;
    e.GenerateTPDF = GenerateTPDF;
    e.AddDitherTPDF = AddDitherTPDF;
    e.RotateDecayComplexF32 = RotateDecayComplexF32;
    e.RotateDecayAccumulateF32 = RotateDecayAccumulateF32;
    registry::Global()->Register(e);
  });
}

}  // namespace ostrel::vecmath::sse2
