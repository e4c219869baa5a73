#pragma once
// The body of the block kernels, written once over a vector type V and included by the
// translation unit of each instruction-set level. Everything here has internal linkage, so a
// unit built for a wider instruction set shares no code with the baseline.
//
// V provides: lanes; D (lanes doubles), F (at least lanes floats), I (at least lanes int32)
// and the operations used below, each one IEEE operation per lane.
//
// A block runs in three passes; each lane repeats the per-sample arithmetic exactly, so the
// bits do not change:
//  1. sample by sample: centre tap, the voices' LFOs, tap positions and Hermite values (lanes
//     are voices), the write into the delay line;
//  2. the voice sum, rounded to single precision after every voice in voice order (lanes are
//     samples);
//  3. the saturation curve (lanes are samples).

#include <cstddef>
#include <cstdint>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"

namespace tarvinchorus::detail {
namespace {

constexpr int kernelBlock = 64;   // samples per pass
constexpr int kernelVoices = 8;   // maxStages
constexpr int kernelGuard = 4;    // overlap

template <class V>
struct kernel {
  using D = typename V::D;
  using F = typename V::F;
  using I = typename V::I;
  static constexpr int N = V::lanes;

  // Pass 1 for G groups of N voices. Fills dryOut (the rounded centre term) and weighted
  // (voice value times stageMix, row per sample) for count samples.
  template <int G>
  static void voices(channelRun& r, const float* in, int count, float* dryOut,
                     double (*weighted)[kernelVoices]) noexcept {
    D sine[G], cosine[G], stepSine[G], stepCosine[G];
    for (int g = 0; g < G; ++g) {
      alignas(64) double lane[4][N];
      for (int l = 0; l < N; ++l) {
        const int v = g * N + l;
        // Lanes past the active voices run a still phasor (s = 0), which taps the ring's
        // middle, and are never stored back.
        for (int k = 0; k < 4; ++k) lane[k][l] = v < r.stages ? r.voices[4 * v + k] : 0.0;
      }
      sine[g] = V::load(lane[0]);
      cosine[g] = V::load(lane[1]);
      stepSine[g] = V::load(lane[2]);
      stepCosine[g] = V::load(lane[3]);
    }

    float* const buffer = r.buffer;
    const int size = r.delaySize;
    const int end = size + 8;
    const int period = size + 4;
    const double dryGain = 1 - r.mix;
    const D one = V::set1(1.0);
    const D halfSpan = V::set1(static_cast<double>(size) * 0.5);
    const D four = V::set1(4.0);
    const D half = V::set1(0.5);
    const D zero = V::set1(0.0);
    const D top = V::set1(static_cast<double>(period));
    const D oneAndHalf = V::set1(1.5);
    const D twoAndHalf = V::set1(2.5);
    const D stageMix = V::set1(r.stageMix);
    const I last = V::set1i(end - 1);
    const I wrap = V::set1i(period);
    int input = r.input;
    int dry = r.dry;

    for (int j = 0; j < count; ++j) {
      const double centre = buffer[dry];
      if (++dry == end) dry = kernelGuard;
      dryOut[j] = static_cast<float>(dryGain * centre);

      for (int g = 0; g < G; ++g) {
        const D s = V::sub(V::mul(sine[g], stepCosine[g]), V::mul(cosine[g], stepSine[g]));
        const D c = V::add(V::mul(sine[g], stepSine[g]), V::mul(cosine[g], stepCosine[g]));
        sine[g] = s;
        cosine[g] = c;

        const D h = V::add(V::mul(V::sub(one, s), halfSpan), four);
        // max first: it answers its second operand for a NaN, as the per-sample form does.
        const D y = V::min(V::max(V::sub(h, half), zero), top);
        const I m = V::roundToInt(y);
        const D t = V::widen(V::narrow(V::sub(h, V::toDouble(m))));
        I pos = V::addi(m, V::set1i(input));
        pos = V::subi(pos, V::andi(V::cmpgti(pos, last), wrap));
        alignas(16) std::int32_t at[4];
        V::storei(at, pos);

        D xm1, x0, x1, x2;
        V::windows(buffer, at, xm1, x0, x1, x2);
        const D c1 = V::mul(V::sub(x1, xm1), half);
        const D c2 = V::sub(V::add(V::add(x1, x1), V::sub(xm1, V::mul(twoAndHalf, x0))),
                            V::mul(half, x2));
        const D c3 = V::add(V::mul(V::sub(x0, x1), oneAndHalf), V::mul(V::sub(x2, xm1), half));
        const D value =
            V::add(V::mul(V::add(V::mul(V::add(V::mul(c3, t), c2), t), c1), t), x0);
        V::store(&weighted[j][g * N], V::mul(value, stageMix));
      }

      buffer[input] = in[j];
      if (++input == end) {
        for (int k = 0; k < kernelGuard; ++k) buffer[k] = buffer[end - kernelGuard + k];
        input = kernelGuard;
      }
    }

    r.input = input;
    r.dry = dry;
    for (int g = 0; g < G; ++g) {
      alignas(64) double lane[2][N];
      V::store(lane[0], sine[g]);
      V::store(lane[1], cosine[g]);
      for (int l = 0; l < N; ++l) {
        const int v = g * N + l;
        if (v < r.stages) {
          r.voices[4 * v] = lane[0][l];
          r.voices[4 * v + 1] = lane[1][l];
        }
      }
    }
  }

