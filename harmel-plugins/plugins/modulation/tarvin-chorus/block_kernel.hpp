#pragma once
// The body of the block kernels, written once over vector types and included by the
// translation unit of each instruction-set level. Everything here has internal linkage, so a
// unit built for a wider instruction set shares no code with the baseline.
//
// A vector type V provides: lanes; D (lanes doubles), F (lanes floats), I (lanes int32) and
// the operations used below, each one IEEE operation per lane.
//
// A block of samples runs in three passes, each short enough for the processor to overlap
// many samples; every lane repeats the per-sample arithmetic exactly, so the bits do not change:
//  1. sample by sample in order: the centre tap; the voices' LFOs, tap fractions and tap
//     positions (lanes are voices, of one channel or of both; vector type VT); a copy of each
//     voice's 4-cell window; the write into the delay line;
//  2. the Hermite values and the voice sum, rounded to single precision after every voice in
//     voice order (lanes are samples, vector type VS);
//  3. the saturation curve (lanes are samples).
// The schedule within the passes may differ per instruction set (see kernel): the same
// operations on the same values, in another order of samples and loops.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"

namespace tarvinchorus::detail {
namespace {

constexpr int kernelBlock = 128;  // samples per pass
constexpr int kernelVoices = 8;   // maxStages
constexpr int kernelGuard = 4;    // overlap

// f(std::integral_constant<int, i>) for i = 0 .. N-1, unrolled: the per-sample loops run over
// voices and groups whose counts are template arguments. Callers read i as
// decltype(arg)::value: the constant's conversion operator is a shared inline function, which a
// build without inlining would emit from a wide unit for the linker to pick.
template <int N, class Fn>
inline void unrolled(Fn&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) { (f(std::integral_constant<int, I>{}), ...); }
  (std::make_integer_sequence<int, N>{});
}

// What pass 1 leaves for the others, for STAGES voices. Fractions are kept like windows, four
// voices to a record, so the same transposition turns them into per-voice lanes of samples.
template <int STAGES>
struct readTable {
  alignas(64) float window[STAGES][kernelBlock][4];
  alignas(64) float fraction[(STAGES + 3) / 4][kernelBlock][4];
  alignas(64) float centre[kernelBlock];
};

// The write index wrapped: the guard cells before the ring repeat its last cells, so a window
// that starts there reads on without a wrap.
inline void copyGuard(float* b, int end) noexcept {
  for (int i = 0; i < kernelGuard; ++i) b[i] = b[end - kernelGuard + i];
}

// The centre taps of a block of count samples: they trail the write index by a fixed distance
// in the ring, so their cells are the ring's before the block up to the first cell the block
// writes, and the block's own input from there on. Advances r.dry; reads but never writes the ring.
inline void copyCentre(channelRun& r, const float* in, int count, float* centre) noexcept {
  const int end = r.delaySize + 8;
  const int period = r.delaySize + 4;
  const float* const b = r.buffer;
  const int behind = r.dry >= r.input ? r.dry - r.input : r.dry - r.input + period;
  const int old = count < period - behind ? count : period - behind;
  const int first = old < end - r.dry ? old : end - r.dry;
  std::memcpy(centre, b + r.dry, static_cast<std::size_t>(first) * sizeof(float));
  std::memcpy(centre + first, b + kernelGuard,
              static_cast<std::size_t>(old - first) * sizeof(float));
  std::memcpy(centre + old, in, static_cast<std::size_t>(count - old) * sizeof(float));
  r.dry = kernelGuard + (r.dry - kernelGuard + count) % period;
}

// The saturation curve of a block's sums: into out, or, where the last group runs past the
// block's count samples, in place and then the count samples copied out.
template <class Legacy, class Tanh>
inline void shapeBlock(bool legacy, Legacy legacyCurve, Tanh tanhCurve, float* mixed, float* out,
                       int count, int padded) noexcept {
  float* const shaped = padded == count ? out : mixed;
  if (legacy) {
    legacyCurve(mixed, shaped, padded);
  } else {
    tanhCurve(mixed, shaped, padded);
  }
  if (shaped != out) {
    for (int j = 0; j < count; ++j) out[j] = mixed[j];
  }
}

// The coefficients of the Hermite form of windows {xm1, x0, x1, x2}, lane by lane, in the
// per-sample form's order of operations; the value at t is ((c3 t + c2) t + c1) t + x0.
template <class V>
struct hermiteForm {
  using D = typename V::D;
  D half = V::set1(0.5);
  D oneAndHalf = V::set1(1.5);
  D twoAndHalf = V::set1(2.5);
  void coefficients(D xm1, D x0, D x1, D x2, D& c1, D& c2, D& c3) const noexcept {
    c1 = V::mul(V::sub(x1, xm1), half);
    c2 = V::sub(V::add(V::add(x1, x1), V::sub(xm1, V::mul(twoAndHalf, x0))), V::mul(half, x2));
    c3 = V::add(V::mul(V::sub(x0, x1), oneAndHalf), V::mul(V::sub(x2, xm1), half));
  }
};

// The schedule beyond the lanes: with RUNS, pass 1 of one channel copies the centre taps in bulk
// and runs between the wraps of the write index (readOneDelayLine); otherwise readDelayLines does
// everything sample by sample. Pass 2 takes K groups of NS samples side by side: the rounding
// after every voice makes each group one chain, and independent chains overlap.
template <class VT, class VS, int K = 1, bool RUNS = false>
struct kernel {
  static constexpr int NT = VT::lanes;
  static constexpr int NS = VS::lanes;
  static_assert(kernelBlock % (NS * K) == 0);

