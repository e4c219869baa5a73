#pragma once
// The block kernels that read each window's Hermite coefficients from records, written once
// over a vector type V whose lanes serve both the voices (the LFOs) and the samples (the rest).
// Included by the translation unit of each instruction-set level that runs it; everything here
// has internal linkage.
//
// A voice at tap offset m reads, at absolute sample T, the four cells the write index left
// behind at T + m - period - 4 .. T + m - period - 1 (period = S + 4): once the ring holds only
// what the kernel itself wrote over a whole period, every window a voice can read is the
// window the write index completed at sample T + m - period - 1. The kernel keeps, per channel,
// a ring of records of those windows, {c3, c2, c1, x0} of the Hermite form, each formed once
// when the window is completed, where the per-sample form forms them once per voice and sample.
// The records hold the same bits the per-sample form computes, in the same order of operations,
// so a voice's value differs only in where its coefficients come from.
//
// A block of one channel runs, when the records cover it:
//  1. the records of the windows the block completes (lanes are windows);
//  2. the LFOs and each voice's h, the unrounded tap position (lanes are voices, both channels
//     side by side when they may run together), with its least and greatest value over the
//     block: a voice whose tap offset cannot change within the block ("steady") reads its
//     records as consecutive rows, any other one gathers them per sample;
//  3. the centre taps and the block's input into the delay line, in bulk;
//  4. the voice sum (lanes are samples), K groups side by side; 5. the saturation curve.
// Otherwise (the ring was rewritten less than a period ago, a phasor is not finite, a tap
// offset leaves 4 .. period, where the windows straddle the write index or the clamps act)
// the block runs through the window-copying kernel of block_kernel.hpp, which reads the cells;
// the records of its windows are kept all the same.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/block_kernel.hpp"

namespace tarvinchorus::detail {
namespace {

template <class V, int K, bool RUNS>
struct recordKernel {
  using copying = kernel<V, V, K, RUNS>;
  using D = typename V::D;
  using F = typename V::F;
  using I = typename V::I;
  static constexpr int N = V::lanes;
  static_assert(kernelBlock % (N * K) == 0);

  // h of every voice group for the samples of a block, padded to whole groups of samples.
  template <int G>
  struct tapTable {
    alignas(64) double h[G][kernelBlock][N];
  };

  // The two forms of the ring of records: by window, {c3, c2, c1, x0} in slots + 3 records,
  // then by coefficient, four arrays of slots + 3 doubles; slot i + slots repeats slot i for
  // i < 3, so that any N consecutive slots are adjacent in memory.
  struct ringLayout {
    double* windows;
    double* c3;
    double* c2;
    double* c1;
    double* x0;
    int slots;
    explicit ringLayout(const channelRun& r) noexcept : windows(r.records), slots(r.recordSlots) {
      const int stride = (slots + 3 + 3) / 4 * 4;
      c3 = r.records + 4 * (slots + 4);
      c2 = c3 + stride;
      c1 = c2 + stride;
      x0 = c1 + stride;
    }
  };

