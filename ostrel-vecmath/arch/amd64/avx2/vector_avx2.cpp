// Built with -mavx2. Self-contained on purpose: no standard-library code and no inline function
// shared with other translation units, so the linker can never pick an AVX2-built copy of a
// function that baseline code calls. Helpers are internal; only the detail routines are external.
// The compiler clears the upper vector halves (vzeroupper) on every return.

#include "ostrel-vecmath/arch/amd64/avx2/vector_avx2.hpp"

#include <immintrin.h>

namespace ostrel::vecmath::avx2::detail {

namespace {

using std::size_t;

constexpr size_t W = 4;   // doubles per vector
constexpr size_t WF = 8;  // floats per vector

// Clearing the sign bit gives the absolute value without a branch; -0.0 becomes +0.0 and a NaN
// stays a NaN.
__m256d absMask() { return _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)); }
double absd(double x) {
  return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), _mm256_castpd256_pd128(absMask())));
}
// Uses the intrinsic instead of a library call, which this unit has to avoid; the unused upper
// lane holds 0.
double sqrtd(double x) { return _mm_cvtsd_f64(_mm_sqrt_pd(_mm_set_sd(x))); }

// Each operation comes in a vector and a scalar form doing the same IEEE operations.
struct Add {
  __m256d operator()(__m256d x, __m256d y) const { return _mm256_add_pd(x, y); }
  double operator()(double x, double y) const { return x + y; }
};
struct Mul {
  __m256d operator()(__m256d x, __m256d y) const { return _mm256_mul_pd(x, y); }
  double operator()(double x, double y) const { return x * y; }
};
struct Scale {
  double s;
  __m256d operator()(__m256d x) const { return _mm256_mul_pd(x, _mm256_set1_pd(s)); }
  double operator()(double x) const { return x * s; }
};
struct AddThenScale {
  double s;
  __m256d operator()(__m256d x, __m256d y) const {
    return _mm256_mul_pd(_mm256_add_pd(x, y), _mm256_set1_pd(s));
  }
  double operator()(double x, double y) const { return (x + y) * s; }
};
struct AddScaled {
  double s;
  __m256d operator()(__m256d d, __m256d x) const {
    // Product and sum are rounded separately, as in the scalar form. A fused instruction would
    // round once, and the last bits would then depend on whether an element fell in a vector step
    // or in the tail.
    return _mm256_add_pd(d, _mm256_mul_pd(x, _mm256_set1_pd(s)));
  }
  double operator()(double d, double x) const { return d + x * s; }
};
struct MulAdd {
  __m256d operator()(__m256d x, __m256d y, __m256d z) const {
    return _mm256_add_pd(_mm256_mul_pd(x, y), z);
  }
  double operator()(double x, double y, double z) const { return x * y + z; }
};
struct PowerOp {
  __m256d operator()(__m256d r, __m256d i) const {
    return _mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(i, i));
  }
  double operator()(double r, double i) const { return r * r + i * i; }
};
struct MagnitudeOp {
  __m256d operator()(__m256d r, __m256d i) const { return _mm256_sqrt_pd(PowerOp{}(r, i)); }
  double operator()(double r, double i) const { return sqrtd(r * r + i * i); }
};

// Whole vectors first, then the leftovers singly: n = 10 takes vector steps at 0 and 4 and scalar
// steps at 8 and 9. Loads and stores are the unaligned forms, so the pointers need no 32-byte
// alignment.
template <class Op>
void each1(double* dst, const double* a, size_t n, Op op) {
  size_t i = 0;
  for (; i + W <= n; i += W) _mm256_storeu_pd(dst + i, op(_mm256_loadu_pd(a + i)));
  for (; i < n; ++i) dst[i] = op(a[i]);
}