  // The voices' phasors in G groups of NT lanes: lane l of group g is voice g * Q + l % Q of
  // channel l / Q, Q = NT / C.
  template <int STAGES, int C, int G>
  static void loadPhasors(channelRun* const* r, typename VT::D (&sine)[G],
                          typename VT::D (&cosine)[G], typename VT::D (&stepSine)[G],
                          typename VT::D (&stepCosine)[G]) noexcept {
    constexpr int Q = NT / C;
    for (int g = 0; g < G; ++g) {
      alignas(64) double lane[4][NT];
      for (int l = 0; l < NT; ++l) {
        const int v = g * Q + l % Q;
        const double* const voices = r[l / Q]->voices;
        // Lanes past the active voices run a still phasor and are never stored back.
        for (int k = 0; k < 4; ++k) lane[k][l] = v < STAGES ? voices[4 * v + k] : 0.0;
      }
      sine[g] = VT::load(lane[0]);
      cosine[g] = VT::load(lane[1]);
      stepSine[g] = VT::load(lane[2]);
      stepCosine[g] = VT::load(lane[3]);
    }
  }
  template <int STAGES, int C, int G>
  static void storePhasors(channelRun* const* r, const typename VT::D (&sine)[G],
                           const typename VT::D (&cosine)[G]) noexcept {
    constexpr int Q = NT / C;
    for (int g = 0; g < G; ++g) {
      alignas(64) double lane[2][NT];
      VT::store(lane[0], sine[g]);
      VT::store(lane[1], cosine[g]);
      for (int l = 0; l < NT; ++l) {
        const int v = g * Q + l % Q;
        if (v < STAGES) {
          r[l / Q]->voices[4 * v] = lane[0][l];
          r[l / Q]->voices[4 * v + 1] = lane[1][l];
        }
      }
    }
  }

  // The constants of the tap positions for delay size S.
  struct tapConstants {
    typename VT::D one, halfSpan, four, half, zero, top;
    explicit tapConstants(int size)
        : one(VT::set1(1.0)),
          halfSpan(VT::set1(static_cast<double>(size) * 0.5)),
          four(VT::set1(4.0)),
          half(VT::set1(0.5)),
          zero(VT::set1(0.0)),
          top(VT::set1(static_cast<double>(size + 4))) {}
  };