  // The records of the windows the block completes: the window completed by sample k ends
  // with in[k] and starts three samples earlier, in the ring cells before the block for
  // k < 3. Slots run on from recordSlot around the ring. A last partial group also fills a few
  // slots ahead, which the next block writes again before any voice can read them.
  static void writeRecords(const channelRun& r, const float* in, int count) noexcept {
    const int period = r.delaySize + 4;
    alignas(32) float x[kernelBlock + 3 + 2 * N];
    for (int d = 1; d <= 3; ++d) {
      int cell = r.input - d;
      if (cell < kernelGuard) cell += period;
      x[3 - d] = r.buffer[cell];
    }
    std::memcpy(x + 3, in, static_cast<std::size_t>(count) * sizeof(float));
    for (int i = 3 + count; i < kernelBlock + 3 + 2 * N; ++i) x[i] = 0;

    const hermiteForm<V> hermite;
    const ringLayout ring(r);
    const int slots = ring.slots;
    int slot = r.recordSlot;
    for (int k0 = 0; k0 < count; k0 += N) {
      const D xm1 = V::widen(V::loadf(x + k0));
      const D x0 = V::widen(V::loadf(x + k0 + 1));
      const D x1 = V::widen(V::loadf(x + k0 + 2));
      const D x2 = V::widen(V::loadf(x + k0 + 3));
      D c1, c2, c3;
      hermite.coefficients(xm1, x0, x1, x2, c1, c2, c3);
      if (slot + N <= slots) {
        V::storeRecords(ring.windows + 4 * slot, c3, c2, c1, x0);
        V::storeu(ring.c3 + slot, c3);
        V::storeu(ring.c2 + slot, c2);
        V::storeu(ring.c1 + slot, c1);
        V::storeu(ring.x0 + slot, x0);
      } else {
        alignas(32) double made[N][4];
        alignas(32) double lanes[4][N];
        V::storeRecords(made[0], c3, c2, c1, x0);
        V::store(lanes[0], c3);
        V::store(lanes[1], c2);
        V::store(lanes[2], c1);
        V::store(lanes[3], x0);
        for (int i = 0; i < N; ++i) {
          const int at = slot + i < slots ? slot + i : slot + i - slots;
          std::memcpy(ring.windows + 4 * at, made[i], sizeof(made[i]));
          ring.c3[at] = lanes[0][i];
          ring.c2[at] = lanes[1][i];
          ring.c1[at] = lanes[2][i];
          ring.x0[at] = lanes[3][i];
        }
      }
      slot += N;
      if (slot >= slots) slot -= slots;
    }
    std::memcpy(ring.windows + 4 * slots, ring.windows, 3 * 4 * sizeof(double));
    for (int i = 0; i < 3; ++i) {
      ring.c3[slots + i] = ring.c3[i];
      ring.c2[slots + i] = ring.c2[i];
      ring.c1[slots + i] = ring.c1[i];
      ring.x0[slots + i] = ring.x0[i];
    }
  }

  // One loop of stage 2 over the groups FIRST .. FIRST + COUNT - 1 of one channel.
  template <int G, int FIRST, int COUNT>
  static void oscillateGroups(int count, D halfSpan, D (&sine)[G], D (&cosine)[G],
                              const D (&stepSine)[G], const D (&stepCosine)[G],
                              tapTable<G>& taps, D (&least)[G], D (&most)[G]) noexcept {
    const D one = V::set1(1.0);
    const D four = V::set1(4.0);
    D s0[COUNT], c0[COUNT], low[COUNT], high[COUNT];
    for (int i = 0; i < COUNT; ++i) {
      s0[i] = sine[FIRST + i];
      c0[i] = cosine[FIRST + i];
      low[i] = V::set1(1e300);
      high[i] = V::set1(-1e300);
    }
    for (int j = 0; j < count; ++j) {
      unrolled<COUNT>([&](auto chain) {
        constexpr int i = decltype(chain)::value;
        constexpr int g = FIRST + i;
        const D s = V::sub(V::mul(s0[i], stepCosine[g]), V::mul(c0[i], stepSine[g]));
        const D co = V::add(V::mul(s0[i], stepSine[g]), V::mul(c0[i], stepCosine[g]));
        s0[i] = s;
        c0[i] = co;
        const D h = V::add(V::mul(V::sub(one, s), halfSpan), four);
        V::store(taps.h[g][j], h);
        low[i] = V::min(low[i], h);
        high[i] = V::max(high[i], h);
      });
    }
    for (int i = 0; i < COUNT; ++i) {
      sine[FIRST + i] = s0[i];
      cosine[FIRST + i] = c0[i];
      least[FIRST + i] = low[i];
      most[FIRST + i] = high[i];
    }
  }

