/*
 * Runs log2(n) radix-2 passes that each read one buffer and write another, which gives ordered
 * output with no bit-reversal step. A pass sends sums to the lower half of its output and twiddled
 * differences to the upper half; the next pass works on groups half as long.
 */
#include "ostrel-fft/internal/kernels/stockham.hpp"

#include <bit>
#include <type_traits>

#include "ostrel-fft/internal/kernels/complex.hpp"

namespace ostrel::fft::kernels {

namespace {

// (a - b)·w: single precision widens the parts and rounds the result once per part.
template <class C>
C stageProduct(C d, C w) {
  if constexpr (std::is_same_v<C, Complex64>) {
    // A product of two floats fits a double exactly, so only the sum or difference rounds before
    // the cast.
    const double dr = d.re, di = d.im, wr = w.re, wi = w.im;
    return {static_cast<float>(dr * wr - di * wi), static_cast<float>(dr * wi + di * wr)};
  } else {
    return mul(d, w);
  }
}

template <class C>
bool stockhamForward(std::span<C> dst, std::span<const C> src, std::span<const C> twiddle, std::span<C> scratch) {
  const std::size_t n = src.size();
  if (n == 0) {
    return true;
  }
  if (dst.size() < n || twiddle.size() < n || scratch.size() < n) {
    return false;
  }
  if (n == 1) {
    dst[0] = src[0];
    return true;
  }
  if (!std::has_single_bit(n)) {
    return false;
  }
  const C* in = src.data();
  C* out = sameSlice<C>(dst, src) ? scratch.data() : dst.data();
  C* const other[2] = {dst.data(), scratch.data()};
  const int stages = std::countr_zero(n);
  for (int s = 0; s < stages; ++s) {
    const std::size_t c = n >> s;
    const std::size_t half = c / 2;
    const std::size_t blocks = n / c;
    for (std::size_t k = 0; k < blocks; ++k) {
      for (std::size_t j = 0; j < half; ++j) {
        const C a = in[c * k + j];
        const C b = in[c * k + half + j];
        const C w = twiddle[blocks * j];
        out[half * k + j] = add(a, b);
        out[half * k + n / 2 + j] = stageProduct(sub(a, b), w);
      }
    }
    in = out;
    // Later passes cannot run in place: for n = 8, block 0 of the second pass writes out[4], which
    // block 1 has yet to read.
    out = out == other[0] ? other[1] : other[0];
  }
  // For n = 8, three passes end in dst if they began there, but in scratch when dst is src.
  if (in != dst.data()) {
    for (std::size_t i = 0; i < n; ++i) {
      dst[i] = in[i];
    }
  }
  return true;
}

}  // namespace

constinit const fftypes::CodeletFunc<Complex64> ForwardStockhamComplex64 = stockhamForward<Complex64>;
constinit const fftypes::CodeletFunc<Complex128> ForwardStockhamComplex128 = stockhamForward<Complex128>;

}  // namespace ostrel::fft::kernels