  // One sample of a group's LFOs: advances the phasors and gives the tap offsets m and their
  // fractions t.
  static typename VT::I lfoStep(const tapConstants& k, typename VT::D& sine, typename VT::D& cosine,
                                typename VT::D stepSine, typename VT::D stepCosine,
                                typename VT::F& t) noexcept {
    using D = typename VT::D;
    const D s = VT::sub(VT::mul(sine, stepCosine), VT::mul(cosine, stepSine));
    const D c = VT::add(VT::mul(sine, stepSine), VT::mul(cosine, stepCosine));
    sine = s;
    cosine = c;
    const D h = VT::add(VT::mul(VT::sub(k.one, s), k.halfSpan), k.four);
    // max first: it answers its second operand for a NaN, as the per-sample form does.
    const D y = VT::min(VT::max(VT::sub(h, k.half), k.zero), k.top);
    const typename VT::I m = VT::roundToInt(y);
    t = VT::narrow(VT::sub(h, VT::toDouble(m)));
    return m;
  }

  // Pass 1 for STAGES voices of C channels at once (1, or 2 with four lanes per channel):
  // groups of NT lanes, Q = NT / C voices of each channel to a group.
  template <int STAGES, int C>
  static void readDelayLines(channelRun* const* r, const float* const* in, int count,
                             readTable<STAGES>* const* out) noexcept {
    constexpr int Q = NT / C;
    constexpr int G = (STAGES + Q - 1) / Q;
    static_assert(C == 1 || (Q == 4 && G == 1), "two channels take a quad each");
    static_assert(G * Q <= (STAGES + 3) / 4 * 4, "the lanes' fractions must fit the records");
    using D = typename VT::D;
    using I = typename VT::I;
    D sine[G], cosine[G], stepSine[G], stepCosine[G];
    loadPhasors<STAGES, C>(r, sine, cosine, stepSine, stepCosine);

    // The channels share their delay size, so the constants serve all lanes.
    const int size = r[0]->delaySize;
    const int end = size + 8;
    const int period = size + 4;
    const tapConstants taps(size);
    const I last = VT::set1i(end - 1);
    const I wrap = VT::set1i(period);
    float* buffer[C];
    int input[C];
    int dry[C];
    for (int c = 0; c < C; ++c) {
      buffer[c] = r[c]->buffer;
      input[c] = r[c]->input;
      dry[c] = r[c]->dry;
    }

    for (int j = 0; j < count; ++j) {
      for (int c = 0; c < C; ++c) {
        out[c]->centre[j] = buffer[c][dry[c]];
        if (++dry[c] == end) dry[c] = kernelGuard;
      }
      I at;
      if constexpr (C == 1) {
        at = VT::set1i(input[0]);
      } else {
        at = VT::set1i2(input[0], input[1]);
      }
      unrolled<G>([&](auto group) {
        constexpr int g = decltype(group)::value;
        typename VT::F t;
        const I m = lfoStep(taps, sine[g], cosine[g], stepSine[g], stepCosine[g], t);
        if constexpr (C == 1) {
          VT::storeFraction(out[0]->fraction[0][j], kernelBlock * 4, g, t);
        } else {
          VT::storeHalves(out[0]->fraction[0][j], out[1]->fraction[0][j], t);
        }
        const I pos = VT::addi(m, at);
        alignas(32) std::int32_t tap[NT];
        VT::storei(tap, VT::subi(pos, VT::andi(VT::cmpgti(pos, last), wrap)));
        constexpr int active = STAGES - g * Q < Q ? STAGES - g * Q : Q;
        unrolled<C>([&](auto channel) {
          unrolled<active>([&](auto voice) {
            constexpr int ch = decltype(channel)::value;
            constexpr int l = decltype(voice)::value;
            VS::copy4(out[ch]->window[g * Q + l][j], buffer[ch] + tap[ch * Q + l] - 4);
          });
        });
      });
      for (int c = 0; c < C; ++c) {
        float* const b = buffer[c];
        b[input[c]] = in[c][j];
        if (++input[c] == end) {
          copyGuard(b, end);
          input[c] = kernelGuard;
        }
      }
    }

    for (int c = 0; c < C; ++c) {
      r[c]->input = input[c];
      r[c]->dry = dry[c];
    }
    storePhasors<STAGES, C>(r, sine, cosine);
  }

