#pragma once
// The block kernels that read each window's Hermite coefficients from records, or form them
// from the cells voice by voice, written once over a vector type V whose lanes serve both the
// voices (the LFOs) and the samples (the rest). Included by the translation unit of each
// instruction-set level that runs it; everything here has internal linkage.
//
// A voice at tap offset m reads, at absolute sample T, the four cells the write index left
// behind at T + m - period - 4 .. T + m - period - 1 (period = S + 4): once the ring holds only
// what the kernel itself wrote over a whole period, every window a voice can read is the
// window the write index completed at sample T + m - period - 1. The kernel keeps, per channel,
// a ring of records of those windows, the coefficients c3, c2, c1, x0 of the Hermite form in
// four arrays, each formed once when the window is completed, where the per-sample form forms
// them once per voice and sample. The records hold the same bits the per-sample form computes,
// in the same order of operations, so a voice's value differs only in where its coefficients
// come from.
//
// A block of one channel runs, when the records cover it:
//  1. the records of the windows the block completes (lanes are windows);
//  2. the LFOs and each voice's h, the unrounded tap position (lanes are voices, all groups of
//     both channels in one loop when they may run together), with its least and greatest
//     value over the block, which with bounds on the phasor tell how the voice reads its
//     records;
//  3. the centre taps, in bulk;
//  4. the voice sum, one voice after the other over the whole block (lanes are samples), each
//     adding its values to every sample's sum and rounding it, in voice order as the per-sample
//     form does; then the block's input into the delay line, in bulk; 5. the saturation curve.
// A channel without records for its delay (they are kept only for short delays, see
// maxRecordedDelay), or whose ring was rewritten less than a period ago, reads the cells
// instead: stage 1 does not apply, and each voice pass forms its windows' coefficients from its run of
// cells (see planCells).
// Otherwise (a phasor is not finite, a tap offset leaves 4 .. period, where the windows
// straddle the write index or the clamps act, or reading cells, the guard no longer repeats
// the ring's end or a tap offset spreads too far) the block runs through the window-copying
// kernel of block_kernel.hpp, which reads the cells; the records of its windows are kept all
// the same.