  // Stage 2 for C channels: advances the phasors over count samples into after[c] (in the
  // layout of channelRun::voices) and leaves each voice group's h, with its least and greatest
  // value over the block. r itself is not changed, so a channel can still start the block over.
  // Each loop runs two phasor chains side by side, so that their latencies overlap and their
  // state stays in registers: both channels' single groups together, otherwise two groups of
  // one channel at a time.
  template <int STAGES, int C, int G>
  static void oscillate(channelRun* const* r, int count, double (*after)[4 * kernelVoices],
                        tapTable<G>* const* taps, D (&least)[C][G], D (&most)[C][G]) noexcept {
    D sine[C][G], cosine[C][G], stepSine[C][G], stepCosine[C][G];
    D halfSpan[C];
    for (int c = 0; c < C; ++c) {
      channelRun* const one[1] = {r[c]};
      copying::template loadPhasors<STAGES, 1>(one, sine[c], cosine[c], stepSine[c],
                                               stepCosine[c]);
      halfSpan[c] = V::set1(static_cast<double>(r[c]->delaySize) * 0.5);
    }
    if constexpr (C == 2 && G == 1) {
      const D one = V::set1(1.0);
      const D four = V::set1(4.0);
      D low[2] = {V::set1(1e300), V::set1(1e300)};
      D high[2] = {V::set1(-1e300), V::set1(-1e300)};
      for (int j = 0; j < count; ++j) {
        unrolled<2>([&](auto channel) {
          constexpr int c = decltype(channel)::value;
          const D s = V::sub(V::mul(sine[c][0], stepCosine[c][0]),
                             V::mul(cosine[c][0], stepSine[c][0]));
          const D co = V::add(V::mul(sine[c][0], stepSine[c][0]),
                              V::mul(cosine[c][0], stepCosine[c][0]));
          sine[c][0] = s;
          cosine[c][0] = co;
          const D h = V::add(V::mul(V::sub(one, s), halfSpan[c]), four);
          V::store(taps[c]->h[0][j], h);
          low[c] = V::min(low[c], h);
          high[c] = V::max(high[c], h);
        });
      }
      for (int c = 0; c < 2; ++c) {
        least[c][0] = low[c];
        most[c][0] = high[c];
      }
    } else {
      for (int c = 0; c < C; ++c) {
        unrolled<(G + 1) / 2>([&](auto pair) {
          constexpr int first = 2 * decltype(pair)::value;
          constexpr int n = G - first < 2 ? G - first : 2;
          oscillateGroups<G, first, n>(count, halfSpan[c], sine[c], cosine[c], stepSine[c],
                                       stepCosine[c], *taps[c], least[c], most[c]);
        });
      }
    }
    for (int c = 0; c < C; ++c) {
      std::memcpy(after[c], r[c]->voices, sizeof(after[c]));
      channelRun moved = *r[c];
      moved.voices = after[c];
      channelRun* const one[1] = {&moved};
      copying::template storePhasors<STAGES, 1>(one, sine[c], cosine[c]);
    }
  }

  // Whether the records serve the block and how each voice reads them: a voice's tap offset
  // m = RoundToEven(h - 0.5) lies between those of its least and greatest h, since rounding
  // is monotonic; it must stay in 4 .. period, where the clamps of the per-sample form change
  // nothing and no window straddles the write index. steady[v]: m is fixed over the block.
  template <int STAGES, int G>
  static bool classify(const channelRun& r, const D (&least)[G], const D (&most)[G],
                       bool* steady, int* offset, double* fixed) noexcept {
    const int period = r.delaySize + 4;
    const D half = V::set1(0.5);
    for (int g = 0; g < G; ++g) {
      alignas(32) std::int32_t low[N];
      alignas(32) std::int32_t high[N];
      V::storei(low, V::roundToInt(V::sub(least[g], half)));
      V::storei(high, V::roundToInt(V::sub(most[g], half)));
      for (int l = 0; l < N && g * N + l < STAGES; ++l) {
        // A value beyond int converts to INT_MIN, which the lower bound refuses.
        if (low[l] < 4 || low[l] > period || high[l] < 4 || high[l] > period) return false;
        steady[g * N + l] = low[l] == high[l];
        offset[g * N + l] = low[l];
        fixed[g * N + l] = static_cast<double>(low[l]);
      }
    }
    return true;
  }

  // Whether the phasors are finite: then so are h and every value the rotation gives.
  template <int STAGES>
  static bool finitePhasors(const channelRun& r) noexcept {
    for (int i = 0; i < 4 * STAGES; ++i) {
      const double x = r.voices[i];
      if (!(x - x == 0)) return false;
    }
    return true;
  }

  // Stage 3: the centre taps of the block (the ring's cells up to the first one the block
  // writes, then the block's own input), then the input into the ring.
  static void centreAndWrite(channelRun& r, const float* in, int count, float* centre) noexcept {
    const int end = r.delaySize + 8;
    float* const b = r.buffer;
    int input = r.input;
    copyCentre(r, in, count, centre);
    for (int j = 0; j < count;) {
      const int n = count - j < end - input ? count - j : end - input;
      std::memcpy(b + input, in + j, static_cast<std::size_t>(n) * sizeof(float));
      input += n;
      j += n;
      if (input == end) {
        copyGuard(b, end);
        input = kernelGuard;
      }
    }
    r.input = input;
  }

