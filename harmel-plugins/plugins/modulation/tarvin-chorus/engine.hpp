#pragma once
// The chorus engine: per channel a delay line read by a centre (dry) tap and by up to eight
// voices whose read positions swing with sinusoidal LFOs, each read with 4-point cubic Hermite
// interpolation; the sum goes through the edition's saturation curve.
//
// Output is fixed bit for bit by the arithmetic. Values are rounded to single precision only
// where the code says so, and everything else is evaluated in double precision in the order
// written. A linear congruential generator seeded per instance jitters the voices' phases and
// rates in proportion to the drift setting.
//
// Threads: initialize runs where the component is set up; everything else on the audio thread.
// The host never overlaps the two for one instance, so nothing here is locked or atomic.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/error.hpp"

namespace tarvinchorus {

inline constexpr int maxStages = 8;  // voices per channel; stages are 1..8
inline constexpr int overlap = 4;    // guard cells at the start of a buffer; first ring index
// The rate the LFO step is computed for, whatever the host's.
inline constexpr double lfoClock = 44100;
inline constexpr double speedCurve = 10000;  // logarithmic curve factor of the Speed parameter

// Highest sample rate the engine sizes its delay lines for (a quarter second at this rate is
// 4 MiB per channel). Rates beyond it are refused rather than allocated.
inline constexpr double maxSampleRate = 4194304;

// The legacy edition's saturation polynomial in |x|, lowest power first.
inline constexpr std::array<double, 5> legacySaturation{1.0397137987815832, 0.5495375817049513,
                                                        2.1318413910407057, -1.4606006922712824,
                                                        0.9199635834677016};

enum class edition : std::uint8_t {
  modern = 0,       // the plain class
  legacyOrlen = 1,  // the " (Orlen)" class: polynomial saturation
  generic = 2,      // the " (Generic)" class: right voices follow left voice 4 at zero drift
};

// One complete parameter set. Sets compare field by field with IEEE equality, so a NaN never
// equals anything and always counts as a change.
struct chorusSettings {
  double speed = 0;  // LFO rate in Hz, a single-precision value widened
  double depth = 0;  // modulation depth, 0..1
  double mix = 0;    // dry/wet, 0..1
  double drift = 0;  // random jitter, 0..1
  int stages = 0;    // active voices per channel, 1..maxStages

  friend bool operator==(const chorusSettings&, const chorusSettings&) = default;
};

// One LFO as a rotating phasor: for phase p and step d, sine = -sin p, cosine = -cos p,
// stepSine = sin d, stepCosine = cos d. Advancing rotates by d, so no per-sample trigonometry.
struct oscillator {
  double sine = 0;
  double cosine = 0;
  double stepSine = 0;
  double stepCosine = 0;

  // Sets the phasor to phase and its step from speed (rounded to single precision) per lfoClock.
  void configure(double phase, double speed) noexcept;

  // Advances one sample and returns the new sine.
  double next() noexcept {
    const double s = sine * stepCosine - cosine * stepSine;
    const double c = sine * stepSine + cosine * stepCosine;
    sine = s;
    cosine = c;
    return s;
  }
};

// One delay line. With S = delaySize and E = S + 8, the ring is the cells 4..E-1 (period S + 4);
// cells 0..3 are a guard that receives a copy of E-4..E-1 at each wrap of the write index, so a
// 4-cell read window starting in the guard sees the ring cells before cell 4. Cells beyond E
// are never read. Invariants: 4 <= input < E and 4 <= dry < E.
struct channel {
  std::vector<float> buffer;  // B cells, sized by initialize
  int delaySize = 0;          // S, the modulation span in samples
  int input = 0;              // write index
  int dry = 0;                // centre-tap read index
  std::array<oscillator, maxStages> voices{};
  int stages = 0;       // active voices
  double drift = 0;     // drift last given to this channel
  double stageMix = 0;  // gain of each voice