// Each step loads its operands before it stores, so dst may be the same array as a or b;
// addScaledBlock relies on this. A dst that starts one element after a would make later steps read
// results instead of inputs.
template <class Op>
void each2(double* dst, const double* a, const double* b, size_t n, Op op) {
  size_t i = 0;
  for (; i + W <= n; i += W) {
    _mm256_storeu_pd(dst + i, op(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
  }
  for (; i < n; ++i) dst[i] = op(a[i], b[i]);
}

template <class Op>
void each3(double* dst, const double* a, const double* b, const double* c, size_t n, Op op) {
  size_t i = 0;
  for (; i + W <= n; i += W) {
    _mm256_storeu_pd(dst + i,
                     op(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i), _mm256_loadu_pd(c + i)));
  }
  for (; i < n; ++i) dst[i] = op(a[i], b[i], c[i]);
}

// Sum of the terms a[i] (or a[i] * b[i] for a dot product): four partial sums over the vector
// steps, then ((p0 + p1) + p2) + p3, then the remaining terms; with n < W plain index order.
template <bool Dot>
double sumTerms(const double* a, const double* b, size_t n) {
  size_t i = 0;
  double s = 0;
  if (n >= W) {
    __m256d p = _mm256_setzero_pd();
    for (; i + W <= n; i += W) {
      __m256d t = _mm256_loadu_pd(a + i);
      // Dot is a compile-time constant; when it is false b is not read, so sum can pass null.
      if (Dot) t = _mm256_mul_pd(t, _mm256_loadu_pd(b + i));
      p = _mm256_add_pd(p, t);
    }
    // For the terms 1 to 6 the lanes hold 1, 2, 3 and 4, which fold to 10, and the tail adds 5 and
    // 6 for 21.
    double lanes[W];
    _mm256_storeu_pd(lanes, p);
    s = ((lanes[0] + lanes[1]) + lanes[2]) + lanes[3];
  }
  for (; i < n; ++i) s = s + (Dot ? a[i] * b[i] : a[i]);
  return s;
}

// Draws one value from a ring of 64 words and moves pos on by four. pos must be 0 to 63 on entry,
// because field[pos] is read without a mask; the neighbours are masked and wrap. At pos = 60 it
// reads words 60 and 62, adds them into 59 and 61, and leaves pos at 0.
std::int32_t nextDither(std::uint32_t* field, int& pos) {
  const std::uint32_t a = field[pos];
  field[(pos - 1) & 63] += a;
  const std::uint32_t b = field[(pos + 2) & 63];
  field[(pos + 1) & 63] += b;
  pos = (pos + 4) & 63;
  // Halving both before adding keeps the sum inside 32 bits: the extremes are -2^31 and 2^31 - 2.
  return (static_cast<std::int32_t>(a) >> 1) + (static_cast<std::int32_t>(b) >> 1);
}

// W dither values per step: the field updates run one after another, the conversion and
// scaling of the W sums together.
template <bool Accumulate>
int dither(double* dst, size_t n, double scale, std::uint32_t* field, int pos) {
  const __m256d sv = _mm256_set1_pd(scale);
  size_t i = 0;
  for (; i + W <= n; i += W) {
    // Separate statements fix the order of the draws; as arguments of _mm_setr_epi32 the calls
    // could run in any order, and values could land in the wrong lanes.
    const std::int32_t v0 = nextDither(field, pos);
    const std::int32_t v1 = nextDither(field, pos);
    const std::int32_t v2 = nextDither(field, pos);
    const std::int32_t v3 = nextDither(field, pos);
    __m256d d = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(v0, v1, v2, v3)), sv);
    if (Accumulate) d = _mm256_add_pd(_mm256_loadu_pd(dst + i), d);
    _mm256_storeu_pd(dst + i, d);
  }
  for (; i < n; ++i) {
    const double d = static_cast<double>(nextDither(field, pos)) * scale;
    dst[i] = Accumulate ? dst[i] + d : d;
  }
  // Passing this back in continues the sequence: n values advance pos by 4n modulo 64, so 20
  // values from 0 end at 16.
  return pos;
}

