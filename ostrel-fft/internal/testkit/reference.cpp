/*
 * Computes long-double transforms, the error measure used to compare results with them, and
 * repeatable input. Both transform paths take their roots from one cached table per length and
 * conjugate them for the inverse, so a table serves both directions. That cache, guarded by a
 * mutex, is the only state shared between calls.
 */
#include "ostrel-fft/internal/testkit/reference.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace ostrel::fft::testkit {

namespace {

using Table = std::vector<LComplex>;

// exp(-2 pi i k/N), k < N, in long double, built once per size.
std::shared_ptr<const Table> rootTable(std::int64_t n) {
  static std::mutex mu;
  static std::map<std::int64_t, std::shared_ptr<const Table>> cache;
  // Held while the table is built too, so a second caller of the same size waits instead of
  // building it again. The returned shared_ptr is used after the lock is gone.
  std::lock_guard<std::mutex> lock(mu);
  auto& slot = cache[n];
  if (!slot) {
    auto t = std::make_shared<Table>(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
      // Each angle is computed from k directly, not by multiplying up the previous root, so
      // rounding errors don't accumulate along the table.
      const long double a = -2.0L * std::numbers::pi_v<long double> * static_cast<long double>(k) /
                            static_cast<long double>(n);
      long double s = 0;
      long double c = 0;
      ::sincosl(a, &s, &c);
      (*t)[static_cast<std::size_t>(k)] = {c, s};
    }
    slot = std::move(t);
  }
  return slot;
}

// w^e for the root table of n, e reduced mod n; the inverse direction conjugates.
inline LComplex root(const Table& t, std::int64_t e, bool inverse) {
  // e must already lie in [0, n); it is used as an index without a check.
  const LComplex w = t[static_cast<std::size_t>(e)];
  return inverse ? LComplex{w.re, -w.im} : w;
}

inline void addProduct(LComplex& acc, LComplex a, LComplex w) {
  acc.re += a.re * w.re - a.im * w.im;
  acc.im += a.re * w.im + a.im * w.re;
}

// Trying p up to the square root is enough, as a composite m has a factor there. A prime returns
// itself: 97 is tried with 2 to 9, then returned.
std::int64_t smallestFactor(std::int64_t m) {
  for (std::int64_t p = 2; p * p <= m; ++p) {
    if (m % p == 0) {
      return p;
    }
  }
  return m;
}

// Transform of the m points in[0], in[stride], ... into out[0 .. m); t is the root table of n
// and step = n / m, so the m-point root w_m^e is t[e * step].
void fft(const LComplex* in, std::int64_t stride, std::int64_t m, LComplex* out, const Table& t,
         std::int64_t step, bool inverse) {
  if (m == 1) {
    out[0] = in[0];
    return;
  }
  const std::int64_t p = smallestFactor(m);
  const std::int64_t q = m / p;
  std::vector<LComplex> sub(static_cast<std::size_t>(m));
  // A prime m isn't split further: sub takes the raw inputs and the loops below become a direct
  // DFT of m points.
  if (q == 1) {
    for (std::int64_t j = 0; j < m; ++j) {
      sub[static_cast<std::size_t>(j)] = in[j * stride];
    }
  } else {
    for (std::int64_t r = 0; r < p; ++r) {
      // Part r takes every p-th input starting at r and fills its own slice of q results. The step
      // grows by p because n / q = (n / m) * p.
      fft(in + r * stride, stride * p, q, sub.data() + r * q, t, step * p, inverse);
    }
  }
  // out[k + q*s] = sum_r sub[r*q + k] * w_m^(r*(k + q*s)).
  for (std::int64_t s = 0; s < p; ++s) {
    for (std::int64_t k = 0; k < q; ++k) {
      LComplex acc{0, 0};
      const std::int64_t kk = k + q * s;
      for (std::int64_t r = 0; r < p; ++r) {
        // sub is indexed by k, not kk, since a q-point transform repeats after q. Reducing r * kk
        // mod m before scaling keeps the index below n: with n = 12, m = 6, step = 2, r = 1 and kk
        // = 5 it is 10.
        addProduct(acc, sub[static_cast<std::size_t>(r * q + k)], root(t, (r * kk % m) * step, inverse));
      }
      out[kk] = acc;
    }
  }
}

}  // namespace

std::vector<LComplex> ReferenceDFT(std::span<const LComplex> x, bool inverse) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<LComplex> out(x.size(), LComplex{0, 0});
  if (n == 0) {
    return out;
  }
  const auto t = rootTable(n);
  for (std::int64_t k = 0; k < n; ++k) {
    LComplex acc{0, 0};
    for (std::int64_t j = 0; j < n; ++j) {
      // Reducing the exponent keeps it inside the table and exact: for n = 8, j = 3 and k = 5 use
      // entry 15 % 8 = 7.
      addProduct(acc, x[static_cast<std::size_t>(j)], root(*t, (j * k) % n, inverse));
    }
    out[static_cast<std::size_t>(k)] = acc;
  }
  return out;
}

std::vector<LComplex> ReferenceFFT(std::span<const LComplex> x, bool inverse) {
  const auto n = static_cast<std::int64_t>(x.size());
  std::vector<LComplex> out(x.size(), LComplex{0, 0});
  if (n == 0) {
    return out;
  }
  const auto t = rootTable(n);
  fft(x.data(), 1, n, out.data(), *t, 1, inverse);
  return out;
}

std::vector<LComplex> Reference(std::span<const LComplex> x, bool inverse) {
  return static_cast<std::int64_t>(x.size()) <= kDirectLimit ? ReferenceDFT(x, inverse)
                                                             : ReferenceFFT(x, inverse);
}

// got must hold at least as many elements as want, whose length drives the loop. A NaN in got
// carries through to the result, which then fails a check of the form err <= bound.
double RelativeL2Error(std::span<const LComplex> got, std::span<const LComplex> want) {
  long double num = 0;
  long double den = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const long double dr = got[i].re - want[i].re;
    const long double di = got[i].im - want[i].im;
    num += dr * dr + di * di;
    den += want[i].re * want[i].re + want[i].im * want[i].im;
  }
  // Avoids dividing by zero; two empty spans also end here and give 0.
  if (den == 0) {
    return static_cast<double>(std::sqrt(num));
  }
  return static_cast<double>(std::sqrt(num / den));
}

template <class C>
std::vector<C> RandomInput(std::int64_t n, std::uint64_t seed) {
  // SplitMix64: fixed across platforms and standard libraries, unlike <random>'s distributions.
  std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&s]() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly; scaling gives [0, 2) and the subtraction [-1, 1).
    return static_cast<double>(z >> 11) * 0x1p-52 - 1.0;
  };
  std::vector<C> out(static_cast<std::size_t>(n < 0 ? 0 : n));
  using R = decltype(C::re);
  for (auto& c : out) {
    // Separate statements fix the draw order, real part first; swapping them would change the
    // values for every seed.
    c.re = static_cast<R>(next());
    c.im = static_cast<R>(next());
  }
  return out;
}

// The template body is visible only here, so other files can link against just these two element
// types.
template std::vector<fftypes::Complex64> RandomInput<fftypes::Complex64>(std::int64_t, std::uint64_t);
template std::vector<fftypes::Complex128> RandomInput<fftypes::Complex128>(std::int64_t, std::uint64_t);

}  // namespace ostrel::fft::testkit