  // Pass 1 for STAGES voices of one channel, as readDelayLines with C = 1. Between the wraps of
  // the write index the loop needs no wrap test. The centre tap trails the write index by a
  // fixed distance in the ring, so its cells are the ring's before the block up to the first
  // cell the block writes, and the block's own input from there on.
  template <int STAGES>
  static void readOneDelayLine(channelRun& r, const float* in, int count,
                               readTable<STAGES>& out) noexcept {
    constexpr int G = (STAGES + NT - 1) / NT;
    using D = typename VT::D;
    using I = typename VT::I;
    channelRun* const one[1] = {&r};
    D sine[G], cosine[G], stepSine[G], stepCosine[G];
    loadPhasors<STAGES, 1>(one, sine, cosine, stepSine, stepCosine);

    const int size = r.delaySize;
    const int end = size + 8;
    const int period = size + 4;
    float* const b = r.buffer;
    int input = r.input;
    copyCentre(r, in, count, out.centre);

    const tapConstants taps(size);
    const I last = VT::set1i(end - 1);
    const I wrap = VT::set1i(period);
    const I step = VT::set1i(1);
    // Each run first steps the LFOs and forms the tap positions, a loop that never touches the
    // delay line, then copies the windows while it writes the input.
    alignas(32) std::int32_t tap[kernelBlock][G * NT];
    for (int j = 0; j < count;) {
      const int start = j;
      const int stop = count - j < end - input ? count : j + end - input;
      I at = VT::set1i(input);
      for (; j < stop; ++j) {
        unrolled<G>([&](auto group) {
          constexpr int g = decltype(group)::value;
          typename VT::F t;
          const I m = lfoStep(taps, sine[g], cosine[g], stepSine[g], stepCosine[g], t);
          VT::storeFraction(out.fraction[0][j], kernelBlock * 4, g, t);
          const I pos = VT::addi(m, at);
          VT::storei(tap[j] + g * NT, VT::subi(pos, VT::andi(VT::cmpgti(pos, last), wrap)));
        });
        at = VT::addi(at, step);
      }
      for (j = start; j < stop; ++j) {
        unrolled<STAGES>([&](auto voice) {
          constexpr int v = decltype(voice)::value;
          VS::copy4(out.window[v][j], b + tap[j][v] - 4);
        });
        b[input++] = in[j];
      }
      if (input == end) {
        copyGuard(b, end);
        input = kernelGuard;
      }
    }

    r.input = input;
    storePhasors<STAGES, 1>(one, sine, cosine);
  }