  // Stage 4 for samples [0, padded): the centre tap and the voices from their records, K
  // groups of N samples at a time; each voice of a group in voice order, rounded after each.
  template <int STAGES, int G>
  static void sum(const channelRun& r, int padded, const tapTable<G>& taps, const bool* steady,
                  const int* offset, const double* fixed, const float* centre,
                  float* mixed) noexcept {
    const int period = r.delaySize + 4;
    const ringLayout ring(r);
    const int slots = ring.slots;
    const double* const records = ring.windows;
    const D dryGain = V::set1(1 - r.mix);
    const D stageMix = V::set1(r.stageMix);
    const D half = V::set1(0.5);
    const I ramp = V::rampi();
    const I lastSlot = V::set1i(slots - 1);
    const I wrap = V::set1i(slots);
    // The slot of the window completed period + 1 samples before sample 0: a voice at offset
    // m reads the one m slots on.
    int origin = r.recordSlot - period - 1;
    if (origin < 0) origin += slots;
    for (int j0 = 0; j0 < padded; j0 += N * K) {
      F out[K];
      for (int k = 0; k < K; ++k) {
        out[k] = V::narrow(V::mul(dryGain, V::widen(V::loadf(centre + j0 + k * N))));
      }
      unrolled<G>([&](auto group) {
        constexpr int g = decltype(group)::value;
        constexpr int active = STAGES - g * N < N ? STAGES - g * N : N;
        for (int k = 0; k < K; ++k) {
          const int j = j0 + k * N;
          int base = origin + j;
          if (base >= slots) base -= slots;
          const I lanes = V::addi(V::set1i(base), ramp);
          D h[N];
          V::columns(taps.h[g][j], h);
          unrolled<active>([&](auto voice) {
            constexpr int l = decltype(voice)::value;
            constexpr int v = g * N + l;
            D c3, c2, c1, x0, t;
            if (steady[v]) {
              int first = base + offset[v];
              if (first >= slots) first -= slots;
              c3 = V::loadu(ring.c3 + first);
              c2 = V::loadu(ring.c2 + first);
              c1 = V::loadu(ring.c1 + first);
              x0 = V::loadu(ring.x0 + first);
              t = V::widen(V::narrow(V::sub(h[l], V::set1(fixed[v]))));
            } else {
              const I m = V::roundToInt(V::sub(h[l], half));
              t = V::widen(V::narrow(V::sub(h[l], V::toDouble(m))));
              I slot = V::addi(lanes, m);
              slot = V::subi(slot, V::andi(V::cmpgti(slot, lastSlot), wrap));
              alignas(32) std::int32_t at[N];
              V::storei(at, V::shl2(slot));
              V::recordsAt(records, at, c3, c2, c1, x0);
            }
            const D value =
                V::add(V::mul(V::add(V::mul(V::add(V::mul(c3, t), c2), t), c1), t), x0);
            out[k] = V::narrow(V::add(V::widen(out[k]), V::mul(value, stageMix)));
          });
        }
      });
      for (int k = 0; k < K; ++k) V::storef(mixed + j0 + k * N, out[k]);
    }
  }

  // Stages 4 and 5 of one channel's block; the tail of the last group repeats the block's
  // last h and a silent centre, and its outputs are dropped.
  template <int STAGES, int G>
  static void mixAndShape(const channelRun& r, float* out, int count, tapTable<G>& taps,
                          const bool* steady, const int* offset, const double* fixed,
                          float* centre) noexcept {
    const int padded = (count + N * K - 1) / (N * K) * (N * K);
    for (int j = count; j < padded; ++j) {
      centre[j] = 0;
      for (int g = 0; g < G; ++g) {
        for (int l = 0; l < N; ++l) taps.h[g][j][l] = taps.h[g][count - 1][l];
      }
    }
    alignas(64) float mixed[kernelBlock];
    sum<STAGES, G>(r, padded, taps, steady, offset, fixed, centre, mixed);
    float* const shaped = padded == count ? out : mixed;
    if (r.legacySaturation) {
      copying::legacyCurve(mixed, shaped, padded);
    } else {
      copying::tanhCurve(mixed, shaped, padded);
    }
    if (shaped != out) {
      for (int j = 0; j < count; ++j) out[j] = mixed[j];
    }
  }