template <bool Accumulate>
void rotateDecay(float* dst, float* re, float* im, const float* cw, const float* sw,
                 const float* dk, const float* g, size_t n) {
  size_t i = 0;
  for (; i + WF <= n; i += WF) {
    // Both outputs need the old re and im, so both are loaded before either is stored. With c = 0,
    // s = 1 and k = 0.5 the point (1, 0) becomes (0, 0.5).
    const __m256 x = _mm256_loadu_ps(re + i);
    const __m256 y = _mm256_loadu_ps(im + i);
    const __m256 c = _mm256_loadu_ps(cw + i);
    const __m256 s = _mm256_loadu_ps(sw + i);
    const __m256 k = _mm256_loadu_ps(dk + i);
    const __m256 r = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(c, x), _mm256_mul_ps(s, y)), k);
    const __m256 j = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(s, x), _mm256_mul_ps(c, y)), k);
    _mm256_storeu_ps(re + i, r);
    _mm256_storeu_ps(im + i, j);
    if (Accumulate) {
      // The gain applies to the rotated and decayed real part, not to the value that was loaded.
      const __m256 t = _mm256_mul_ps(_mm256_loadu_ps(g + i), r);
      _mm256_storeu_ps(dst + i, _mm256_add_ps(_mm256_loadu_ps(dst + i), t));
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

void addBlock(double* dst, const double* a, const double* b, size_t n) {
  each2(dst, a, b, n, Add{});
}

void mulBlock(double* dst, const double* a, const double* b, size_t n) {
  each2(dst, a, b, n, Mul{});
}

void scaleBlock(double* dst, const double* src, size_t n, double scale) {
  each1(dst, src, n, Scale{scale});
}

void addMulBlock(double* dst, const double* a, const double* b, size_t n, double scale) {
  each2(dst, a, b, n, AddThenScale{scale});
}

void mulAddBlock(double* dst, const double* a, const double* b, const double* c, size_t n) {
  each3(dst, a, b, c, n, MulAdd{});
}

void addScaledBlock(double* dst, const double* src, size_t n, double scale) {
  each2(dst, dst, src, n, AddScaled{scale});
}

// Needs n >= 1, since the short path starts from x[0] without a test.
double maxAbs(const double* x, size_t n) {
  size_t i = 0;
  double m;
  if (n >= W) {
    const __m256d mask = absMask();
    __m256d lm = _mm256_and_pd(_mm256_loadu_pd(x), mask);
    for (i = W; i + W <= n; i += W) {
      // _mm256_max_pd returns its second operand when either is NaN, so the running maximum must
      // come first: max(2, NaN) gives NaN, and max(NaN, 3) gives 3.
      lm = _mm256_max_pd(lm, _mm256_and_pd(_mm256_loadu_pd(x + i), mask));
    }
    double lanes[W];
    _mm256_storeu_pd(lanes, lm);
    m = lanes[0];
    // Folds in lane order with the same rule as the vector maximum: a NaN in lane 3 survives,
    // while one in lane 0 is replaced by lane 1.
    for (size_t j = 1; j < W; ++j) m = m > lanes[j] ? m : lanes[j];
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

double sum(const double* x, size_t n) { return sumTerms<false>(x, nullptr, n); }

double dotProduct(const double* a, const double* b, size_t n) {
  return sumTerms<true>(a, b, n);
}

void magnitude(double* dst, const double* re, const double* im, size_t n) {
  each2(dst, re, im, n, MagnitudeOp{});
}

void power(double* dst, const double* re, const double* im, size_t n) {
  each2(dst, re, im, n, PowerOp{});
}

int generateTPDF(double* dst, size_t n, double scale, std::uint32_t* field, int pos) {
  return dither<false>(dst, n, scale, field, pos);
}

int addDitherTPDF(double* dst, size_t n, double scale, std::uint32_t* field, int pos) {
  return dither<true>(dst, n, scale, field, pos);
}

void rotateDecayComplex(float* re, float* im, const float* cosW, const float* sinW,
                        const float* decay, size_t n) {
  // The null dst and gain are not touched, because Accumulate is false.
  rotateDecay<false>(nullptr, re, im, cosW, sinW, decay, nullptr, n);
}

void rotateDecayAccumulate(float* dst, float* re, float* im, const float* cosW,
                           const float* sinW, const float* decay, const float* gain, size_t n) {
  rotateDecay<true>(dst, re, im, cosW, sinW, decay, gain, n);
}

}  // namespace ostrel::vecmath::avx2::detail