  // Pass 2 for samples [0, padded), padded a multiple of NS * K: the Hermite values and the
  // voice sum, K groups at a time.
  template <int STAGES>
  static void sum(const channelRun& r, int padded, const readTable<STAGES>& table,
                  float* mixed) noexcept {
    using D = typename VS::D;
    using F = typename VS::F;
    const D dryGain = VS::set1(1 - r.mix);
    const D stageMix = VS::set1(r.stageMix);
    const hermiteForm<VS> hermite;
    constexpr int quads = (STAGES + 3) / 4;
    for (int j0 = 0; j0 < padded; j0 += NS * K) {
      F out[K];
      D fraction[K][quads * 4];
      for (int k = 0; k < K; ++k) {
        const int j = j0 + k * NS;
        out[k] = VS::narrow(VS::mul(dryGain, VS::widen(VS::loadf(table.centre + j))));
        for (int q = 0; q < quads; ++q) {
          VS::windows(table.fraction[q][j], fraction[k][4 * q], fraction[k][4 * q + 1],
                      fraction[k][4 * q + 2], fraction[k][4 * q + 3]);
        }
      }
      for (int v = 0; v < STAGES; ++v) {
        for (int k = 0; k < K; ++k) {
          D xm1, x0, x1, x2;
          VS::windows(table.window[v][j0 + k * NS], xm1, x0, x1, x2);
          const D t = fraction[k][v];
          D c1, c2, c3;
          hermite.coefficients(xm1, x0, x1, x2, c1, c2, c3);
          const D value =
              VS::add(VS::mul(VS::add(VS::mul(VS::add(VS::mul(c3, t), c2), t), c1), t), x0);
          out[k] = VS::narrow(VS::add(VS::widen(out[k]), VS::mul(value, stageMix)));
        }
      }
      for (int k = 0; k < K; ++k) VS::storef(mixed + j0 + k * NS, out[k]);
    }
  }

  // The tanh curve of one group of NS samples.
  static typename VS::F tanhOf(typename VS::F v) noexcept {
    using D = typename VS::D;
    using F = typename VS::F;
    using I = typename VS::I;
    const D one = VS::set1(1.0);
    const D x = VS::widen(v);
    const D y = VS::widen(VS::narrow(VS::mul(VS::set1(2.885390043258667), x)));
    const I n = VS::roundToInt(y);
    const D f = VS::sub(y, VS::toDouble(n));
    D q = VS::add(VS::mul(VS::set1(0.0096054058521986), f), VS::set1(0.05595384165644646));
    q = VS::add(VS::mul(q, f), VS::set1(0.24023962020874023));
    q = VS::add(VS::mul(q, f), VS::set1(0.6931183338165283));
    q = VS::add(VS::mul(q, f), one);
    const D e = VS::widen(VS::narrow(VS::mul(q, VS::pow2(n))));
    F result = VS::narrow(VS::div(VS::sub(e, one), VS::add(one, e)));
    // |x| >= 32 saturates to +-1; NaN passes unchanged (ordered compare: false for NaN).
    const F big = VS::cmpgef(VS::absf(v), VS::set1f(32.0f));
    result = VS::selectf(big, VS::orf(VS::andf(v, VS::set1f(-0.0f)), VS::set1f(1.0f)), result);
    return VS::selectf(VS::cmpunordf(v, v), v, result);
  }

  // The legacy edition's curve of one group: x P(|x|) / (1 + P(|x|) |x|), P by Horner.
  static typename VS::F legacyOf(typename VS::F v) noexcept {
    using D = typename VS::D;
    const D one = VS::set1(1.0);
    const D x = VS::widen(v);
    const D a = VS::abs(x);
    D p = VS::set1(0.9199635834677016);
    p = VS::add(VS::mul(p, a), VS::set1(-1.4606006922712824));
    p = VS::add(VS::mul(p, a), VS::set1(2.1318413910407057));
    p = VS::add(VS::mul(p, a), VS::set1(0.5495375817049513));
    p = VS::add(VS::mul(p, a), VS::set1(1.0397137987815832));
    return VS::narrow(VS::div(VS::mul(x, p), VS::add(one, VS::mul(p, a))));
  }

  // Pass 3: the tanh curve for samples [0, padded); out may be mixed.
  static void tanhCurve(const float* mixed, float* out, int padded) noexcept {
    for (int j = 0; j < padded; j += NS) VS::storef(out + j, tanhOf(VS::loadf(mixed + j)));
  }

  // Pass 3 of the legacy edition.
  static void legacyCurve(const float* mixed, float* out, int padded) noexcept {
    for (int j = 0; j < padded; j += NS) VS::storef(out + j, legacyOf(VS::loadf(mixed + j)));
  }