  // What the block kernels keep of a short delay line's recent past, so that each 4-cell
  // window's Hermite coefficients are formed once instead of once per voice that reads it
  // (longer delays form them from the cells). Derived state: it never changes the output, and
  // everything that rewrites the ring outside the kernels restarts it (history = 0), after
  // which the kernels read the cells again until a whole ring period has been written.
  std::vector<double> records;  // windowRecords doubles, sized by initialize (or none)
  int recordSlots = 0;          // L, the ring of records in use for this S (see setDelay)
  int recordSlot = 0;           // slot of the next window the write index completes
  int history = 0;              // samples written since the ring was last rewritten otherwise

  // One sample before saturation, in the straightforward per-sample form. The block form
  // chorus::process gives the same bits; this one stays as its reference.
  float sample(float x, double mix) noexcept;

  // Sets S and re-places the indices; cells newly brought into the ring are zeroed.
  void setDelay(int size) noexcept;

  // Forgets the recorded past: the ring no longer holds only what the kernels wrote.
  void forgetHistory() noexcept;
};

// The records the block kernels keep for delay size S: per coefficient of the Hermite form an
// array holding a ring of recordRing(S) slots, at least S + recordMargin (the windows of the
// last S + 4 samples and of one kernel block), whose first recordRepeat(S) slots are repeated
// after its end, so that the records a voice reads over one block lie at consecutive indices.
inline constexpr int recordMargin = 128 + 8;
// The largest delay size the records are kept for. Beyond it they would no longer fit the
// processor's caches beside those of other instances, and the kernels form each window's
// coefficients from the delay line's cells instead.
inline constexpr int maxRecordedDelay = 120;
int recordRing(int delaySize) noexcept;
int recordRepeat(int delaySize) noexcept;
// Doubles from one coefficient's array to the next, a multiple of four.
int recordStride(int delaySize) noexcept;
// Doubles to allocate for the records of a buffer of cells cells (its delays up to
// maxRecordedDelay), with room to align them to 32 bytes.
std::size_t windowRecords(std::size_t cells) noexcept;

// The engine of one processor instance. The processor reads edition (fixed at creation) and
// compares seed with its own at every chunk.
struct chorus {
  ::tarvinchorus::edition edition = ::tarvinchorus::edition::modern;
  double rate = 0;                  // sample rate given to initialize
  std::uint32_t seed = 0;           // seed of the last reset
  std::uint32_t random = 0;         // generator state
  std::array<channel, 2> channels;  // 0 left, 1 right
  chorusSettings settings;          // the set last applied

  // [main-thread] Gives both channels new zeroed buffers for rate (a quarter second plus the
  // guard), then reset(seed). Allocates. Refuses a rate that is not positive or exceeds
  // maxSampleRate, or buffers that cannot be allocated, with the error
  // "invalid Tarvin Chorus sample rate %g"; the engine is then unchanged.
  support::Error initialize(double rate, std::uint32_t seed);

  // [audio-thread] Restarts generator, voices, indices and settings from seed and applies
  // factory program 0.
  void reset(std::uint32_t seed) noexcept;

  // [audio-thread] Applies what changed since the last applied set; nothing when equal.
  // A set outside the engine's domain (stages not in 1..maxStages, depth not in 0..1) is
  // ignored: the caller's parameters never produce one.
  void configure(const chorusSettings& next) noexcept;

  // [audio-thread] Runs the left channel over frames samples, then the right: each output
  // sample is shape(sample(in, settings.mix)). An output may be its own input (in place).
  // Before initialize the outputs are silent.
  void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
               std::size_t frames) noexcept;

  // [audio-thread] Zeroes both delay lines; indices, voices, generator and settings stay.
  void clearDelayLines() noexcept;

  // The edition's saturation of one sample.
  float shape(float value) const noexcept;

  // Steps of reset and configure, open to tests.
  void retune(channel& ch, double speed) noexcept;  // re-phases and re-rates the active voices
  void syncVoices() noexcept;                       // right voices follow the left's
  double randomUnit() noexcept;                     // one generator step, in [0, 1)
};

}  // namespace tarvinchorus