  // One block of C channels (count <= kernelBlock samples).
  template <int STAGES, int C>
  static void block(channelRun* const* r, const float* const* in, float* const* out,
                    int count) noexcept {
    constexpr int G = (STAGES + N - 1) / N;
    bool fast[C];
    bool any = false;
    for (int c = 0; c < C; ++c) {
      if (r[c]->records != nullptr) writeRecords(*r[c], in[c], count);
      fast[c] = r[c]->records != nullptr && r[c]->history >= r[c]->delaySize + 4 &&
                finitePhasors<STAGES>(*r[c]);
      any = any || fast[c];
    }
    if (any) {
      tapTable<G> table[C];
      tapTable<G>* taps[C];
      for (int c = 0; c < C; ++c) taps[c] = &table[c];
      alignas(64) double after[C][4 * kernelVoices];
      D least[C][G], most[C][G];
      oscillate<STAGES, C, G>(r, count, after, taps, least, most);
      for (int c = 0; c < C; ++c) {
        bool steady[kernelVoices];
        int offset[kernelVoices];
        double fixed[kernelVoices];
        if (!fast[c] || !classify<STAGES, G>(*r[c], least[c], most[c], steady, offset, fixed)) {
          fast[c] = false;
          continue;
        }
        std::memcpy(r[c]->voices, after[c], sizeof(after[c]));
        alignas(64) float centre[kernelBlock];
        centreAndWrite(*r[c], in[c], count, centre);
        mixAndShape<STAGES, G>(*r[c], out[c], count, table[c], steady, offset, fixed, centre);
      }
    }
    for (int c = 0; c < C; ++c) {
      if (!fast[c]) {
        channelRun* const one[1] = {r[c]};
        copying::template run<STAGES, 1>(one, &in[c], &out[c], static_cast<std::size_t>(count));
      }
      if (r[c]->records != nullptr) {
        r[c]->recordSlot += count;
        if (r[c]->recordSlot >= r[c]->recordSlots) r[c]->recordSlot -= r[c]->recordSlots;
        r[c]->history = r[c]->history > (1 << 30) ? r[c]->history : r[c]->history + count;
        r[c]->keptRecords = true;
      }
    }
  }

  template <int STAGES, int C>
  static void run(channelRun* const* r, const float* const* in, float* const* out,
                  std::size_t frames) noexcept {
    for (std::size_t done = 0; done < frames;) {
      const int count = frames - done < kernelBlock ? static_cast<int>(frames - done) : kernelBlock;
      const float* blockIn[C];
      float* blockOut[C];
      for (int c = 0; c < C; ++c) {
        blockIn[c] = in[c] + done;
        blockOut[c] = out[c] + done;
      }
      block<STAGES, C>(r, blockIn, blockOut, count);
      done += static_cast<std::size_t>(count);
    }
  }
};

// Both channels through recordKernel: side by side when together and the LFOs of both fit
// four vectors, otherwise the left channel over all frames before the right.
template <class V, int K, bool RUNS>
void runStereoRecords(channelRun* r, const float* const* in, float* const* out, std::size_t frames,
                      bool together) noexcept {
  using rk = recordKernel<V, K, RUNS>;
  if (together) {
    channelRun* const both[2] = {&r[0], &r[1]};
    bool ran = false;
    withStages(r[0].stages, [&](auto stages) {
      constexpr int n = decltype(stages)::value;
      if constexpr (2 * ((n + V::lanes - 1) / V::lanes) <= 4) {
        rk::template run<n, 2>(both, in, out, frames);
        ran = true;
      }
    });
    if (ran) return;
  }
  for (int c = 0; c < 2; ++c) {
    channelRun* const one[1] = {&r[c]};
    withStages(r[c].stages, [&](auto stages) {
      constexpr int n = decltype(stages)::value;
      rk::template run<n, 1>(one, &in[c], &out[c], frames);
    });
  }
}

}  // namespace
}  // namespace tarvinchorus::detail