  // Passes 2 and 3 of one channel's block.
  template <int STAGES>
  static void mixAndShape(const channelRun& r, float* out, int count,
                          readTable<STAGES>& table) noexcept {
    const int padded = (count + NS * K - 1) / (NS * K) * (NS * K);
    for (int j = count; j < padded; ++j) {
      table.centre[j] = 0;
      for (int v = 0; v < STAGES; ++v) {
        for (int k = 0; k < 4; ++k) table.window[v][j][k] = 0;
      }
      for (int q = 0; q < (STAGES + 3) / 4; ++q) {
        for (int k = 0; k < 4; ++k) table.fraction[q][j][k] = 0;
      }
    }
    alignas(64) float mixed[kernelBlock];
    sum<STAGES>(r, padded, table, mixed);
    shapeBlock(r.legacySaturation, &legacyCurve, &tanhCurve, mixed, out, count, padded);
  }

  // C channels block by block; with two, each block reads both delay lines at once.
  template <int STAGES, int C>
  static void run(channelRun* const* r, const float* const* in, float* const* out,
                  std::size_t frames) noexcept {
    readTable<STAGES> table[C];
    readTable<STAGES>* tables[C];
    for (int c = 0; c < C; ++c) tables[c] = &table[c];
    for (std::size_t done = 0; done < frames;) {
      const int count = frames - done < kernelBlock ? static_cast<int>(frames - done) : kernelBlock;
      const float* blockIn[C];
      for (int c = 0; c < C; ++c) blockIn[c] = in[c] + done;
      if constexpr (RUNS && C == 1) {
        readOneDelayLine<STAGES>(*r[0], blockIn[0], count, table[0]);
      } else {
        readDelayLines<STAGES, C>(r, blockIn, count, tables);
      }
      for (int c = 0; c < C; ++c) mixAndShape<STAGES>(*r[c], out[c] + done, count, table[c]);
      done += static_cast<std::size_t>(count);
    }
  }
};

// f(std::integral_constant<int, stages>) for stages 1 .. kernelVoices; nothing otherwise.
template <class Fn>
void withStages(int stages, Fn&& f) {
  switch (stages) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    case 5:
      return f(std::integral_constant<int, 5>{});
    case 6:
      return f(std::integral_constant<int, 6>{});
    case 7:
      return f(std::integral_constant<int, 7>{});
    case 8:
      return f(std::integral_constant<int, 8>{});
    default:
      return;
  }
}

// Both channels: LFOs in VFew lanes for up to VFew::lanes voices and in VMany lanes above,
// everything per sample in VS lanes. With VPair (eight lanes) and together set, up to four
// voices of both channels share one vector in pass 1; otherwise the left channel runs over
// all frames before the right. K and RUNS: the schedule, as for kernel.
template <class VFew, class VMany, class VS, class VPair = void, int K = 1, bool RUNS = false>
void runStereo(channelRun* r, const float* const* in, float* const* out, std::size_t frames,
               bool together) noexcept {
  static_assert(VMany::lanes >= VFew::lanes);
  if constexpr (!std::is_void_v<VPair>) {
    if (together && 2 * r[0].stages <= VPair::lanes) {
      channelRun* const both[2] = {&r[0], &r[1]};
      withStages(r[0].stages, [&](auto stages) {
        constexpr int n = decltype(stages)::value;
        if constexpr (2 * n <= VPair::lanes) {
          kernel<VPair, VS, K, RUNS>::template run<n, 2>(both, in, out, frames);
        }
      });
      return;
    }
  }
  for (int c = 0; c < 2; ++c) {
    channelRun* const one[1] = {&r[c]};
    withStages(r[c].stages, [&](auto stages) {
      constexpr int n = decltype(stages)::value;
      using V = std::conditional_t<n <= VFew::lanes, VFew, VMany>;
      kernel<V, VS, K, RUNS>::template run<n, 1>(one, &in[c], &out[c], frames);
    });
  }
}

}  // namespace
}  // namespace tarvinchorus::detail
