/*
 * Exercises the stereo chorus engine from set-up to finished sound, and then holds each block
 * kernel to the per-sample arithmetic. Most tests build a seeded engine with makeEngine, change it
 * through configure or by writing to a channel, run samples, and compare with numbers worked out
 * by hand. The kernel tests instead copy an engine, so that both copies share seed, voices and
 * delay lines, and drive one through processWith and the other through processPerSample. From then
 * on both copies must get the same calls in the same order, because one missed generator draw or
 * sample would set them apart for good.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "support/processor_features.hpp"

namespace tarvinchorus {
namespace {

constexpr edition allEditions[] = {edition::modern, edition::legacyOrlen, edition::generic};

// The settings a processor derives from a factory program's plain values.
chorusSettings programSettings(std::size_t program) {
  // The value order in a preset is speed, stages, depth, mix, drift; depth, mix and drift are
  // percentages.
  const auto& v = presets[program].values;
  // Each value is narrowed to float before it is scaled, so 0.2 becomes the double nearest to
  // float(0.2). Tests compare these settings exactly with those the engine holds, so dropping the
  // inner cast would break them.
  return {.speed = static_cast<double>(static_cast<float>(v[0])),
          .depth = static_cast<double>(static_cast<float>(v[2])) * 0.01,
          .mix = static_cast<double>(static_cast<float>(v[3])) * 0.01,
          .drift = static_cast<double>(static_cast<float>(v[4])) * 0.01,
          .stages = static_cast<int>(std::nearbyint(v[1]))};
}

// Returns an engine that has already applied program 0 and drawn from the generator, so callers
// that count draws must read engine.random after this call. The edition is in place before
// initialize runs.
chorus makeEngine(edition ed, double rate, std::uint32_t seed) {
  chorus engine;
  engine.edition = ed;
  EXPECT_FALSE(engine.initialize(rate, seed));
  return engine;
}

// The generator on its own: state = state * 0x08088405 + 1.
std::uint32_t advance(std::uint32_t state, int draws) {
  // Unsigned arithmetic wraps modulo 2^32. From state 0 one draw gives 1 and two give 0x08088406.
  // Comparing engine.random with advance(before, n) therefore shows that exactly n draws were
  // taken, and n = 0 shows that none were.
  for (int i = 0; i < draws; ++i) state = state * 0x08088405u + 1u;
  return state;
}

// The per-sample form, which the block kernels must match bit for bit.
void processPerSample(chorus& engine, const float* inL, const float* inR, float* outL, float* outR,
                      std::size_t frames) {
  // The left channel finishes the whole span before the right one starts. Merging the two loops
  // would change the result when outL is the same memory as inR, a layout that one of the kernel
  // tests uses.
  for (std::size_t i = 0; i < frames; ++i) {
    outL[i] = engine.shape(engine.channels[0].sample(inL[i], engine.settings.mix));
  }
  for (std::size_t i = 0; i < frames; ++i) {
    outR[i] = engine.shape(engine.channels[1].sample(inR[i], engine.settings.mix));
  }
}

// Field by field and bit for bit, so NaN fields compare too.
bool identical(const chorusSettings& a, const chorusSettings& b) {
  // Comparing bits also tells 0.0 from -0.0, which == on doubles would not.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  return bits(a.speed) == bits(b.speed) && bits(a.depth) == bits(b.depth) &&
         bits(a.mix) == bits(b.mix) && bits(a.drift) == bits(b.drift) && a.stages == b.stages;
}

// Source of test input that is independent of the engine's own generator, so making input takes no
// draws from it. The sequence depends only on the starting state, which makes a failing round
// repeatable.
struct lcg {
  std::uint32_t state;
  std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
  // The largest state, 2^32 - 1, still maps below 1, so unit() lies in [0, 1) and below(n) in
  // 0..n-1. Code that indexes arrays with below relies on that upper bound.
  double unit() { return next() * 0x1p-32; }
  int below(int n) { return static_cast<int>(unit() * n); }
};

// ---- Initialize ----

TEST(ChorusInitialize, BufferLengthRoundsHalfToEven) {
  // The length is a quarter of the rate, rounded, plus 8 cells. 44100 / 4 + 8 = 11033. The tiny
  // rates land on halves: 2 gives 0.5, rounded to 0, so 8 cells; 6 gives 1.5, rounded to 2, so 10;
  // 10 gives 2.5, also rounded to 2; 14 gives 3.5, rounded to 4, so 12.
  struct Case {
    double rate;
    std::size_t cells;
  } cases[] = {{48000, 12008}, {44100, 11033}, {2, 8}, {6, 10}, {10, 10}, {14, 12}};
  for (const Case& c : cases) {
    chorus engine = makeEngine(edition::modern, c.rate, 1);
    EXPECT_EQ(engine.channels[0].buffer.size(), c.cells) << c.rate;
    EXPECT_EQ(engine.channels[1].buffer.size(), c.cells) << c.rate;
    EXPECT_EQ(engine.rate, c.rate);
  }
}

TEST(ChorusInitialize, RefusesRatesItCannotServeAndChangesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double rate;
    // The whole text is compared, so the spelling of NaN, +Inf and exponents is part of the
    // contract.
    const char* message;
  } cases[] = {
      {0, "invalid Tarvin Chorus sample rate 0"},
      {-1, "invalid Tarvin Chorus sample rate -1"},
      {nan, "invalid Tarvin Chorus sample rate NaN"},
      {1e9, "invalid Tarvin Chorus sample rate 1e+09"},
      {std::numeric_limits<double>::infinity(), "invalid Tarvin Chorus sample rate +Inf"},
      {std::nextafter(maxSampleRate, 1e300),
       "invalid Tarvin Chorus sample rate 4.194304000000001e+06"},
  };
  for (const Case& c : cases) {
    chorus engine = makeEngine(edition::modern, 44100, 7);
    // A marked cell shows up a refused call that had cleared or refilled the line before checking
    // the rate.
    engine.channels[0].buffer[100] = 0.5f;
    const chorus before = engine;
    // The address is taken from the engine itself because the copy in before owns separate
    // storage. An equal address afterwards means the buffer was not replaced, which equal contents
    // alone would not prove.
    const float* data = engine.channels[0].buffer.data();
    const support::Error err = engine.initialize(c.rate, 99);
    ASSERT_TRUE(err) << c.rate;
    EXPECT_EQ(err.Message(), c.message);
    EXPECT_EQ(engine.rate, before.rate);
    EXPECT_EQ(engine.seed, before.seed);
    EXPECT_EQ(engine.random, before.random);
    EXPECT_EQ(engine.channels[0].buffer.data(), data);
    EXPECT_EQ(engine.channels[0].buffer, before.channels[0].buffer);
    EXPECT_EQ(engine.channels[1].input, before.channels[1].input);
  }
  chorus engine;
  // The limit itself is accepted, while the next double above it is refused in the table. 4194304
  // / 4 + 8 = 1048584 cells.
  EXPECT_FALSE(engine.initialize(maxSampleRate, 1));
  EXPECT_EQ(engine.channels[1].buffer.size(), 1048584u);
}

// At the usual rates an engine holds little beside its delay lines, so that many instances
// share the processor's caches.
TEST(ChorusInitialize, HoldsAtMostTwiceItsDelayLines) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    const chorus engine = makeEngine(edition::modern, rate, 1);
    std::size_t lines = 0;
    std::size_t held = 0;
    for (const channel& ch : engine.channels) {
      // Capacity is counted rather than size, so memory a vector has reserved but does not use is
      // charged too. The bound amounts to saying that the records, held as doubles, take no more
      // bytes than the float delay lines.
      lines += ch.buffer.capacity() * sizeof(float);
      held += ch.buffer.capacity() * sizeof(float) + ch.records.capacity() * sizeof(double);
    }
    EXPECT_LE(held, 2 * lines) << rate;
  }
}

TEST(ChorusInitialize, ReplacesBuffersAndResets) {
  chorus engine = makeEngine(edition::modern, 48000, 5);
  std::vector<float> in(1000, 0.25f), out(1000);
  // Both outputs share one buffer because only the changed engine state matters here: indices,
  // voices and cells have all moved on before the second initialize.
  engine.process(in.data(), in.data(), out.data(), out.data(), in.size());
  ASSERT_FALSE(engine.initialize(48000, 5));
  const chorus fresh = makeEngine(edition::modern, 48000, 5);
  EXPECT_EQ(engine.channels[0].buffer, fresh.channels[0].buffer);
  EXPECT_EQ(engine.channels[0].input, fresh.channels[0].input);
  EXPECT_EQ(engine.random, fresh.random);
}

// ---- Reset, configure and the generator ----

TEST(ChorusReset, RestartsFromSeedAndAppliesProgramZero) {
  for (std::uint32_t seed : {0u, 1u, 0xdeadbeefu}) {
    chorus engine = makeEngine(edition::modern, 48000, 3);
    std::vector<float> in(777, 0.5f), out(777);
    // Running audio first gives reset something to undo; a fresh engine would hide state that
    // reset leaves behind.
    engine.process(in.data(), in.data(), out.data(), out.data(), in.size());
    engine.reset(seed);
    EXPECT_EQ(engine.seed, seed);
    // 2 voices x 2 draws per channel, then program 0: per channel a retune with the old two
    // stages and one with four, then a drift retune of both channels.
    EXPECT_EQ(engine.random, advance(seed, 48));
    EXPECT_EQ(engine.settings, programSettings(0));
    for (const channel& ch : engine.channels) {
      EXPECT_EQ(ch.stages, 4);
      EXPECT_EQ(ch.delaySize, 30);  // 0.05^2 x 0.25 x 48000
      // Writing starts at index 4 because cells 0 to 3 are guard cells that repeat the end of the
      // ring.
      EXPECT_EQ(ch.input, 4);
      EXPECT_EQ(ch.dry, 4 + 15);
      EXPECT_EQ(ch.drift, 0.08);
      // The weight of a voice is the mean of mix to the power of stages and mix itself: (0.0625 +
      // 0.5) / 2 = 0.28125.
      EXPECT_EQ(ch.stageMix, (std::pow(0.5, 4.0) + 0.5) * 0.5);
      EXPECT_TRUE(std::all_of(ch.buffer.begin(), ch.buffer.end(), [](float v) { return v == 0; }));
    }
  }
}

TEST(ChorusConfigure, DrawsOnlyForWhatChanged) {
  // From program 0: speed float(0.2), depth 0.05, mix 0.5, drift 0.08, 4 stages.
  const chorusSettings p0 = programSettings(0);
  const double sp = p0.speed, de = p0.depth, mi = p0.mix, dr = p0.drift;
  const double nan = std::nan("");
  struct Case {
    const char* name;
    chorusSettings next;
    // Total over both channels. A new speed retunes four voices in each, 2 x 8 = 16. Raising the
    // drift also costs 8 per channel, but setting it to zero costs 8 in total, because one channel
    // is retuned and the other takes over its voices. Depth and mix touch no voice and draw
    // nothing.
    int draws;
    // False means the whole set is refused. Those rows also change the speed to 3, so zero draws
    // shows that the range checks come before any retune. A NaN speed is stored, while a NaN depth
    // is refused.
    bool applied;  // stored as the new set
  } cases[] = {
      {"same set", p0, 0, true},
      {"speed", {1.5, de, mi, dr, 4}, 2 * 8, true},
      {"NaN speed", {nan, de, mi, dr, 4}, 2 * 8, true},
      // Retuned first with the old 4 stages, then with the new 6.
      {"speed and stages", {1.5, de, mi, dr, 6}, 2 * (8 + 12), true},
      {"stages", {sp, de, mi, dr, 1}, 2 * 2, true},
      {"depth", {sp, 0.5, mi, dr, 4}, 0, true},
      {"mix", {sp, de, 0.1, dr, 4}, 0, true},
      {"drift up", {sp, de, mi, 0.5, 4}, 8 + 8, true},
      {"drift to zero", {sp, de, mi, 0, 4}, 8, true},
      {"stages above range", {3, de, mi, dr, 9}, 0, false},
      {"stages zero", {3, de, mi, dr, 0}, 0, false},
      {"depth NaN", {3, nan, mi, dr, 4}, 0, false},
      {"depth above one", {3, 1.5, mi, dr, 4}, 0, false},
  };
  for (const Case& c : cases) {
    // A new engine for each row keeps program 0 as the starting set, on which the expected counts
    // depend.
    chorus engine = makeEngine(edition::modern, 48000, 11);
    const std::uint32_t before = engine.random;
    engine.configure(c.next);
    EXPECT_EQ(engine.random, advance(before, c.draws)) << c.name;
    EXPECT_TRUE(identical(engine.settings, c.applied ? c.next : p0)) << c.name;
  }
}

TEST(ChorusConfigure, StageMixAndDelay) {
  chorus engine = makeEngine(edition::modern, 48000, 1);
  engine.configure({.speed = 1, .depth = 1, .mix = 0.25, .drift = 0.1, .stages = 3});
  for (const channel& ch : engine.channels) {
    EXPECT_EQ(ch.delaySize, 12000);  // = buffer length - 8
    EXPECT_EQ(ch.buffer.size(), 12008u);
    // With mix 0.25 and three stages this is (0.015625 + 0.25) / 2 = 0.1328125. The product is
    // written out because the comparison is exact.
    EXPECT_EQ(ch.stageMix, (0.25 * 0.25 * 0.25 + 0.25) * 0.5);
    EXPECT_EQ(ch.dry, 4 + 6000);
  }
  // 0.3^2 x 0.25 x 100 = 2.25 -> 2; 0.5^2 x 0.25 x 40 = 2.5 -> 2 (half to even).
  chorus small = makeEngine(edition::modern, 100, 1);
  small.configure({.speed = 1, .depth = 0.3, .mix = 0.5, .drift = 0.1, .stages = 2});
  EXPECT_EQ(small.channels[0].delaySize, 2);
  chorus tiny = makeEngine(edition::modern, 40, 1);
  tiny.configure({.speed = 1, .depth = 0.5, .mix = 0.5, .drift = 0.1, .stages = 2});
  EXPECT_EQ(tiny.channels[0].delaySize, 2);
}

TEST(ChorusRetune, SpacesVoicesFromVoiceZero) {
  chorus engine = makeEngine(edition::modern, 48000, 1);
  channel& ch = engine.channels[0];
  // With no drift the draws have no effect on the result, yet retune still takes them: four
  // voices, eight draws. The generator's position thus depends on the number of voices and not on
  // the drift.
  ch.drift = 0;
  ch.stages = 4;
  // Voice 0 sets the base phase, which retune takes from its current sine and cosine. The others
  // are spread evenly from it: voice 1 of 4 sits at 0.75 + pi/2, about 2.32.
  ch.voices[0].configure(0.75, 1.0);
  ch.voices[6].sine = 42;  // beyond the active voices: untouched
  const std::uint32_t before = engine.random;
  engine.retune(ch, 2.5);
  EXPECT_EQ(engine.random, advance(before, 8));
  for (int i = 0; i < 4; ++i) {
    const double phase = static_cast<double>(i) * (6.283185307179586 / 4) + 0.75;
    EXPECT_NEAR(ch.voices[i].sine, -std::sin(phase), 1e-15) << i;
    EXPECT_NEAR(ch.voices[i].cosine, -std::cos(phase), 1e-15) << i;
    // The step is based on 44100 even though this engine runs at 48000, so the rate passed to
    // initialize does not enter it. The step is compared exactly, but the phase only within 1e-15,
    // since it has been turned into a phasor and back.
    const double d = static_cast<double>(2.5f) * 6.283185307179586 / 44100;
    EXPECT_EQ(ch.voices[i].stepSine, std::sin(d));
    EXPECT_EQ(ch.voices[i].stepCosine, std::cos(d));
  }
  EXPECT_EQ(ch.voices[6].sine, 42);
}

TEST(ChorusRetune, DriftJittersRateAndPhaseByTheDraws) {
  chorus engine = makeEngine(edition::modern, 48000, 1);
  channel& ch = engine.channels[0];
  ch.drift = 0.5;
  ch.stages = 2;
  ch.voices[0] = {};
  // A phasor stores -sin and -cos of its phase, so cosine -1 with a zero sine stands for phase
  // -0.0. That is the -0.0 added to the expected phase below.
  ch.voices[0].cosine = -1;
  engine.random = 12345;
  // Draws are used in pairs: for voice i, u[2i] alters the rate and u[2i + 1] the phase. Swapping
  // the two inside retune would keep the draw count but fail here.
  const double u[4] = {advance(12345, 1) * 0x1p-32, advance(12345, 2) * 0x1p-32,
                       advance(12345, 3) * 0x1p-32, advance(12345, 4) * 0x1p-32};
  engine.retune(ch, 3.0);
  for (int i = 0; i < 2; ++i) {
    oscillator want;
    // At drift 0.5 the phase moves forward by less than half the spacing of the voices, and the
    // rate falls to somewhere between 1.5 and 3; drift never speeds a voice up. The grouping of
    // the terms matters because the results are compared exactly.
    want.configure((u[2 * i + 1] * 0.5 + i) * (6.283185307179586 / 2) + -0.0,
                   (1 - u[2 * i] * 0.5) * 3.0);
    EXPECT_EQ(ch.voices[i].sine, want.sine) << i;
    EXPECT_EQ(ch.voices[i].stepSine, want.stepSine) << i;
  }
}

TEST(ChorusOscillator, OneHertzCyclesIn44100Samples) {
  oscillator o;
  o.configure(0, 1.0);
  EXPECT_EQ(o.sine, -0.0);
  EXPECT_EQ(o.cosine, -1.0);
  // The phase decreases: after a quarter cycle sine = -sin(-pi/2) = 1.
  for (int i = 0; i < 11025; ++i) o.next();
  EXPECT_NEAR(o.sine, 1.0, 1e-9);
  // Goes on from the quarter cycle to a full one. Each step multiplies rounded values, so the
  // error builds up over 44100 steps and the tolerance is wider than for a single configure.
  for (int i = 11025; i < 44100; ++i) o.next();
  EXPECT_NEAR(o.sine, 0.0, 1e-9);
  EXPECT_NEAR(o.cosine, -1.0, 1e-9);
}

// ---- Voice following at zero drift ----

TEST(ChorusSyncVoices, RightVoicesFollowByEdition) {
  for (edition ed : allEditions) {
    // The counts lie on both sides of four, where the generic edition changes its rule.
    for (int stages : {3, 4, 5, 8}) {
      chorus engine = makeEngine(ed, 48000, 21);
      chorusSettings s = engine.settings;
      s.stages = stages;
      engine.configure(s);
      // Taken after the stage change and before the drift change, so any difference in the right
      // voices comes from the step to zero drift alone.
      const auto rightBefore = engine.channels[1].voices;
      s.drift = 0;
      engine.configure(s);
      const channel& left = engine.channels[0];
      const channel& right = engine.channels[1];
      for (int i = 0; i < maxStages; ++i) {
        // Voices past the active count keep their old values in each edition. In the generic
        // edition with five stages, right voices 0 to 4 all become copies of left voice 4; with
        // three or four stages the right channel keeps its own voices.
        const oscillator& want = i >= stages              ? rightBefore[i]
                                 : ed != edition::generic ? left.voices[i]
                                 : stages > 4             ? left.voices[4]
                                                          : rightBefore[i];
        EXPECT_EQ(std::memcmp(&right.voices[i], &want, sizeof want), 0)
            << int(ed) << " " << stages << " voice " << i;
      }
    }
  }
}

TEST(ChorusSyncVoices, IdenticalInputGivesIdenticalChannelsAtZeroDrift) {
  lcg rng{3};
  std::vector<float> in(6000);
  for (float& v : in) v = static_cast<float>(rng.unit() * 2 - 1);
  for (edition ed : allEditions) {
    for (int stages : {2, 4, 6}) {
      chorus engine = makeEngine(ed, 48000, 8);
      chorusSettings s{.speed = 0.7, .depth = 0.3, .mix = 0.6, .drift = 0, .stages = stages};
      engine.configure(s);
      std::vector<float> outL(in.size()), outR(in.size());
      engine.process(in.data(), in.data(), outL.data(), outR.data(), 3000);
      // Later speed and stage changes keep both channels in step where the right follows.
      s.speed = 2.2;
      // Changing speed and stages together retunes twice, so the channels stay equal only if the
      // right voices are made to follow again after the last retune.
      s.stages = stages + 1;
      engine.configure(s);
      engine.process(in.data() + 3000, in.data() + 3000, outL.data() + 3000, outR.data() + 3000,
                     3000);
      const bool follows = ed != edition::generic;
      // The generic edition must differ, which also shows that the test could detect channels
      // drifting apart.
      EXPECT_EQ(outL == outR, follows) << int(ed) << " " << stages;
    }
  }
}

// ---- The delay line ----

TEST(ChorusSetDelay, ReplacesIndicesAndZeroesNewCells) {
  channel ch;
  ch.buffer.assign(100, 1.0f);
  ch.delaySize = 20;
  ch.input = 25;
  // The ring ends at E = delay size + 8 and the write index must stay below it. The old index 25
  // lies beyond 18, so it goes back to 4. Shrinking leaves the cells as they were.
  ch.setDelay(10);  // E = 18: input restarts
  EXPECT_EQ(ch.input, 4);
  EXPECT_EQ(ch.dry, 4 + 5);
  EXPECT_TRUE(std::all_of(ch.buffer.begin(), ch.buffer.end(), [](float v) { return v == 1; }));
  ch.input = 15;
  // The old end was 18 and the new one is 48. Index 15 is still inside and is kept, and the centre
  // tap sits half the delay ahead of it, 15 + 20 = 35. The new cells are zeroed because they may
  // hold samples from an earlier, longer delay.
  ch.setDelay(40);  // cells 18..47 are new
  EXPECT_EQ(ch.input, 15);
  EXPECT_EQ(ch.dry, 35);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ch.buffer[i], (i >= 18 && i < 48) ? 0.0f : 1.0f) << i;
  ch.input = 40;
  ch.setDelay(40);  // dry = 20 + 40 wraps by the period 44
  EXPECT_EQ(ch.dry, 16);
}

TEST(ChorusSample, WritesFromIndexFourAndCopiesTheGuardAtWrap) {
  chorus engine = makeEngine(edition::modern, 48000, 2);
  channel& ch = engine.channels[0];
  const int end = ch.delaySize + 8;
  // One whole period: the ring runs from cell 4 to cell 37 for a delay of 30, so 34 samples fill
  // it once and bring the index back to 4.
  for (int i = 0; i < end - 4; ++i) ch.sample(static_cast<float>(i + 1), 0.5);
  for (int i = 4; i < end; ++i) EXPECT_EQ(ch.buffer[i], static_cast<float>(i - 3)) << i;
  EXPECT_EQ(ch.input, 4);
  // The guard lets a four-cell window that begins below cell 4 be read as one contiguous run. Here
  // cells 34 to 37 are repeated in cells 0 to 3.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ch.buffer[i], ch.buffer[end - 4 + i]) << i;
}

// The phasor's magnitude creeps over very long runs; even a grossly oversized one keeps every
// tap inside the buffer.
TEST(ChorusSample, OversizedPhasorStaysInsideTheBuffer) {
  for (double amplitude : {-1e6, -1.01, 1.01, 1e6}) {
    chorus engine = makeEngine(edition::modern, 48000, 2);
    channel& ch = engine.channels[0];
    // A step of sine 0 and cosine 1 rotates by nothing, so the phasor holds this size for the
    // whole run. The amplitudes cover values just past 1 and absurdly large ones, on both ends of
    // the sweep.
    ch.voices[1] = {.sine = amplitude, .cosine = 0, .stepSine = 0, .stepCosine = 1};
    std::vector<float> in(200, 0.5f), out(200);
    // The selected block kernel runs first and the per-sample form continues from its state, so
    // both ways of limiting the tap are covered.
    engine.process(in.data(), in.data(), out.data(), out.data(), in.size());
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(std::isfinite(ch.sample(0.5f, 0.5))) << amplitude;
  }
}

// ---- Output properties that follow from the arithmetic ----

TEST(ChorusOutput, SilenceInGivesSilenceOut) {
  for (edition ed : allEditions) {
    for (std::size_t p = 0; p < presets.size(); ++p) {
      chorus engine = makeEngine(ed, 44100, 77);
      engine.configure(programSettings(p));
      // The outputs start at 1 so that a sample the kernel failed to write would be noticed.
      std::vector<float> in(3000, 0.0f), outL(3000, 1.0f), outR(3000, 1.0f);
      engine.process(in.data(), in.data(), outL.data(), outR.data(), in.size());
      for (std::size_t i = 0; i < in.size(); ++i) {
        // Zero bits mean +0.0; a -0.0 from a negated term would fail here although it equals zero.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(outL[i]), 0u) << int(ed) << " " << p << " " << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(outR[i]), 0u) << int(ed) << " " << p << " " << i;
      }
    }
  }
}

TEST(ChorusOutput, ConstantInputGivesConstantOutputOnceTheRingIsFull) {
  const float level = 0.375f;  // few bits: the Hermite terms cancel exactly
  for (edition ed : allEditions) {
    for (std::size_t p = 0; p < presets.size(); ++p) {
      chorus engine = makeEngine(ed, 48000, 5);
      const chorusSettings s = programSettings(p);
      engine.configure(s);
      // The ring holds delay size + 4 cells, so after this many samples each cell a tap can reach
      // has been written with the level.
      const int period = engine.channels[0].delaySize + 4;
      const std::size_t frames = static_cast<std::size_t>(period) + 500;
      std::vector<float> in(frames, level), outL(frames), outR(frames);
      engine.process(in.data(), in.data(), outL.data(), outR.data(), frames);
      // Every tap reads the level: the dry term, then each voice adds level x stageMix.
      const double stageMix = engine.channels[0].stageMix;
      // The sum is cut to float after the dry term and again after each voice, in the same order
      // as the engine, because the comparison is exact. For program 0: 0.5 x 0.375 = 0.1875, then
      // four times 0.375 x 0.28125, giving 0.609375 before the curve.
      float mixed = static_cast<float>((1 - s.mix) * level);
      for (int v = 0; v < s.stages; ++v) {
        mixed = static_cast<float>(static_cast<double>(mixed) + level * stageMix);
      }
      const float want = engine.shape(mixed);
      for (std::size_t i = static_cast<std::size_t>(period); i < frames; ++i) {
        ASSERT_EQ(outL[i], want) << int(ed) << " " << p << " " << i;
        ASSERT_EQ(outR[i], want) << int(ed) << " " << p << " " << i;
      }
      // Before that the not yet written cells still read zero.
      EXPECT_NE(outL[0], want);
    }
  }
}

TEST(ChorusOutput, ImpulseStaysInsideTheDelayRange) {
  for (double depth : {0.1, 0.4, 1.0}) {
    chorus engine = makeEngine(edition::modern, 48000, 9);
    // Mix 1 removes the dry tap and gives each voice the weight (1 + 1) / 2 = 1, so anything heard
    // comes from a voice.
    engine.configure({.speed = 3.7, .depth = depth, .mix = 1, .drift = 0.3, .stages = 8});
    const int size = engine.channels[0].delaySize;
    // Longer than the ring's period, so one impulse has been overwritten before the next arrives
    // and each non-zero output belongs to a single impulse. The extra 17 also shifts the position
    // in the ring from one impulse to the next.
    const int spacing = size + 4 + 17;
    const int impulses = 40;
    std::vector<float> in(static_cast<std::size_t>(spacing * impulses), 0.0f);
    for (int k = 0; k < impulses; ++k) in[static_cast<std::size_t>(k * spacing)] = 1.0f;
    std::vector<float> outL(in.size()), outR(in.size());
    engine.process(in.data(), in.data(), outL.data(), outR.data(), in.size());
    // Voices reach 3 to S + 3 samples back, each read through a 4-cell window.
    int first = spacing, lastSeen = -1;
    for (int k = 0; k < impulses; ++k) {
      for (int lag = 0; lag < spacing; ++lag) {
        if (outL[static_cast<std::size_t>(k * spacing + lag)] != 0) {
          first = std::min(first, lag);
          lastSeen = std::max(lastSeen, lag);
        }
      }
    }
    // For depth 0.1 the delay is 0.01 x 12000 = 120 samples. The echoes must then lie at lags 1 to
    // 124, with the earliest at 15 or less and the latest at 108 or more.
    EXPECT_GE(first, 1) << depth;
    EXPECT_LE(lastSeen, size + 4) << depth;
    // Over many impulses the voices sweep most of the range.
    EXPECT_LE(first, 3 + size / 10) << depth;
    EXPECT_GE(lastSeen, size - size / 10) << depth;
  }
}

TEST(ChorusOutput, DryOnlyIsAPureDelay) {
  for (int size : {0, 1, 30, 12000}) {
    chorus engine = makeEngine(edition::modern, 48000, 4);
    // mix 0: stageMix is 0 and the output is the centre tap alone.
    const double depth = std::sqrt(size / 12000.0);
    engine.configure({.speed = 1, .depth = depth, .mix = 0, .drift = 0.2, .stages = 3});
    ASSERT_EQ(engine.channels[0].delaySize, size);
    const std::size_t frames = static_cast<std::size_t>(size) + 20;
    std::vector<float> in(frames, 0.0f), outL(frames), outR(frames);
    in[0] = 0.5f;
    engine.process(in.data(), in.data(), outL.data(), outR.data(), frames);
    // The centre tap reads size / 2 cells ahead of the write index in a ring of size + 4. For 30
    // that is 34 - 15 = 19 samples ago. For sizes 0 and 1 the two indices coincide and the lag is
    // a full period, so the tap must be read before the new sample is written.
    const std::size_t lag = static_cast<std::size_t>(size + 4 - size / 2);
    for (std::size_t i = 0; i < frames; ++i) {
      EXPECT_EQ(outL[i], i == lag ? engine.shape(0.5f) : 0.0f) << size << " " << i;
    }
  }
}

TEST(ChorusOutput, SameSeedSameOutput) {
  lcg rng{17};
  std::vector<float> in(5000);
  for (float& v : in) v = static_cast<float>(rng.unit() - 0.5);
  std::vector<float> a(5000), b(5000), c(5000), scratch(5000);
  chorus one = makeEngine(edition::modern, 48000, 1234);
  chorus two = makeEngine(edition::modern, 48000, 99);
  // Puts foreign audio and voice positions into the second engine, so equality below depends on
  // reset clearing them as well as on the seed.
  two.process(in.data(), in.data(), scratch.data(), scratch.data(), in.size());
  two.reset(1234);
  chorus other = makeEngine(edition::modern, 48000, 1235);
  // Configuring comes after the seeds are set, because a retune here draws from each engine's own
  // generator.
  for (chorus* e : {&one, &two, &other}) e->configure(programSettings(4));
  one.process(in.data(), in.data(), a.data(), scratch.data(), in.size());
  two.process(in.data(), in.data(), b.data(), scratch.data(), in.size());
  other.process(in.data(), in.data(), c.data(), scratch.data(), in.size());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(ChorusShape, LegacyCurveIsOddAndFixesZero) {
  // The curve depends only on the edition, so no initialize is needed.
  chorus engine;
  engine.edition = edition::legacyOrlen;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(engine.shape(0.0f)), 0u);
  lcg rng{5};
  for (int i = 0; i < 10000; ++i) {
    // Values run from tiny fractions up to nearly 2^19, covering both the almost linear part of
    // the curve and its flat end.
    const float x = static_cast<float>(std::ldexp(rng.unit(), rng.below(40) - 20));
    EXPECT_EQ(engine.shape(-x), -engine.shape(x)) << x;
  }
  // x P / (1 + P x) approaches 1 for large x.
  EXPECT_NEAR(engine.shape(1e6f), 1.0f, 1e-6);
}

TEST(ChorusProcess, SilentBeforeInitialize) {
  chorus engine;
  std::vector<float> in(64, 0.5f), outL(64, 1.0f), outR(64, 1.0f);
  // The buffers are still empty, which processWith detects before running a kernel: it fills both
  // outputs with zeros and returns.
  engine.process(in.data(), in.data(), outL.data(), outR.data(), in.size());
  EXPECT_TRUE(std::all_of(outL.begin(), outL.end(), [](float v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(outR.begin(), outR.end(), [](float v) { return v == 0; }));
}

TEST(ChorusProcess, ClearDelayLinesKeepsIndicesAndVoices) {
  chorus engine = makeEngine(edition::modern, 48000, 6);
  std::vector<float> in(333, 0.5f), out(333);
  engine.process(in.data(), in.data(), out.data(), out.data(), in.size());
  // A full copy of the engine, because the test is about what must not change: clearing wipes
  // audio only and must draw nothing from the generator.
  const chorus before = engine;
  engine.clearDelayLines();
  for (int c = 0; c < 2; ++c) {
    const channel& ch = engine.channels[c];
    EXPECT_TRUE(std::all_of(ch.buffer.begin(), ch.buffer.end(), [](float v) { return v == 0; }));
    EXPECT_EQ(ch.input, before.channels[c].input);
    EXPECT_EQ(ch.dry, before.channels[c].dry);
    EXPECT_EQ(std::memcmp(&ch.voices, &before.channels[c].voices, sizeof ch.voices), 0);
  }
  EXPECT_EQ(engine.random, before.random);
}

// ---- The block kernels against the per-sample form ----

struct kernelCase {
  const char* name;
  detail::stereoKernel kernel;
};

std::vector<kernelCase> availableKernels() {
  // SSE2 belongs to the x86-64 baseline and needs no check. The other kernels are listed only when
  // the processor can run them, since calling one elsewhere would stop on an illegal instruction;
  // how much these tests cover therefore depends on the machine.
  std::vector<kernelCase> kernels{{"sse2", &detail::runSSE2}};
  const support::ProcessorFeatures cpu = support::DetectProcessorFeatures();
  if (cpu.RunsAVX2Units()) kernels.push_back({"avx2", &detail::runAVX2});
  if (cpu.RunsAVX512Units()) kernels.push_back({"avx512", &detail::runAVX512});
  return kernels;
}

chorusSettings randomSettings(lcg& rng) {
  // Mostly the processor's grid (single-precision plain values), sometimes a repeat.
  chorusSettings s;
  // The cube favours slow speeds: a draw of 0.5 gives about 1.25, not 5. The range is 0.001 to
  // just over 10.
  s.speed = static_cast<double>(static_cast<float>(0.001 + 10 * std::pow(rng.unit(), 3)));
  s.depth = static_cast<double>(static_cast<float>(1 + 99 * rng.unit())) * 0.01;
  s.mix = static_cast<double>(static_cast<float>(100 * rng.unit())) * 0.01;
  // About a quarter of the sets have exactly zero drift, which uniform draws would hardly ever hit
  // and which makes the right voices follow the left.
  s.drift =
      rng.below(4) == 0 ? 0 : static_cast<double>(static_cast<float>(100 * rng.unit())) * 0.01;
  s.stages = 1 + rng.below(8);
  return s;
}

TEST(ChorusKernels, MatchThePerSampleFormBitForBit) {
  for (const kernelCase& k : availableKernels()) {
    for (edition ed : allEditions) {
      lcg rng{static_cast<std::uint32_t>(1000 + static_cast<int>(ed))};
      for (double rate : {44100.0, 48000.0, 96000.0, 200.0}) {
        chorus fast = makeEngine(ed, rate, rng.next());
        // Copied after initialize, so both engines start with the same generator state and later
        // retune to the same voices.
        chorus slow = fast;
        std::vector<float> inL(3000), inR(3000), fastL(3000), fastR(3000), slowL(3000), slowR(3000);
        for (int round = 0; round < 40; ++round) {
          // A third of the rounds keep the settings, so state carried over from one block to the
          // next is tested as well as fresh starts.
          if (rng.below(3) != 0) {
            const chorusSettings s = rng.below(5) == 0
                                         ? programSettings(static_cast<std::size_t>(rng.below(9)))
                                         : randomSettings(rng);
            fast.configure(s);
            slow.configure(s);
          }
          if (rng.below(10) == 0) {
            const std::uint32_t seed = rng.next();
            fast.reset(seed);
            slow.reset(seed);
          }
          // A quarter of the blocks have 0 to 7 frames, including empty ones, which exercises the
          // paths for spans shorter than a vector.
          const std::size_t frames =
              static_cast<std::size_t>(rng.below(4) == 0 ? rng.below(8) : rng.below(3000));
          // Audio-like levels, or magnitudes spread so widely that the double-precision
          // intermediates round and any change of evaluation order shows.
          const bool spread = rng.below(2) == 0;
          const double level = std::ldexp(1.0, rng.below(12) - 6);
          const auto next = [&] {
            const double v = rng.unit() * 2 - 1;
            return static_cast<float>(spread ? std::ldexp(v, rng.below(60) - 50) : v * level);
          };
          for (std::size_t i = 0; i < frames; ++i) {
            inL[i] = next();
            inR[i] = next();
          }
          detail::processWith(fast, k.kernel, inL.data(), inR.data(), fastL.data(), fastR.data(),
                              frames);
          processPerSample(slow, inL.data(), inR.data(), slowL.data(), slowR.data(), frames);
          ASSERT_EQ(std::memcmp(fastL.data(), slowL.data(), frames * sizeof(float)), 0)
              << k.name << " edition " << int(ed) << " rate " << rate << " round " << round;
          ASSERT_EQ(std::memcmp(fastR.data(), slowR.data(), frames * sizeof(float)), 0)
              << k.name << " edition " << int(ed) << " rate " << rate << " round " << round;
          // State is compared as well as output, because a wrong index or phasor might not be
          // heard until some later block. The buffers include the guard cells.
          for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(fast.channels[c].input, slow.channels[c].input);
            ASSERT_EQ(fast.channels[c].dry, slow.channels[c].dry);
            ASSERT_EQ(std::memcmp(&fast.channels[c].voices, &slow.channels[c].voices,
                                  sizeof(slow.channels[c].voices)),
                      0);
            ASSERT_EQ(fast.channels[c].buffer, slow.channels[c].buffer);
          }
        }
      }
    }
  }
}

TEST(ChorusKernels, InPlaceAndSpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f,   -0.0f,  1e30f, -1e30f, 40.0f,
                            -32.0f, 1e-40f, inf,   -inf,   std::bit_cast<float>(0x7fc12345u)};
  for (const kernelCase& k : availableKernels()) {
    for (edition ed : allEditions) {
      lcg rng{42};
      chorus fast = makeEngine(ed, 48000, 3);
      chorus slow = fast;
      // The delay is 0.0004 x 12000 = 4.8, rounded to 5, so the ring is only nine cells long and a
      // special value soon passes through the windows of all five voices.
      const chorusSettings s{.speed = 5, .depth = 0.02, .mix = 0.4, .drift = 0.5, .stages = 5};
      fast.configure(s);
      slow.configure(s);
      std::vector<float> left(700), right(700), slowL(700), slowR(700);
      for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] =
            rng.below(5) == 0 ? specials[rng.below(10)] : static_cast<float>(rng.unit() * 40 - 20);
        // The right channel gets only ordinary values, so it can be compared bit for bit at the
        // end and shows that NaNs on the left do not leak across.
        right[i] = static_cast<float>(rng.unit() - 0.5);
      }
      // The kernel run overwrites its input, so the reference works from copies made beforehand.
      const std::vector<float> inL = left, inR = right;
      processPerSample(slow, inL.data(), inR.data(), slowL.data(), slowR.data(), left.size());
      detail::processWith(fast, k.kernel, left.data(), right.data(), left.data(), right.data(),
                          left.size());
      for (std::size_t i = 0; i < left.size(); ++i) {
        // NaN payloads may differ where two NaNs meet in one operation; NaN-ness may not.
        if (std::isnan(slowL[i])) {
          ASSERT_TRUE(std::isnan(left[i])) << k.name << " " << i;
        } else {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(left[i]), std::bit_cast<std::uint32_t>(slowL[i]))
              << k.name << " edition " << int(ed) << " " << i;
        }
      }
      EXPECT_EQ(std::memcmp(right.data(), slowR.data(), right.size() * sizeof(float)), 0);
    }
  }
}

// The left channel runs over the whole span before the right one reads its input, which shows
// when the left output is the right input (and does not matter the other way round).
TEST(ChorusKernels, LeftChannelRunsFirstWhenOutputsFeedInputs) {
  for (const kernelCase& k : availableKernels()) {
    for (int stages : {2, 4, 7}) {
      for (int offset : {0, 37}) {  // same buffer, or shifted into the next block
        lcg rng{static_cast<std::uint32_t>(stages * 100 + offset)};
        const chorusSettings s{
            .speed = 1.7, .depth = 0.3, .mix = 0.6, .drift = 0.4, .stages = stages};
        chorus fast = makeEngine(edition::modern, 48000, 8);
        fast.configure(s);
        chorus slow = fast;
        const std::size_t frames = 1000;
        // The left output ends at 2037 at most, below the right output's start at 2064, and that
        // one ends at 3064, the size of the memory. Only the intended overlap occurs.
        std::vector<float> fastMem(3 * frames + 64), slowMem(3 * frames + 64);
        for (std::size_t i = 0; i < fastMem.size(); ++i) {
          fastMem[i] = slowMem[i] = static_cast<float>(rng.unit() - 0.5);
        }
        // in L = [0, n), out L = in R = [n + offset, ...), out R after that.
        const auto layout = [&](std::vector<float>& m, const float*& inL, const float*& inR,
                                float*& outL, float*& outR) {
          inL = m.data();
          outL = m.data() + frames + offset;
          // With this overlap processWith passes together as false, and the right channel reads
          // what the left one has just written.
          inR = outL;
          outR = m.data() + 2 * frames + 64;
        };
        const float *inL, *inR;
        float *outL, *outR;
        layout(slowMem, inL, inR, outL, outR);
        processPerSample(slow, inL, inR, outL, outR, frames);
        layout(fastMem, inL, inR, outL, outR);
        detail::processWith(fast, k.kernel, inL, inR, outL, outR, frames);
        // The whole memory is compared, so a write into the gaps between the spans would fail too.
        EXPECT_EQ(fastMem, slowMem) << k.name << " " << stages << " " << offset;
        // The other way round: the right output over the left input.
        chorus fast2 = makeEngine(edition::modern, 48000, 9);
        fast2.configure(s);
        chorus slow2 = fast2;
        std::vector<float> a = fastMem, b = fastMem;
        // Here the right output lands on the left input. Left has read its whole span by then, so
        // the result is the same as with separate buffers.
        processPerSample(slow2, b.data(), b.data() + frames, b.data() + 2 * frames, b.data(),
                         frames);
        detail::processWith(fast2, k.kernel, a.data(), a.data() + frames, a.data() + 2 * frames,
                            a.data(), frames);
        EXPECT_EQ(a, b) << k.name << " " << stages << " " << offset;
      }
    }
  }
}

// Long runs at fixed delay, where the kernels read the windows' coefficients from what they
// recorded once a whole ring period has been written (short delays) or form them from the
// delay line's cells (longer ones), interrupted by everything that rewrites the ring or its
// phasors behind the kernels' back. Each row checks the bits, and that the records were in use
// by its end where the engine keeps them for its delay.
TEST(ChorusKernels, MatchThePerSampleFormOverLongRunsFromTheirRecords) {
  struct row {
    const char* name;
    double rate;
    chorusSettings settings;
    // 0 means the settings stay fixed for the whole run; 1 to 5 select a case of the switch below.
    int event;  // what happens every few blocks (see below)
  };
  const chorusSettings fastDeep{.speed = 9.5, .depth = 0.9, .mix = 0.8, .drift = 0.3, .stages = 8};
  const chorusSettings oneVoice{
      .speed = 2.5, .depth = 0.25, .mix = 0.25, .drift = 0.25, .stages = 1};
  const chorusSettings blockRing{.speed = 3, .depth = 0.105, .mix = 0.7, .drift = 0.4, .stages = 7};
  const row rows[] = {
      {"Default", 48000, programSettings(0), 0},
      {"Extreme", 48000, programSettings(8), 0},
      {"fast and deep", 48000, fastDeep, 0},
      {"one voice", 44100, oneVoice, 0},
      {"no depth", 48000, {.speed = 1, .depth = 0, .mix = 0.5, .drift = 0, .stages = 3}, 0},
      {"tiny ring", 200, {.speed = 7, .depth = 0.6, .mix = 0.6, .drift = 0.2, .stages = 5}, 0},
      // Rings about a block long, just past the delays the records are kept for: a voice's
      // cells wrap around the ring and reach into the block's own input.
      {"ring of a block", 48000, blockRing, 0},
      {"Full Chorus at 96 kHz", 96000, programSettings(4), 0},
      {"depth steps", 48000, programSettings(3), 1},
      {"mix, speed and stage changes", 48000, programSettings(4), 2},
      {"delay lines cleared", 48000, programSettings(0), 3},
      {"per-sample calls between blocks", 48000, programSettings(2), 4},
      {"phasor past one", 48000, programSettings(0), 5},
  };
  for (const kernelCase& k : availableKernels()) {
    // Also with no records at all, as where the processor's kernel keeps none: the kernels
    // then read every delay, however short, from the cells.
    for (const bool stripped : {false, true}) {
      for (const row& w : rows) {
        lcg rng{static_cast<std::uint32_t>(w.rate + w.settings.stages + 10 * w.event)};
        chorus fast = makeEngine(edition::modern, w.rate, 5);
        if (stripped) {
          // With an empty vector, processWith hands the kernel a null records pointer.
          for (channel& ch : fast.channels) ch.records.clear();
        }
        fast.configure(w.settings);
        chorus slow = fast;
        std::vector<float> inL(700), inR(700), fastL(700), fastR(700), slowL(700), slowR(700);
        // Three seconds of audio plus 2000 samples: 146000 at 48 kHz, enough for even a ring of
        // 12004 cells to go round many times.
        const std::size_t total = static_cast<std::size_t>(3 * w.rate) + 2000;
        std::size_t done = 0;
        for (int round = 0; done < total; ++round) {
          // Six undisturbed blocks come between events, which leaves the kernels time to build up
          // records before something disturbs them.
          if (round % 7 == 6) {
            chorusSettings s = w.settings;
            switch (w.event) {
              case 1:  // a new delay size each time
                s.depth = 0.3 + 0.01 * (round % 20);
                break;
              case 2:  // everything but the delay size
                s.mix = 0.1 * (round % 9);
                s.speed = 0.5 + round % 3;
                s.stages = 1 + round % 8;
                break;
              case 3:
                fast.clearDelayLines();
                slow.clearDelayLines();
                break;
              case 4: {
                const float x = static_cast<float>(rng.unit() - 0.5);
                for (int c = 0; c < 2; ++c) {
                  // One sample per channel goes past the kernels into the ring, so records made
                  // earlier no longer describe its latest cells.
                  fast.channels[c].sample(x, fast.settings.mix);
                  slow.channels[c].sample(x, slow.settings.mix);
                }
                break;
              }
              case 5:  // a phasor grown past 1: its tap reaches into the cells the write index
                       // is about to overwrite
                for (chorus* e : {&fast, &slow}) {
                  oscillator& o = e->channels[0].voices[1];
                  // Sets the phasor one step before its peak: the next rotation brings the sine to
                  // 1 + 1/16 = 1.0625 and the cosine to about 0.
                  o.sine = (1 + 0x1p-4) * o.stepCosine;
                  o.cosine = -(1 + 0x1p-4) * o.stepSine;
                }
                break;
            }
            // When the event left the settings alone, this repeats the current set, which draws
            // nothing and leaves the altered phasors as they are.
            fast.configure(s);
            slow.configure(s);
          }
          // A third of the blocks have 1 to 9 frames, so the ring is entered at many different
          // offsets.
          const std::size_t frames =
              1 + static_cast<std::size_t>(rng.below(rng.below(3) == 0 ? 9 : 700));
          for (std::size_t i = 0; i < frames; ++i) {
            inL[i] = static_cast<float>(rng.unit() - 0.5);
            inR[i] = static_cast<float>(std::ldexp(rng.unit() - 0.5, rng.below(40) - 20));
          }
          detail::processWith(fast, k.kernel, inL.data(), inR.data(), fastL.data(), fastR.data(),
                              frames);
          processPerSample(slow, inL.data(), inR.data(), slowL.data(), slowR.data(), frames);
          ASSERT_EQ(std::memcmp(fastL.data(), slowL.data(), frames * sizeof(float)), 0)
              << k.name << " " << w.name << (stripped ? " without records" : "") << " round "
              << round;
          ASSERT_EQ(std::memcmp(fastR.data(), slowR.data(), frames * sizeof(float)), 0)
              << k.name << " " << w.name << (stripped ? " without records" : "") << " round "
              << round;
          done += frames;
        }
        for (int c = 0; c < 2; ++c) {
          EXPECT_EQ(fast.channels[c].buffer, slow.channels[c].buffer) << k.name << " " << w.name;
          EXPECT_EQ(std::memcmp(&fast.channels[c].voices, &slow.channels[c].voices,
                                sizeof(slow.channels[c].voices)),
                    0)
              << k.name << " " << w.name;
          // The AVX-512 kernel keeps no records; the others have served from them by now where
          // the engine keeps them for this delay.
          const bool recorded =
              fast.channels[c].records.size() >=
              4 * static_cast<std::size_t>(recordStride(fast.channels[c].delaySize)) + 4;
          // The row with depth steps is left out because its last change of delay may have come
          // too late for a full period of history to build up again.
          if (std::string_view(k.name) != "avx512" && w.event != 1 && recorded) {
            // A history of delay size + 4 means a whole ring period has been recorded: 34 samples
            // for the default program.
            EXPECT_GE(fast.channels[c].history, fast.channels[c].delaySize + 4)
                << k.name << " " << w.name;
          }
        }
      }
    }
  }
}

// The saturation curves of the kernels, checked over a broad sweep of single-precision values.
TEST(ChorusKernels, SaturationMatchesOverTheFloatRange) {
  for (const kernelCase& k : availableKernels()) {
    // processWith selects the legacy curve for legacyOrlen alone, so the generic edition takes the
    // same path through the kernels as the modern one.
    for (edition ed : {edition::modern, edition::legacyOrlen}) {
      chorus engine = makeEngine(ed, 48000, 1);
      // With a delay of 0 the ring has four cells, which gives the lag of four samples, and mix 0
      // gives the dry tap its full weight of 1.
      engine.configure({.speed = 1, .depth = 0, .mix = 0, .drift = 0, .stages = 1});
      // Depth 0 and mix 0: the output is the saturated input four samples later (finite,
      // non-zero input, so the voices' zero-weighted terms add nothing).
      std::vector<float> in, out;
      // Steps through bit patterns instead of values, so each power of two gets about the same
      // share. It starts at the smallest denormal and stops before infinity, giving about 432,000
      // magnitudes, each with both signs.
      for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 0x1357u) {
        in.push_back(std::bit_cast<float>(bits));
        in.push_back(-std::bit_cast<float>(bits));
      }
      // Four zeros push the last test values out of the ring; without them their outputs would
      // fall past the end of the block.
      in.insert(in.end(), 4, 0.0f);
      out.resize(in.size());
      std::vector<float> right(in.size());
      detail::processWith(engine, k.kernel, in.data(), in.data(), out.data(), right.data(),
                          in.size());
      for (std::size_t i = 0; i + 4 < in.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i + 4]),
                  std::bit_cast<std::uint32_t>(engine.shape(in[i])))
            << k.name << " " << int(ed) << " " << in[i];
      }
    }
  }
}

}  // namespace
}  // namespace tarvinchorus