#include <cmath>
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
  // A voice pass takes four groups of N samples a turn, each prepared two groups ahead.
  static constexpr int turn = 4 * N;
  static constexpr int ahead = 2 * N;
  // A block of channels that keep records is at most kernelBlock samples long, which the
  // records' ring covers (recordMargin); one of channels that read their cells is up to
  // longBlock, which halves what the kernel spends on each block besides its samples.
  static constexpr int longBlock = 2 * kernelBlock;
  static_assert(kernelBlock % turn == 0);

  // h of every voice for the samples of a block, padded to a whole turn and two groups
  // beyond, which the voice passes prepare and never use. Where V::transposesTaps, a row
  // of samples per voice; otherwise the N rows of a voice group hold its samples in turn,
  // the group's N voices side by side (lanes are voices), as the LFOs leave them.
  static constexpr int tapRow = longBlock + ahead;
  //
  // Where V::transposesTaps and V::blends, and the channel reads its cells, also each voice's
  // least tap offset in every group of N samples, as a double and as an index: the LFOs form
  // them four voices at a time for what a moving voice's pass would spend a search of its
  // group and a move from the vector unit on, group by group, and whichever way the voice
  // moves, one pass serves it. A channel with records has short delays, whose voices mostly
  // keep one offset over a block and would not read them.
  static constexpr bool tablesLeast = V::transposesTaps && V::blends;
  static constexpr int leastRows = tablesLeast ? tapRow / N : 1;
  template <int G>
  struct tapTable {
    alignas(64) double h[G * N][tapRow];
    alignas(64) double least[G][leastRows][N];
    alignas(64) std::int32_t leastIndex[G][leastRows][N];
    // Voice v's h at sample j is at(v)[j * stride].
    static constexpr int stride = V::transposesTaps ? 1 : N;
    const double* at(int v) const noexcept {
      return V::transposesTaps ? h[v] : h[v / N * N] + v % N;
    }
    // Voice v's least offset in the group of sample j (a multiple of N) is lows(v)[j].
    const double* lows(int v) const noexcept { return &least[v / N][0][v % N]; }
    const std::int32_t* lowIndices(int v) const noexcept {
      return &leastIndex[v / N][0][v % N];
    }
  };

  // The ring of records, one array per coefficient, recordStride doubles apart. Slot i +
  // slots repeats slot i for i < repeat, so that the records a voice reads over a block lie at
  // consecutive indices from wherever it starts.
  struct ringLayout {
    double* c3;
    double* c2;
    double* c1;
    double* x0;
    int slots;
    int repeat;
    explicit ringLayout(const channelRun& r) noexcept
        : c3(r.records),
          c2(r.records == nullptr ? nullptr : r.records + r.recordStride),
          c1(r.records == nullptr ? nullptr : r.records + 2 * r.recordStride),
          x0(r.records == nullptr ? nullptr : r.records + 3 * r.recordStride),
          slots(r.recordSlots),
          repeat(r.recordRepeat) {}
  };

  // How a voice reads its records over a block.
  enum class path : std::uint8_t {
    steady,    // one tap offset: consecutive records from offset
    adjacent,  // four samples' offsets take at most two adjacent values: two runs, blended
    rising,    // adjacent, and the offsets never fall: a group's least is its first
    falling,   // adjacent, and the offsets never rise: a group's least is its last
    lanes,     // per sample, at index + offset, within the repeated slots
    wrapped,   // per sample, wrapped around the ring
  };
  struct voicePlan {
    path how;
    int offset;
    double fixed;  // steady: the tap offset
    int from;      // read from the cells: the first time of the voice's run, and its length
    int length;
  };

  // The records of the windows the block completes: the window completed by sample k ends
  // with in[k] and starts three samples earlier, in the ring cells before the block for
  // k < 3. Slots run on from recordSlot around the ring, each written with its repetitions.
  // A last partial group also fills a few slots ahead, which the next block writes again
  // before any voice can read them. A block with records has at most kernelBlock samples.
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
    double* const c3s = ring.c3;
    double* const c2s = ring.c2;
    double* const c1s = ring.c1;
    double* const x0s = ring.x0;
    const int slots = ring.slots;
    // The ring is at least as long as its repeated part: a slot has at most one repetition.
    const int repeat = ring.repeat;
    int slot = r.recordSlot;
    for (int k0 = 0; k0 < count; k0 += N) {
      const D xm1 = V::widen(V::loadf(x + k0));
      const D x0 = V::widen(V::loadf(x + k0 + 1));
      const D x1 = V::widen(V::loadf(x + k0 + 2));
      const D x2 = V::widen(V::loadf(x + k0 + 3));
      D c1, c2, c3;
      hermite.coefficients(xm1, x0, x1, x2, c1, c2, c3);
      V::storeu(c3s + slot, c3);
      V::storeu(c2s + slot, c2);
      V::storeu(c1s + slot, c1);
      V::storeu(x0s + slot, x0);
      if (slot < repeat) {
        V::storeu(c3s + slot + slots, c3);
        V::storeu(c2s + slot + slots, c2);
        V::storeu(c1s + slot + slots, c1);
        V::storeu(x0s + slot + slots, x0);
      }
      if (slot + N > slots) {
        // The group runs past the ring's end: its last lanes are also the first slots.
        alignas(32) double lanes[4][N];
        V::store(lanes[0], c3);
        V::store(lanes[1], c2);
        V::store(lanes[2], c1);
        V::store(lanes[3], x0);
        for (int i = slots - slot; i < N; ++i) {
          const int at = slot + i - slots;
          c3s[at] = lanes[0][i];
          c2s[at] = lanes[1][i];
          c1s[at] = lanes[2][i];
          x0s[at] = lanes[3][i];
        }
      }
      slot += N;
      if (slot >= slots) slot -= slots;
    }
  }

  // Where a voice group's least offsets go (tablesLeast; none where offsets is null); they
  // advance by N a group, as the tables lay out.
  struct lowRows {
    double* offsets;
    std::int32_t* indices;
  };

  // Stage 2 for COUNT phasor chains side by side, so that their latencies overlap and their
  // state stays in registers: each chain advances over count samples and leaves its lanes' h
  // at rows[i] (as tapTable lays out a voice group; with tablesLeast, their least offsets at
  // lows[i]), padded as tapTable says with the last value, and its least and greatest h.
  // Without TRACK every lane's h is known to be monotonic over the block, so those are its
  // first and last. LOWS says whether lows[i] are to be filled (where offsets is not null).
  template <int COUNT, bool TRACK, bool LOWS>
  static void advance(int count, D (&sine)[COUNT], D (&cosine)[COUNT],
                      const D (&stepSine)[COUNT], const D (&stepCosine)[COUNT],
                      const D (&halfSpan)[COUNT], double* const (&rows)[COUNT],
                      const lowRows (&lows)[COUNT], D (&least)[COUNT],
                      D (&most)[COUNT]) noexcept {
    const D one = V::set1(1.0);
    const D four = V::set1(4.0);
    D s0[COUNT], c0[COUNT], ss[COUNT], sc[COUNT], span[COUNT], low[COUNT], high[COUNT];
    for (int i = 0; i < COUNT; ++i) {
      s0[i] = sine[i];
      c0[i] = cosine[i];
      ss[i] = stepSine[i];
      sc[i] = stepCosine[i];
      span[i] = halfSpan[i];
      low[i] = V::set1(1e300);
      high[i] = V::set1(-1e300);
    }
    const auto next = [&](auto chain) __attribute__((always_inline)) {
      constexpr int i = decltype(chain)::value;
      const D s = V::sub(V::mul(s0[i], sc[i]), V::mul(c0[i], ss[i]));
      const D c = V::add(V::mul(s0[i], ss[i]), V::mul(c0[i], sc[i]));
      s0[i] = s;
      c0[i] = c;
      const D hj = V::add(V::mul(V::sub(one, s), span[i]), four);
      if constexpr (TRACK) {
        low[i] = V::min(low[i], hj);
        high[i] = V::max(high[i], hj);
      }
      return hj;
    };
    const int padded = (count + turn - 1) / turn * turn + ahead;
    D first[COUNT], last[COUNT];
    if constexpr (V::transposesTaps) {
      // By sample (lanes are voices), then turned into the rows of the voices, a piece of the
      // block at a time, so that the staging stays small.
      constexpr int piece = 2 * turn;
      static_assert(piece % N == 0);
      alignas(64) double lanes[COUNT][piece][N];
      // Set by the first piece (count >= 1), which the compiler cannot see.
      for (int i = 0; i < COUNT; ++i) first[i] = last[i] = V::set1(0.0);
      for (int j0 = 0; j0 < padded; j0 += piece) {
        const int end = padded - j0 < piece ? padded - j0 : piece;
        const int fresh = count - j0 < end ? (count - j0 > 0 ? count - j0 : 0) : end;
        for (int j = 0; j < fresh; ++j) {
          unrolled<COUNT>([&](auto chain) {
            constexpr int i = decltype(chain)::value;
            V::store(lanes[i][j], next(chain));
          });
        }
        for (int i = 0; i < COUNT; ++i) {
          if (j0 == 0) first[i] = V::load(lanes[i][0]);
          if (fresh > 0) last[i] = V::load(lanes[i][fresh - 1]);
          for (int j = fresh; j < end; ++j) V::store(lanes[i][j], last[i]);
          double* const to = rows[i] + j0;
          for (int j = 0; j < end; j += N) {
            D x[N];
            unrolled<N>([&](auto sample) {
              constexpr int k = decltype(sample)::value;
              x[k] = V::load(lanes[i][j + k]);
            });
            if constexpr (LOWS) {
              if (lows[i].offsets != nullptr) {
                // Rounding is monotonic: the least h gives the least offset.
                D at = x[0];
                for (int k = 1; k < N; ++k) at = V::min(at, x[k]);
                const I m = V::roundToInt(V::sub(at, V::set1(0.5)));
                V::store(lows[i].offsets + (j0 + j), V::toDouble(m));
                V::storei(lows[i].indices + (j0 + j), m);
              }
            }
            V::transpose(x);
            unrolled<N>([&](auto lane) {
              constexpr int l = decltype(lane)::value;
              V::store(to + l * tapRow + j, x[l]);
            });
          }
        }
      }
    } else {
      // By sample (lanes are voices), as the voice passes read them.
      for (int j = 0; j < count; ++j) {
        unrolled<COUNT>([&](auto chain) {
          constexpr int i = decltype(chain)::value;
          V::store(rows[i] + j * N, next(chain));
        });
      }
      for (int i = 0; i < COUNT; ++i) {
        first[i] = V::load(rows[i]);
        last[i] = V::load(rows[i] + (count - 1) * N);
        for (int j = count; j < padded; ++j) V::store(rows[i] + j * N, last[i]);
      }
    }
    for (int i = 0; i < COUNT; ++i) {
      sine[i] = s0[i];
      cosine[i] = c0[i];
      if constexpr (TRACK) {
        least[i] = low[i];
        most[i] = high[i];
      } else {
        least[i] = V::min(first[i], last[i]);
        most[i] = V::max(first[i], last[i]);
      }
    }
  }

  // One loop of stage 2 over COUNT chains, tracking the extremes unless every active lane is
  // known to be monotonic, and filling the least offsets where fillLows.
  template <int COUNT>
  static void advanceChains(bool track, bool fillLows, int count, D (&sine)[COUNT],
                            D (&cosine)[COUNT], const D (&stepSine)[COUNT],
                            const D (&stepCosine)[COUNT], const D (&halfSpan)[COUNT],
                            double* const (&rows)[COUNT], const lowRows (&lows)[COUNT],
                            D (&least)[COUNT], D (&most)[COUNT]) noexcept {
    const auto run = [&](auto tracks, auto lowest) {
      advance<COUNT, decltype(tracks)::value, decltype(lowest)::value>(
          count, sine, cosine, stepSine, stepCosine, halfSpan, rows, lows, least, most);
    };
    using yes = std::true_type;
    using no = std::false_type;
    if (track) {
      if (tablesLeast && fillLows) return run(yes{}, yes{});
      return run(yes{}, no{});
    }
    if (tablesLeast && fillLows) return run(no{}, yes{});
    run(no{}, no{});
  }

  // Whether any active voice of group g of a channel is not known to be monotonic.
  template <int STAGES>
  static bool unsure(const int* direction, int g) noexcept {
    for (int l = 0; l < N && g * N + l < STAGES; ++l) {
      if (direction[g * N + l] == 0) return true;
    }
    return false;
  }

  // Stage 2 for C channels: advances the phasors over count samples into after[c] (in the
  // layout of channelRun::voices) and leaves each voice's h, with each voice group's least and
  // greatest value over the block, and where cells[c] (the channel reads its cells) the least
  // offsets of tapTable. r itself is not changed, so a channel can still start the block over.
  template <int STAGES, int C, int G>
  static void oscillate(channelRun* const* r, const bool* cells, int count,
                        double (*after)[4 * kernelVoices], tapTable<G>* const* taps,
                        D (&least)[C][G], D (&most)[C][G], int (*direction)[kernelVoices],
                        bool (*slow)[kernelVoices]) noexcept {
    D sine[C][G], cosine[C][G], stepSine[C][G], stepCosine[C][G];
    D halfSpan[C];
    for (int c = 0; c < C; ++c) {
      // Lanes past the active voices run whatever phasor is there; their h is never read.
      for (int g = 0; g < G; ++g) {
        V::phasors(r[c]->voices + 4 * N * g, sine[c][g], cosine[c][g], stepSine[c][g],
                   stepCosine[c][g]);
      }
      halfSpan[c] = V::set1(static_cast<double>(r[c]->delaySize) * 0.5);
      for (int g = 0; g < G; ++g) {
        int slowLanes, rising, falling;
        promise(count, sine[c][g], cosine[c][g], stepSine[c][g], stepCosine[c][g], halfSpan[c],
                &slowLanes, &rising, &falling);
        for (int l = 0; l < N; ++l) {
          slow[c][g * N + l] = (slowLanes >> l & 1) != 0;
          direction[c][g * N + l] = (rising >> l & 1) - (falling >> l & 1);
        }
      }
    }
    // The groups of both channels, at most four, in one loop: four chains hide the latency
    // of the rotation better than two do, even where their state spills.
    constexpr int chains = C * G;
    static_assert(chains <= 4);
    D s[chains], co[chains], ss[chains], sc[chains], span[chains], low[chains], high[chains];
    double* rows[chains];
    lowRows lows[chains];
    bool track = false;
    bool anyCells = false;
    for (int c = 0; c < C; ++c) {
      for (int g = 0; g < G; ++g) {
        const int i = c * G + g;
        s[i] = sine[c][g];
        co[i] = cosine[c][g];
        ss[i] = stepSine[c][g];
        sc[i] = stepCosine[c][g];
        span[i] = halfSpan[c];
        rows[i] = taps[c]->h[g * N];
        lows[i] = {cells[c] ? taps[c]->least[g][0] : nullptr, taps[c]->leastIndex[g][0]};
        track = track || unsure<STAGES>(direction[c], g);
        anyCells = anyCells || cells[c];
      }
    }
    advanceChains<chains>(track, anyCells, count, s, co, ss, sc, span, rows, lows, low, high);
    for (int c = 0; c < C; ++c) {
      for (int g = 0; g < G; ++g) {
        const int i = c * G + g;
        sine[c][g] = s[i];
        cosine[c][g] = co[i];
        least[c][g] = low[i];
        most[c][g] = high[i];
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

  // What the phasors of a voice group (lanes are voices) promise over the next count samples.
  // The rotation moves the sine or the cosine by at most R motion a step, motion = |1 -
  // stepCosine| + |stepSine|, R the larger of |sine| and |cosine|, which grows by at most
  // |stepCosine| + |stepSine| a step. The margins are many times the rounding of every
  // operation on the way; a lane that is not finite promises nothing.
  //  - slow: any four consecutive h lie less than one apart, so that the tap offsets of a
  //    group of four samples take at most two adjacent values;
  //  - rising, falling: h is monotonic. The computed sine s' = fl(fl(s stepCosine) -
  //    fl(c stepSine)) is at least s when -c stepSine >= |s| |1 - stepCosine| plus the
  //    rounding of both products; over the block the cosine keeps its sign and at least |c| -
  //    count R motion of its size. h is a falling function of s, and the tap offset a rising
  //    function of h.
  static void promise(int count, D sine, D cosine, D stepSine, D stepCosine, D halfSpan,
                      int* slow, int* rising, int* falling) noexcept {
    const D one = V::set1(1.0);
    const D gain = V::add(V::abs(stepCosine), V::abs(stepSine));
    D grow = V::max(V::mul(gain, V::set1(1 + 1e-15)), one);
    for (int n = 1; n < count; n *= 2) grow = V::mul(grow, grow);
    const D radius =
        V::mul(V::mul(V::max(V::abs(sine), V::abs(cosine)), grow), V::set1(1 + 1e-12));
    const D motion = V::add(V::add(V::abs(V::sub(one, stepCosine)), V::abs(stepSine)),
                            V::mul(V::set1(1e-15), gain));
    const D reach = V::mul(V::mul(radius, motion), V::set1(1 + 1e-12));
    const D step = V::add(V::mul(halfSpan, reach),
                          V::mul(V::set1(1e-14),
                                 V::add(V::mul(halfSpan, V::add(one, radius)), V::set1(8.0))));
    *slow = V::lessMask(V::mul(V::set1(3.0), step), V::set1(0.99));
    const D least =
        V::sub(V::abs(cosine), V::mul(V::set1(static_cast<double>(count)), reach));
    const D pull = V::mul(V::mul(least, V::abs(stepSine)), V::set1(1 - 1e-12));
    const D drag = V::mul(radius, V::add(V::mul(V::abs(V::sub(one, stepCosine)),
                                                V::set1(1 + 1e-12)),
                                         V::mul(V::set1(1e-15), gain)));
    const int sure = V::lessMask(V::set1(0.0), least) & V::lessMask(drag, pull);
    const D turn = V::mul(cosine, stepSine);
    *rising = sure & V::lessMask(V::set1(0.0), turn);
    *falling = sure & V::lessMask(turn, V::set1(0.0));
  }

  // Whether the records serve the block and how each voice reads them: a voice's tap offset
  // m = RoundToEven(h - 0.5) lies between those of its least and greatest h, since rounding
  // is monotonic; it must stay in 4 .. period, where the clamps of the per-sample form change
  // nothing and no window straddles the write index.
  template <int STAGES, int G>
  static bool classify(const channelRun& r, const bool* slow, const int* direction,
                       const D (&least)[G], const D (&most)[G], voicePlan* plan) noexcept {
    const int period = r.delaySize + 4;
    const int slots = r.recordSlots;
    // Records a voice may read past its first one within the repeated slots.
    const int reach = r.recordRepeat - (kernelBlock + 8);
    // The slot of the window completed period + 1 samples before sample 0: a voice at offset
    // m reads the one m slots on.
    int origin = r.recordSlot - period - 1;
    if (origin < 0) origin += slots;
    int low[kernelVoices], high[kernelVoices];
    offsetBounds<STAGES>(least, most, low, high);
    for (int v = 0; v < STAGES; ++v) {
      if (!inRing(low[v], high[v], period)) return false;
      int first = origin + low[v];
      if (first >= slots) first -= slots;
      if (low[v] == high[v]) {
        plan[v] = {path::steady, first, static_cast<double>(low[v]), 0, 0};
      } else if (high[v] - low[v] <= reach) {
        plan[v] = {moving(slow[v], direction[v]), first - low[v], 0, 0, 0};
      } else {
        plan[v] = {path::wrapped, origin, 0, 0, 0};
      }
    }
    return true;
  }

  // Each active voice's least and greatest tap offset over the block, from its least and
  // greatest h. A value beyond int converts to INT_MIN, which inRing refuses.
  template <int STAGES, int G>
  static void offsetBounds(const D (&least)[G], const D (&most)[G], int* low,
                           int* high) noexcept {
    const D half = V::set1(0.5);
    for (int g = 0; g < G; ++g) {
      alignas(32) std::int32_t lo[N];
      alignas(32) std::int32_t hi[N];
      V::storei(lo, V::roundToInt(V::sub(least[g], half)));
      V::storei(hi, V::roundToInt(V::sub(most[g], half)));
      for (int l = 0; l < N && g * N + l < STAGES; ++l) {
        low[g * N + l] = lo[l];
        high[g * N + l] = hi[l];
      }
    }
  }

  // Whether a voice's offsets stay in 4 .. period over the block.
  static bool inRing(int low, int high, int period) noexcept {
    return low >= 4 && low <= period && high >= 4 && high <= period;
  }

  // How a voice whose offset changes within the block reads its windows.
  static path moving(bool slow, int direction) noexcept {
    if (!V::blends || !slow) return path::lanes;
    return direction > 0 ? path::rising : direction < 0 ? path::falling : path::adjacent;
  }

  // Whether the phasors are finite: then so are h and every value the rotation gives.
  template <int STAGES>
  static bool finitePhasors(const channelRun& r) noexcept {
    static_assert(4 * STAGES % N == 0);
    // x - x is 0 for a finite x and NaN otherwise, which no compare finds below 1.
    const D one = V::set1(1.0);
    int finite = (1 << N) - 1;
    for (int i = 0; i < 4 * STAGES; i += N) {
      const D x = V::loadu(r.voices + i);
      finite &= V::lessMask(V::abs(V::sub(x, x)), one);
    }
    return finite == (1 << N) - 1;
  }

  // Stage 3's second half: the block's input into the ring.
  static void writeInput(channelRun& r, const float* in, int count) noexcept {
    const int end = r.delaySize + 8;
    float* const b = r.buffer;
    int input = r.input;
    for (int j = 0; j < count;) {
      const int n = count - j < end - input ? count - j : end - input;
      std::memcpy(b + input, in + j, static_cast<std::size_t>(n) * sizeof(float));
      input += n;
      j += n;
      if (input == end) {
        // The guard repeats the ring's last cells; taken from the input they were just
        // written from, the loads need not wait for those stores.
        if (n >= kernelGuard) {
          std::memcpy(b, in + j - kernelGuard, kernelGuard * sizeof(float));
        } else {
          copyGuard(b, end);
        }
        input = kernelGuard;
      }
    }
    r.input = input;
  }

  // What every voice pass shares: the ring, the gains, and the sums it adds to; the channel
  // and the block's input, for the passes that read the cells.
  struct voiceSum {
    ringLayout ring;
    D dryGain;
    D stageMix;
    const float* centre;
    float* mixed;
    int padded;
    const channelRun* channel;
    const float* in;
    int count;
  };

  // What a voice pass reads of a voice's rows of the tap table.
  struct voiceTaps {
    const double* h;
    const double* lows;
    const std::int32_t* lowIndices;
  };

  // One voice over samples [0, padded), reading its records as HOW says or, with CELLS,
  // forming its windows' coefficients from its run of cells (see planCells); the first voice
  // starts every sum from the centre tap.
  template <path HOW, bool FIRST, bool CELLS>
  static void voicePass(const voiceSum& a, const voiceTaps& taps,
                        const voicePlan& plan) noexcept {
    const double* const h = taps.h;
    const double* const lows = taps.lows;
    const std::int32_t* const lowIndices = taps.lowIndices;
    static_assert(!CELLS || HOW != path::wrapped, "a run of cells never wraps");
    constexpr int stride = tapTable<1>::stride;
    // With CELLS, the coefficients of every window of the run, formed first: a loop of short
    // independent chains, which leaves the voice pass itself the records' short ones.
    constexpr bool early = CELLS && V::formsAhead;
    alignas(64) double formed[early ? 4 : 1][early ? cellRun : 1];
    alignas(64) float copy[CELLS ? cellRun : 1];
    const float* cells = nullptr;
    if constexpr (CELLS) {
      cells = runCells(*a.channel, a.in, a.count, plan.from, plan.length, copy);
      if constexpr (early) formCoefficients(cells, plan.length - 3, formed);
    }
    // Locals throughout: the stores into the sums may alias anything the compiler cannot see
    // is private.
    const double* const c3s = early ? formed[0] : a.ring.c3;
    const double* const c2s = early ? formed[1] : a.ring.c2;
    const double* const c1s = early ? formed[2] : a.ring.c1;
    const double* const x0s = early ? formed[3] : a.ring.x0;
    const float* const centre = a.centre;
    float* const mixed = a.mixed;
    const int padded = a.padded;
    const D dryGain = a.dryGain;
    const D stageMix = a.stageMix;
    const D half = V::set1(0.5);
    const D fixed = V::set1(plan.fixed);
    const int offset = plan.offset;
    const int slots = a.ring.slots;
    const I ramp = V::rampi();
    const I lastSlot = V::set1i(slots - 1);
    const I wrap = V::set1i(slots);
    // Each group's tap fraction and where its records lie are formed two groups ahead of its
    // Hermite value and sum, so that the loads and arithmetic of a group find their inputs
    // ready rather than waiting on one long chain.
    struct prepared {
      D t;
      D further;
      std::ptrdiff_t at;
      I slot;
    };
    const auto prepare = [&](std::ptrdiff_t j) __attribute__((always_inline)) {
      prepared p{};
      D hj;
      if constexpr (stride == 1) {
        hj = V::load(h + j);
      } else {
        hj = V::column(h + j * stride);
      }
      if constexpr (HOW == path::steady) {
        p.t = V::widen(V::narrow(V::sub(hj, fixed)));
        p.at = offset + j;
      } else if constexpr (HOW == path::adjacent || HOW == path::rising ||
                           HOW == path::falling) {
        // The lanes past the group's least offset read one record further on.
        const D m = V::roundd(V::sub(hj, half));
        p.t = V::widen(V::narrow(V::sub(hj, m)));
        if constexpr (tablesLeast && CELLS) {
          // The group's least offset as the LFOs left it (tapTable).
          p.further = V::sub(V::broadcastFrom(lows + j), m);
          p.at = offset + j + lowIndices[j];
        } else {
          D least;
          if constexpr (HOW == path::rising) {
            least = V::broadcastFirst(m);
          } else if constexpr (HOW == path::falling) {
            least = V::broadcastLast(m);
          } else {
            least = V::hmin(m);
          }
          p.further = V::sub(least, m);  // negative in those lanes, +0 elsewhere
          p.at = offset + j + V::firstIndex(least);
        }
      } else {
        const I m = V::roundToInt(V::sub(hj, half));
        p.t = V::widen(V::narrow(V::sub(hj, V::toDouble(m))));
        if constexpr (HOW == path::lanes) {
          p.slot = m;
          p.at = offset + j;
        } else {
          int base = offset + j;
          if (base >= slots) base -= slots;
          const I slot = V::addi(V::addi(ramp, V::set1i(base)), m);
          p.slot = V::subi(slot, V::andi(V::cmpgti(slot, lastSlot), wrap));
        }
      }
      return p;
    };
    const auto finish = [&](std::ptrdiff_t j, const prepared& ready)
        __attribute__((always_inline)) {
      const D t = ready.t;
      D c3, c2, c1, x0;
      if constexpr (CELLS && !early) {
        cellCoefficients<HOW>(cells, ready.at, ready.further, ready.slot, c3, c2, c1, x0);
      } else if constexpr (HOW == path::steady) {
        c3 = V::loadu(c3s + ready.at);
        c2 = V::loadu(c2s + ready.at);
        c1 = V::loadu(c1s + ready.at);
        x0 = V::loadu(x0s + ready.at);
      } else if constexpr (HOW == path::adjacent || HOW == path::rising || HOW == path::falling) {
        const std::ptrdiff_t at = ready.at;
        const D further = ready.further;
        c3 = V::blend(further, V::loadu(c3s + at + 1), V::loadu(c3s + at));
        c2 = V::blend(further, V::loadu(c2s + at + 1), V::loadu(c2s + at));
        c1 = V::blend(further, V::loadu(c1s + at + 1), V::loadu(c1s + at));
        x0 = V::blend(further, V::loadu(x0s + at + 1), V::loadu(x0s + at));
      } else {
        if constexpr (HOW == path::lanes) {
          const std::ptrdiff_t at = ready.at;
          V::gatherRun(ready.slot, c3s + at, c2s + at, c1s + at, x0s + at, c3, c2, c1, x0);
        } else {
          V::gather(ready.slot, c3s, c2s, c1s, x0s, c3, c2, c1, x0);
        }
      }
      const D value = V::add(V::mul(V::add(V::mul(V::add(V::mul(c3, t), c2), t), c1), t), x0);
      F sum;
      if constexpr (FIRST) {
        sum = V::narrow(V::mul(dryGain, V::widen(V::loadf(centre + j))));
      } else {
        sum = V::loadf(mixed + j);
      }
      V::storef(mixed + j, V::narrow(V::add(V::widen(sum), V::mul(value, stageMix))));
    };
    // Four groups a turn, so that every prepared value stays where it was formed.
    static_assert(turn == 4 * N && ahead == 2 * N);
    prepared p0 = prepare(0);
    prepared p1 = prepare(N);
    for (std::ptrdiff_t j = 0; j < padded; j += turn) {
      const prepared p2 = prepare(j + 2 * N);
      finish(j, p0);
      const prepared p3 = prepare(j + 3 * N);
      finish(j + N, p1);
      p0 = prepare(j + 4 * N);
      finish(j + 2 * N, p2);
      p1 = prepare(j + 5 * N);
      finish(j + 3 * N, p3);
    }
  }

  template <bool FIRST, bool CELLS, int G>
  static void voice(const voiceSum& a, const tapTable<G>& taps, int v,
                    const voicePlan& plan) noexcept {
    const voiceTaps row{taps.at(v), taps.lows(v), taps.lowIndices(v)};
    // Reading the least offsets of tapTable, one pass serves every slow voice.
    constexpr bool oneWay = tablesLeast && CELLS;
    switch (plan.how) {
      case path::steady:
        return voicePass<path::steady, FIRST, CELLS>(a, row, plan);
      case path::adjacent:
        if constexpr (V::blends) return voicePass<path::adjacent, FIRST, CELLS>(a, row, plan);
        return;
      case path::rising:
        if constexpr (oneWay) {
          return voicePass<path::adjacent, FIRST, CELLS>(a, row, plan);
        } else if constexpr (V::blends) {
          return voicePass<path::rising, FIRST, CELLS>(a, row, plan);
        }
        return;
      case path::falling:
        if constexpr (oneWay) {
          return voicePass<path::adjacent, FIRST, CELLS>(a, row, plan);
        } else if constexpr (V::blends) {
          return voicePass<path::falling, FIRST, CELLS>(a, row, plan);
        }
        return;
      case path::lanes:
        return voicePass<path::lanes, FIRST, CELLS>(a, row, plan);
      case path::wrapped:
        if constexpr (!CELLS) return voicePass<path::wrapped, FIRST, CELLS>(a, row, plan);
        return;
    }
  }

  // Reading the windows from the delay line itself. A voice at tap offset m reads, at sample j
  // of the block, the window whose first cell holds the sample of time j + m - period - 4
  // (time 0 is the block's first sample; every time lies in -period .. j - 1). Over a block a
  // voice's windows lie in one run of consecutive times, indexed by k = j + m from the voice's
  // least offset on. Before the block is written, the ring holds every time before 0 and the
  // block's input every time after; the voice pass widens its run from them once, and forms
  // each window's Hermite coefficients from four consecutive values of it, as the per-sample
  // form forms them from the window's cells.
  static constexpr int cellReach = 2 * longBlock;  // greatest spread of a voice's tap offset
  static constexpr int cellRun = longBlock + cellReach + 8;
  static_assert(cellRun >= longBlock + cellReach + 4 + N);

  // Plans how each voice reads its run over the block. False where the cells cannot serve: a
  // tap offset outside 4 .. period, a spread beyond cellReach, or guard cells that no longer
  // repeat the ring's last cells (the delay size changed since the last wrap), which the
  // per-sample form reads as they stand.
  template <int STAGES, int G>
  static bool planCells(const channelRun& r, int padded, const bool* slow, const int* direction,
                        const D (&least)[G], const D (&most)[G], const tapTable<G>& taps,
                        voicePlan* plan) noexcept {
    const int period = r.delaySize + 4;
    const int end = r.delaySize + 8;
    const float* const b = r.buffer;
    if (std::memcmp(b, b + end - kernelGuard, kernelGuard * sizeof(float)) != 0) return false;
    int low[kernelVoices], high[kernelVoices];
    offsetBounds<STAGES>(least, most, low, high);
    for (int v = 0; v < STAGES; ++v) {
      if (!inRing(low[v], high[v], period) || high[v] - low[v] > cellReach) return false;
      voicePlan& p = plan[v];
      // The first and last window the pass may read, counted from the voice's least offset.
      // The run reaches past the block's last sample for the padding, whose results are
      // dropped: its last value is the last that a pass over padded samples reads.
      int first = 0;
      int last = padded + high[v] - low[v];
      if (V::formsAhead && tablesLeast && low[v] != high[v] && slow[v]) {
        // A slow voice's window j + m never falls from one sample to the next, so its first
        // and last group bound them: a voice whose offset falls over the block reads fewer
        // windows than the block has samples, which saves forming the others ahead. The
        // offsets of a slow voice's group lie in its least and the next.
        const std::int32_t* const least = taps.lowIndices(v);
        const int lastOffset = least[padded - N] + 1;
        first = least[0] - low[v];
        last = padded + (lastOffset < high[v] ? lastOffset : high[v]) - low[v];
      }
      p.offset = (low[v] == high[v] ? 0 : -low[v]) - first;
      p.from = low[v] - period - 4 + first;
      p.length = last - first + 4;
      p.how = low[v] == high[v] ? path::steady : moving(slow[v], direction[v]);
      p.fixed = low[v] == high[v] ? static_cast<double>(low[v]) : 0;
    }
    return true;
  }

  // Asks for the cells each voice's run will read over the next count samples, from where its
  // phasor stands now, so that their way from the outer caches overlaps the LFOs' work.
  template <int STAGES>
  static void prefetchRuns(const channelRun& r, int count) noexcept {
    const int period = r.delaySize + 4;
    const float* const b = r.buffer;
    const double halfSpan = static_cast<double>(r.delaySize) * 0.5;
    constexpr int line = 64 / sizeof(float);
    for (int v = 0; v < STAGES; ++v) {
      const double h = (1 - r.voices[4 * v]) * halfSpan + 4;
      if (!(h >= 4 && h <= period)) continue;
      // The first time sample 0 reads, less a margin for the way the tap moves.
      int time = static_cast<int>(h) - period - 4 - 2 * line;
      const int last = time + count + 4 * line < 0 ? time + count + 4 * line : 0;
      if (time < -period) time = -period;
      for (; time < last; time += line) {
        int cell = r.input + time;
        if (cell < kernelGuard) cell += period;
        __builtin_prefetch(b + cell);
      }
    }
  }

  // A voice's run: the cells of the times from, from + 1, ... as they stand before the block
  // is written, with the block's input for times from 0 on and 0 past the block; and N - 1
  // values more, which only the last partial group of formCoefficients reads. Where all of it
  // lies in consecutive ring cells, those; otherwise a copy in copy.
  static const float* runCells(const channelRun& r, const float* in, int count, int from,
                               int length, float* copy) noexcept {
    const int period = r.delaySize + 4;
    const int end = r.delaySize + 8;
    const float* const b = r.buffer;
    int cell = r.input + from;
    if (cell < kernelGuard) cell += period;
    if (from + length <= 0 && cell + length + N <= end) return b + cell;
    int k = 0;
    if (from < 0) {
      const int old = -from < length ? -from : length;
      while (k < old) {
        int piece = end - cell;
        if (piece > old - k) piece = old - k;
        std::memcpy(copy + k, b + cell, static_cast<std::size_t>(piece) * sizeof(float));
        k += piece;
        cell = kernelGuard;
      }
    }
    const int t = from + k;
    const int fresh = count - t < length - k ? count - t : length - k;
    if (fresh > 0) {
      std::memcpy(copy + k, in + t, static_cast<std::size_t>(fresh) * sizeof(float));
      k += fresh;
    }
    for (; k < length + N; ++k) copy[k] = 0;
    return copy;
  }

  // The coefficients c3, c2, c1, x0 of the windows cells[k .. k + 3], k < windows, into
  // formed[0 .. 3] (a last partial group runs on into the arrays' slack). A window's values
  // are widened floats, so 2.5 x0, 2 x1 and every halving are exact: fused with them, each
  // multiply-add rounds as the add or subtract it replaces.
  static void formCoefficients(const float* cells, int windows,
                               double (*formed)[cellRun]) noexcept {
    const D half = V::set1(0.5);
    const D two = V::set1(2.0);
    const D oneAndHalf = V::set1(1.5);
    const D twoAndHalf = V::set1(2.5);
    const hermiteForm<V> hermite;
    // Each group's windows are its N cells and the next group's, shifted: one conversion a
    // group.
    D next = V::widen(V::loadf(cells));
    for (int k = 0; k < windows; k += N) {
      const D xm1 = next;
      next = V::widen(V::loadf(cells + k + N));
      D x0, x1, x2;
      V::shifted(xm1, next, x0, x1, x2);
      D c1, c2, c3;
      if constexpr (V::fuses) {
        c1 = V::fmsub(x1, half, V::mul(xm1, half));
        c2 = V::fnmadd(x2, half, V::fmadd(x1, two, V::fnmadd(x0, twoAndHalf, xm1)));
        c3 = V::fmadd(V::sub(x2, xm1), half, V::mul(V::sub(x0, x1), oneAndHalf));
      } else {
        hermite.coefficients(xm1, x0, x1, x2, c1, c2, c3);
      }
      V::store(formed[0] + k, c3);
      V::store(formed[1] + k, c2);
      V::store(formed[2] + k, c1);
      V::store(formed[3] + k, x0);
    }
  }

  // The coefficients of a group's windows straight from a voice's run of cells, for the
  // instruction sets where forming them ahead costs more than it saves: at is where the
  // group's least offset puts its first window (further: the lanes one cell on), slot the
  // lanes' own offsets for the lanes path.
  template <path HOW>
  static void cellCoefficients(const float* cells, std::ptrdiff_t at, D further, I slot,
                               D& c3, D& c2, D& c1, D& x0) noexcept {
    D xm1, x1, x2;
    const float* const w = cells + at;
    if constexpr (HOW == path::steady) {
      xm1 = V::widen(V::loadf(w));
      x0 = V::widen(V::loadf(w + 1));
      x1 = V::widen(V::loadf(w + 2));
      x2 = V::widen(V::loadf(w + 3));
    } else if constexpr (HOW == path::adjacent || HOW == path::rising ||
                         HOW == path::falling) {
      const D w1 = V::widen(V::loadf(w + 1));
      const D w2 = V::widen(V::loadf(w + 2));
      const D w3 = V::widen(V::loadf(w + 3));
      xm1 = V::blend(further, w1, V::widen(V::loadf(w)));
      x0 = V::blend(further, w2, w1);
      x1 = V::blend(further, w3, w2);
      x2 = V::blend(further, V::widen(V::loadf(w + 4)), w3);
    } else {
      V::windowsAt(w, slot, xm1, x0, x1, x2);
    }
    const hermiteForm<V> hermite;
    hermite.coefficients(xm1, x0, x1, x2, c1, c2, c3);
  }

  // The tanh curve of block_kernel.hpp's kernel, the same operations in three passes over
  // the block: each sample's operations form one long chain, and shorter chains let the
  // processor keep more samples in flight.
  static void tanhCurve(const float* mixed, float* out, int padded) noexcept {
    alignas(64) double fraction[longBlock];
    alignas(64) double scale[longBlock];
    const D one = V::set1(1.0);
    const F saturates = V::set1f(32.0f);
    F wild = V::set1f(0.0f);  // lanes that saw a NaN or |x| >= 32
    const D magic = V::set1(6755399441055744.0);
    for (int j = 0; j < padded; j += N) {
      const F v = V::loadf(mixed + j);
      wild = V::orf(wild, V::cmpnltf(V::absf(v), saturates));
      const D x = V::widen(v);
      const D y = V::widen(V::narrow(V::mul(V::set1(2.885390043258667), x)));
      // y + 1.5 2^52 rounds y to the integer n in its low bits, as a conversion would, and
      // leaves 2^n to integer adds and shifts rather than to conversions.
      const D big = V::add(y, magic);
      V::store(fraction + j, V::sub(y, V::sub(big, magic)));
      V::store(scale + j, V::pow2Low(big));
    }
    for (int j = 0; j < padded; j += N) {
      const D f = V::load(fraction + j);
      D q = V::add(V::mul(V::set1(0.0096054058521986), f), V::set1(0.05595384165644646));
      q = V::add(V::mul(q, f), V::set1(0.24023962020874023));
      q = V::add(V::mul(q, f), V::set1(0.6931183338165283));
      q = V::add(V::mul(q, f), one);
      V::store(scale + j, V::widen(V::narrow(V::mul(q, V::load(scale + j)))));
    }
    if (!V::anyf(wild)) {
      for (int j = 0; j < padded; j += N) {
        const D e = V::load(scale + j);
        V::storef(out + j, V::narrow(V::div(V::sub(e, one), V::add(one, e))));
      }
      return;
    }
    for (int j = 0; j < padded; j += N) {
      const F v = V::loadf(mixed + j);
      const D e = V::load(scale + j);
      F result = V::narrow(V::div(V::sub(e, one), V::add(one, e)));
      // |x| >= 32 saturates to +-1; NaN passes unchanged (ordered compare: false for NaN).
      const F big = V::cmpgef(V::absf(v), saturates);
      result = V::selectf(big, V::orf(V::andf(v, V::set1f(-0.0f)), V::set1f(1.0f)), result);
      V::storef(out + j, V::selectf(V::cmpunordf(v, v), v, result));
    }
  }

  static int paddedCount(int count) noexcept { return (count + turn - 1) / turn * turn; }

  // Stages 3 to 5 of one channel's block: the centre taps (the ring's cells up to the first
  // one the block writes, then the block's own input), the voice sum from the records or, with
  // CELLS, from the cells, the block's input into the ring (after the sum, which may read the
  // cells it overwrites), then the curve (so that the output may be the input). The tail of
  // the last group repeats the block's last h (stage 2 left it so) and a silent centre, and
  // its outputs are dropped.
  template <int STAGES, int G, bool CELLS>
  static void mixAndShape(channelRun& r, const float* in, float* out, int count,
                          const tapTable<G>& taps, const voicePlan* plan) noexcept {
    const int padded = paddedCount(count);
    alignas(64) float centre[longBlock];
    copyCentre(r, in, count, centre);
    for (int j = count; j < padded; ++j) centre[j] = 0;
    alignas(64) float mixed[longBlock];
    const voiceSum a{ringLayout(r), V::set1(1 - r.mix), V::set1(r.stageMix), centre, mixed,
                     padded, &r, in, count};
    voice<true, CELLS>(a, taps, 0, plan[0]);
    for (int v = 1; v < STAGES; ++v) voice<false, CELLS>(a, taps, v, plan[v]);
    writeInput(r, in, count);
    shapeBlock(r.legacySaturation, &copying::legacyCurve, &tanhCurve, mixed, out, count,
               padded);
  }

  // One block of C channels (count <= longBlock samples, kernelBlock where any keeps records).
  template <int STAGES, int C>
  static void block(channelRun* const* r, const float* const* in, float* const* out,
                    int count) noexcept {
    constexpr int G = (STAGES + N - 1) / N;
    bool fast[C];
    bool recorded[C];  // whether the records serve; otherwise the cells may
    bool any = false;
    for (int c = 0; c < C; ++c) {
      if (r[c]->records != nullptr) writeRecords(*r[c], in[c], count);
      fast[c] = finitePhasors<STAGES>(*r[c]);
      recorded[c] = r[c]->records != nullptr && r[c]->history >= r[c]->delaySize + 4;
      if (fast[c] && !recorded[c]) prefetchRuns<STAGES>(*r[c], count);
      any = any || fast[c];
    }
    if (any) {
      tapTable<G> table[C];
      tapTable<G>* taps[C];
      for (int c = 0; c < C; ++c) taps[c] = &table[c];
      alignas(64) double after[C][4 * kernelVoices];
      D least[C][G], most[C][G];
      int direction[C][kernelVoices];
      bool slow[C][kernelVoices];
      bool cells[C];
      for (int c = 0; c < C; ++c) cells[c] = !recorded[c];
      oscillate<STAGES, C, G>(r, cells, count, after, taps, least, most, direction, slow);
      for (int c = 0; c < C; ++c) {
        voicePlan plan[kernelVoices];
        if (!fast[c]) continue;
        if (recorded[c] ? !classify<STAGES, G>(*r[c], slow[c], direction[c], least[c], most[c],
                                                plan)
                        : !planCells<STAGES, G>(*r[c], paddedCount(count), slow[c],
                                                direction[c], least[c], most[c], table[c],
                                                plan)) {
          fast[c] = false;
          continue;
        }
        std::memcpy(r[c]->voices, after[c], sizeof(after[c]));
        if (recorded[c]) {
          mixAndShape<STAGES, G, false>(*r[c], in[c], out[c], count, table[c], plan);
        } else {
          mixAndShape<STAGES, G, true>(*r[c], in[c], out[c], count, table[c], plan);
        }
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
    bool records = false;
    for (int c = 0; c < C; ++c) records = records || r[c]->records != nullptr;
    const int most = records ? kernelBlock : longBlock;
    for (std::size_t done = 0; done < frames;) {
      const int count = frames - done < static_cast<std::size_t>(most)
                            ? static_cast<int>(frames - done)
                            : most;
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