  // Pass 2 for samples [0, padded), padded a multiple of N.
  template <int G>
  static void sum(int stages, int padded, const float* dryOut,
                  const double (*weighted)[kernelVoices], float* mixed) noexcept {
    for (int j = 0; j < padded; j += N) {
      F out = V::loadf(dryOut + j);
      D acc = V::widen(out);
      for (int g = 0; g < G; ++g) {
        D column[N];
        V::columns(&weighted[j][g * N], kernelVoices, column);
        for (int l = 0; l < N && g * N + l < stages; ++l) {
          out = V::narrow(V::add(acc, column[l]));
          acc = V::widen(out);
        }
      }
      V::storef(mixed + j, out);
    }
  }

  // Pass 3: out[j] = tanh curve of mixed[j] for samples [0, padded).
  static void tanhCurve(const float* mixed, float* out, int padded) noexcept {
    const D one = V::set1(1.0);
    for (int j = 0; j < padded; j += N) {
      const F v = V::loadf(mixed + j);
      const D x = V::widen(v);
      const D y = V::widen(V::narrow(V::mul(V::set1(2.885390043258667), x)));
      const I n = V::roundToInt(y);
      const D f = V::sub(y, V::toDouble(n));
      D q = V::add(V::mul(V::set1(0.0096054058521986), f), V::set1(0.05595384165644646));
      q = V::add(V::mul(q, f), V::set1(0.24023962020874023));
      q = V::add(V::mul(q, f), V::set1(0.6931183338165283));
      q = V::add(V::mul(q, f), one);
      const D e = V::widen(V::narrow(V::mul(q, V::pow2(n))));
      F result = V::narrow(V::div(V::sub(e, one), V::add(one, e)));
      // |x| >= 32 saturates to +-1; NaN passes unchanged (ordered compare: false for NaN).
      const F big = V::cmpgef(V::absf(v), V::set1f(32.0f));
      result = V::selectf(big, V::orf(V::andf(v, V::set1f(-0.0f)), V::set1f(1.0f)), result);
      result = V::selectf(V::cmpunordf(v, v), v, result);
      V::storef(out + j, result);
    }
  }

  // Pass 3 of the legacy edition: x P(|x|) / (1 + P(|x|) |x|) with the polynomial by Horner.
  static void legacyCurve(const float* mixed, float* out, int padded) noexcept {
    const D one = V::set1(1.0);
    for (int j = 0; j < padded; j += N) {
      const D x = V::widen(V::loadf(mixed + j));
      const D a = V::abs(x);
      D p = V::set1(0.9199635834677016);
      p = V::add(V::mul(p, a), V::set1(-1.4606006922712824));
      p = V::add(V::mul(p, a), V::set1(2.1318413910407057));
      p = V::add(V::mul(p, a), V::set1(0.5495375817049513));
      p = V::add(V::mul(p, a), V::set1(1.0397137987815832));
      V::storef(out + j, V::narrow(V::div(V::mul(x, p), V::add(one, V::mul(p, a)))));
    }
  }

  template <int G>
  static void block(channelRun& r, const float* in, float* out, int count) noexcept {
    alignas(64) double weighted[kernelBlock][kernelVoices];
    alignas(64) float dryOut[kernelBlock];
    alignas(64) float mixed[kernelBlock];
    voices<G>(r, in, count, dryOut, weighted);
    const int padded = (count + N - 1) / N * N;
    for (int j = count; j < padded; ++j) {
      dryOut[j] = 0;
      for (int v = 0; v < kernelVoices; ++v) weighted[j][v] = 0;
    }
    sum<G>(r.stages, padded, dryOut, weighted, mixed);
    if (padded == count) {
      if (r.legacySaturation) {
        legacyCurve(mixed, out, count);
      } else {
        tanhCurve(mixed, out, count);
      }
      return;
    }
    alignas(64) float shaped[kernelBlock];
    if (r.legacySaturation) {
      legacyCurve(mixed, shaped, padded);
    } else {
      tanhCurve(mixed, shaped, padded);
    }
    for (int j = 0; j < count; ++j) out[j] = shaped[j];
  }

  template <int G>
  static void run(channelRun& r, const float* in, float* out, std::size_t frames) noexcept {
    while (frames > 0) {
      const int count = frames < kernelBlock ? static_cast<int>(frames) : kernelBlock;
      block<G>(r, in, out, count);
      in += count;
      out += count;
      frames -= static_cast<std::size_t>(count);
    }
  }
};

template <class V>
void runChannel(channelRun& r, const float* in, float* out, std::size_t frames) noexcept {
  using K = kernel<V>;
  constexpr int N = V::lanes;
  static_assert(kernelVoices % N == 0);
  switch ((r.stages + N - 1) / N) {
    case 1:
      K::template run<1>(r, in, out, frames);
      return;
    case 2:
      K::template run<2 <= kernelVoices / N ? 2 : 1>(r, in, out, frames);
      return;
    case 3:
      K::template run<3 <= kernelVoices / N ? 3 : 1>(r, in, out, frames);
      return;
    case 4:
      K::template run<4 <= kernelVoices / N ? 4 : 1>(r, in, out, frames);
      return;
    default:
      return;
  }
}

}  // namespace
}  // namespace tarvinchorus::detail
