/*
 * Sets up and retunes the chorus, and gives the per-sample form of its delay line and voices.
 * Parameter changes enter through chorus::configure, which compares them with the stored settings
 * and passes only the differences on to retune, setDelay and the mix gain. initialize sizes the
 * buffers from the sample rate and then calls reset, which needs both and itself ends in
 * configure. The two channels draw from one random generator, so the order and number of retune
 * calls decide every later phase and rate.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "ostrel-dsp/dsp/effects/polynomial.hpp"
#include "ostrel-dsp/dsp/effects/saturation.hpp"
#include "ostrel-dsp/dsp/interp/hermite.hpp"
#include "support/format.hpp"

namespace tarvinchorus {

namespace {

constexpr double twoPi = 6.283185307179586;

// Round half to even (under the default rounding mode, which the host leaves alone).
double roundToEven(double x) noexcept { return std::nearbyint(x); }

}  // namespace

void oscillator::configure(double phase, double speed) noexcept {
  sine = -std::sin(phase);
  cosine = -std::cos(phase);
  const double d = static_cast<double>(static_cast<float>(speed)) * twoPi / lfoClock;
  stepSine = std::sin(d);
  stepCosine = std::cos(d);
}

float channel::sample(float x, double mix) noexcept {
  const int size = delaySize;
  const int end = size + 8;
  const int period = size + 4;

  const double centre = buffer[dry];
  if (++dry == end) dry = overlap;
  float out = static_cast<float>((1 - mix) * centre);

  for (int i = 0; i < stages; ++i) {
    const double s = voices[i].next();
    // The tap counts forward from the write index, where the oldest cell lies. For size 100, s = 1
    // gives h = 4 and the four oldest cells, s = -1 gives h = 104 and the four newest.
    const double h = (1 - s) * (static_cast<double>(size) * 0.5) + 4;
    // The phasor's magnitude creeps by rounding over very long runs without a retune; keeping
    // the tap inside the ring changes nothing while |s| <= 1.
    double y = h - 0.5;
    if (!(y >= 0)) y = 0;
    if (y > period) y = period;
    const double m = roundToEven(y);
    const double t = static_cast<float>(h - m);
    int pos = input + static_cast<int>(m);
    // With size 100 and input 4, m = 104 gives pos 108, which wraps to 4. The window is then guard
    // cells 0..3, the copies of the newest samples 104..107.
    if (pos >= end) {
      pos -= period;
    } else if (pos < overlap) {
      pos += period;
    }
    const double v = ostrel::dsp::interp::Hermite4(t, buffer[pos - 4], buffer[pos - 3],
                                                   buffer[pos - 2], buffer[pos - 1]);
    // The sum is rounded to single precision after each voice, so the order of the voices affects
    // the bits.
    out = static_cast<float>(static_cast<double>(out) + v * stageMix);
  }

  // Stored only after the taps have read, because this cell still holds the oldest sample of the
  // ring.
  buffer[input] = x;
  if (++input == end) {
    std::copy_n(buffer.begin() + (end - overlap), overlap, buffer.begin());
    input = overlap;
  }
  // This write made no record, so the kernels must not rely on the ones they kept.
  history = 0;
  return out;
}

void channel::forgetHistory() noexcept {
  history = 0;
  recordSlot = 0;
  // Depends on delaySize, so a new size has to be stored before this is called.
  recordSlots = recordRing(delaySize);
}

int recordRepeat(int delaySize) noexcept {
  // A voice reads up to one block and the span its tap offset covers in it past its first
  // record; a span beyond 256 is read with wraps.
  return recordMargin + std::min(256, delaySize + 4);
}

int recordRing(int delaySize) noexcept {
  // A short ring is lengthened so that few of its slots have repetitions to write.
  return std::max(delaySize + recordMargin, 4 * recordRepeat(delaySize));
}

int recordStride(int delaySize) noexcept {
  // Rounds up to a multiple of four: size 100 has a ring of 960 and a repeat of 240, giving 1204.
  return (recordRing(delaySize) + recordRepeat(delaySize) + 4 + 3) / 4 * 4;
}

std::size_t windowRecords(std::size_t cells) noexcept {
  // The stride grows with the delay size, so room for the largest recorded size fits the smaller
  // ones too.
  const int largest = std::min(static_cast<int>(cells) - 8, maxRecordedDelay);
  return 4 * static_cast<std::size_t>(recordStride(largest)) + 4;
}

void channel::setDelay(int size) noexcept {
  if (delaySize < size) {
    // Growing from 100 to 200 clears cells 108..207, which may hold audio from an earlier, longer
    // setting.
    std::fill(buffer.begin() + (delaySize + 8), buffer.begin() + (size + 8), 0.0f);
  }
  if (delaySize != size) {
    delaySize = size;
    forgetHistory();
  }
  const int end = size + 8;
  if (input >= end) input = overlap;
  // Half the span ahead of the write index is a delay of size / 2 + 4 samples: 54 for size 100.
  dry = size / 2 + input;
  if (dry >= end) dry -= size + 4;
}

support::Error chorus::initialize(double sampleRate, std::uint32_t newSeed) {
  // Written as a negation so that NaN is refused too.
  if (!(sampleRate > 0 && sampleRate <= maxSampleRate)) {
    return support::Errorf("invalid Tarvin Chorus sample rate %g", sampleRate);
  }
  // Full depth asks for a delay of exactly this rounded quarter second, and the ring needs 8 cells
  // more.
  const auto cells = static_cast<std::size_t>(roundToEven(sampleRate * 0.25)) + 8;
  // Both buffers exist before anything changes, so a failure leaves the engine as it was.
  std::vector<float> left;
  std::vector<float> right;
  std::vector<double> leftRecords;
  std::vector<double> rightRecords;
  try {
    left.assign(cells, 0.0f);
    right.assign(cells, 0.0f);
    // The AVX-512 kernel keeps no records.
    if (detail::selectedKernel() != &detail::runAVX512) {
      leftRecords.assign(windowRecords(cells), 0.0);
      rightRecords.assign(windowRecords(cells), 0.0);
    }
  } catch (const std::bad_alloc&) {
    return support::Errorf("invalid Tarvin Chorus sample rate %g", sampleRate);
  }
  rate = sampleRate;
  channels[0].buffer.swap(left);
  channels[1].buffer.swap(right);
  channels[0].records.swap(leftRecords);
  channels[1].records.swap(rightRecords);
  reset(newSeed);
  return {};
}

void chorus::reset(std::uint32_t newSeed) noexcept {
  seed = newSeed;
  random = newSeed;
  // A baseline for the configure call below, which acts only where the preset differs from it.
  settings = {.speed = 2.0, .depth = 0.5, .mix = 0.5, .drift = 0, .stages = 2};
  for (channel& ch : channels) {
    std::fill(ch.buffer.begin(), ch.buffer.end(), 0.0f);
    ch.delaySize = 0;
    ch.voices = {};
    ch.drift = 0;
    ch.stageMix = 0;
    ch.input = overlap;
    ch.dry = overlap;
    ch.forgetHistory();
    ch.stages = 2;
    // retune takes its base phase from voice 0, and an all-zero phasor would read as pi instead of
    // 0.
    ch.voices[0].cosine = -1;  // phase 0
    retune(ch, 2.0);
  }
  const std::array<double, 5>& p = presets[0].values;
  configure({.speed = static_cast<double>(static_cast<float>(p[0])),
             .depth = p[2] * 0.01,
             .mix = p[3] * 0.01,
             .drift = p[4] * 0.01,
             .stages = static_cast<int>(p[1])});
}

void chorus::configure(const chorusSettings& next) noexcept {
  const chorusSettings previous = settings;
  if (next == previous) return;
  if (next.stages < 1 || next.stages > maxStages || !(next.depth >= 0 && next.depth <= 1)) return;

  const bool speedChanged = next.speed != previous.speed;  // NaN counts as a change
  const bool stagesChanged = next.stages != previous.stages;
  const bool mixChanged = next.mix != previous.mix;
  const bool depthChanged = next.depth != previous.depth;
  for (channel& ch : channels) {
    // Retunes here use the channel's old drift; the new one is stored below.
    if (speedChanged) retune(ch, next.speed);  // with the old stage count
    if (stagesChanged) {
      ch.stages = next.stages;
      // When speed changes as well, this is the second retune of the channel and draws two more
      // numbers per voice.
      retune(ch, next.speed);
    }
    if (stagesChanged || mixChanged) {
      // For example, mix 0.5 with 2 stages gives (0.25 + 0.5) / 2 = 0.375 per voice.
      ch.stageMix = (std::pow(next.mix, static_cast<double>(next.stages)) + next.mix) * 0.5;
    }
    if (stagesChanged || speedChanged || depthChanged) {
      // Depth acts squared: 0.5 at 44100 Hz gives 2756.25, rounded to 2756 samples.
      ch.setDelay(static_cast<int>(roundToEven(next.depth * next.depth * 0.25 * rate)));
    }
  }

  if (next.drift != previous.drift) {
    channel& left = channels[0];
    left.drift = next.drift;
    retune(left, next.speed);
    left.setDelay(left.delaySize);
    channel& right = channels[1];
    right.drift = next.drift;
    if (next.drift > 0) {
      retune(right, next.speed);
      right.setDelay(right.delaySize);
    } else {
      // Without drift the right channel draws nothing and takes its phasors from the left, which
      // was retuned just above.
      syncVoices();
    }
  }
  settings = next;
}

void chorus::retune(channel& ch, double speed) noexcept {
  // Recovers the current phase of voice 0, so the sweep goes on from where it is. It must be read
  // before the loop overwrites that voice.
  const double base = -std::atan2(ch.voices[0].sine, -ch.voices[0].cosine);
  const double spacing = twoPi / static_cast<double>(ch.stages);
  for (int i = 0; i < ch.stages; ++i) {
    // Both numbers are drawn even at zero drift, which keeps the generator's sequence independent
    // of the drift setting.
    const double u1 = randomUnit();
    const double u2 = randomUnit();
    const double voiceRate = (1 - u1 * ch.drift) * speed;
    // Four stages without drift lie a quarter turn apart. Drift moves a voice by less than one
    // spacing.
    const double phase = (u2 * ch.drift + static_cast<double>(i)) * spacing + base;
    ch.voices[i].configure(phase, voiceRate);
  }
}

void chorus::syncVoices() noexcept {
  const channel& left = channels[0];
  channel& right = channels[1];
  if (edition == ::tarvinchorus::edition::generic) {
    // Left voice 4 is active only from five stages up; below that the right voices keep their own
    // phasors.
    if (left.stages <= 4) return;
    for (int i = 0; i < right.stages; ++i) right.voices[i] = left.voices[4];
    return;
  }
  for (int i = 0; i < right.stages; ++i) right.voices[i] = left.voices[i];
}

double chorus::randomUnit() noexcept {
  // The state wraps modulo 2^32 and is then scaled by 2^-32, so the result stays below 1.
  random = random * 0x08088405u + 1u;
  return static_cast<double>(random) * 2.3283064365386963e-10;
}

float chorus::shape(float value) const noexcept {
  if (edition == ::tarvinchorus::edition::legacyOrlen) {
    const double x = value;
    const double a = std::fabs(x);
    const double p = ostrel::dsp::effects::EvaluatePowerPolynomial(legacySaturation, a);
    // An odd curve that stays within -1..1: for x = 1, p is about 3.18 and the result about 0.761.
    return static_cast<float>((x * p) / (1 + p * a));
  }
  return ostrel::dsp::effects::ZUVContinuousTanh4(value);
}

void chorus::clearDelayLines() noexcept {
  for (channel& ch : channels) {
    std::fill(ch.buffer.begin(), ch.buffer.end(), 0.0f);
    // The records were formed from the cells just zeroed and would otherwise bring the old sound
    // back.
    ch.forgetHistory();
  }
}

}  // namespace tarvinchorus
