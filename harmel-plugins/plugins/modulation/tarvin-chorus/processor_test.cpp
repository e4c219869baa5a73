/*
 * Drives the processor as a host would and checks its parameters, programs, state chunk and sound.
 * The instance fixture does the set-up in the required order, and its helpers select programs, run
 * audio in blocks and save the chunk. Sound is compared bit for bit, which works because the
 * engine's output depends on the seed, the settings and the input since the last restart. Tests
 * that compare two processors therefore first give both the same seed through a saved chunk. The
 * last test runs selection and saving on two threads at once.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/processor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "harmel-plugins/internal/programbank/bank.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "harmel/pkg/framework/param/builder.hpp"

namespace tarvinchorus {
namespace {

namespace param = harmel::framework::param;
namespace process = harmel::framework::process;
using Parameter = param::Parameter;

// A processor as the binding sets one up: the Program parameter added at creation, then
// Initialize.
struct instance {
  std::shared_ptr<processor> p;
  std::shared_ptr<Parameter> program;

  // The Program parameter has to be in the list before Initialize, which searches for it by ID and
  // binds it to the bank.
  explicit instance(edition e = edition::modern, double rate = 48000) : p(newProcessor(e)) {
    std::vector<param::ChoiceOption> options;
    const harmel::plugin::FactoryProgramList list = p->FactoryPrograms();
    for (std::size_t i = 0; i < list.Names.size(); ++i) {
      options.push_back({static_cast<double>(i), list.Names[i], {}});
    }
    program = param::Choice(list.ParameterID, "Program", options)
                  .Default(list.DefaultIndex)
                  .AddFlags(param::IsProgramChange)
                  .Build();
    EXPECT_TRUE(p->GetParameters()->Add(program).ok());
    EXPECT_TRUE(p->Initialize(rate, 512).ok());
  }

  Parameter& control(uint32_t id) const { return *p->Controls()[id]; }

  // The binding's order: the product first, while the parameter still shows the old program.
  void select(int32_t index) {
    // Selecting the current program again does nothing, so edits made to it stay in the controls.
    if (static_cast<int32_t>(program->GetPlain()) == index) return;
    p->ApplyFactoryProgram(index);
    program->SetPlain(index);
  }

  // Runs blocks of 256 frames over the input and answers left then right output.
  std::vector<float> run(const std::vector<float>& in) {
    const std::size_t frames = in.size() / 2;
    std::vector<float> left(in.begin(), in.begin() + frames), right(in.begin() + frames, in.end());
    std::vector<float> outL(frames), outR(frames);
    // The engine keeps its state between blocks and between calls of run, so a second call
    // continues the stream instead of starting over.
    process::Context ctx(256, p->GetParameters());
    for (std::size_t at = 0; at < frames; at += 256) {
      // The last block may be shorter: 3000 frames make eleven blocks of 256 and one of 184.
      const std::size_t n = std::min<std::size_t>(256, frames - at);
      ctx.Input = {std::span(left).subspan(at, n), std::span(right).subspan(at, n)};
      ctx.Output = {std::span(outL).subspan(at, n), std::span(outR).subspan(at, n)};
      p->ProcessAudio(ctx);
    }
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
  }

  std::vector<uint8_t> chunk() const {
    support::BytesWriter w;
    EXPECT_TRUE(p->SaveCustomState(w).ok());
    return w.Bytes();
  }
};

// A stereo test signal of frames samples per channel, left then right.
std::vector<float> signal(std::size_t frames, uint32_t seed = 1) {
  std::vector<float> out(2 * frames);
  // The sine starts again at the right channel because of the modulo, but the noise runs on, so
  // the two channels differ. The noise stays within 0.125 either way, which keeps the sum below
  // 0.625 in magnitude. The unsigned seed wraps by design, and equal arguments give equal signals.
  for (std::size_t i = 0; i < out.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = static_cast<float>(0.5 * std::sin(0.013 * static_cast<double>(i % frames)) +
                                0.25 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5));
  }
  return out;
}

// Stricter than comparing floats: 0.0 and -0.0 count as different, and NaNs with the same bits as
// equal. Sizes are compared first so that memcmp can't read past the shorter vector.
bool bitEqual(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

double single(double x) { return static_cast<double>(static_cast<float>(x)); }

TEST(ChorusProcessor, StartsAtProgramZeroAndListsTheNinePrograms) {
  instance in;
  // Normalized forms of program 0. Stages 4 on 1 to 8 is 3/7, and Depth 5 on 1 to 100 is 4/99.
  // Speed 0.2 Hz follows the logarithmic curve: log1p(10000 * 0.199 / 9.999) / log1p(10000) is
  // about 0.5753.
  const double defaults[] = {0.5752620569926973, 3.0 / 7, 4.0 / 99, 0.5, 0.08};
  for (uint32_t id = 0; id < controlCount; ++id) {
    EXPECT_NEAR(in.control(id).GetNormalized(), defaults[id], 1e-15) << id;
    EXPECT_EQ(in.control(id).DefaultValue, in.control(id).GetNormalized()) << id;
  }
  EXPECT_EQ(in.p->GetLatencySamples(), 0);
  EXPECT_EQ(in.p->GetTailSamples(), 0);

  const harmel::plugin::FactoryProgramList list = in.p->FactoryPrograms();
  EXPECT_EQ(list.ID, 0);
  EXPECT_EQ(list.Name, "Tarvin Chorus");
  EXPECT_EQ(list.ParameterID, 5u);
  EXPECT_EQ(list.DefaultIndex, 0);
  EXPECT_EQ(list.Names, (std::vector<std::string>{"Default", "Soft Flange", "Hard Flange",
                                                  "WishyWoshy", "Full Chorus", "2,5 Promille",
                                                  "Thick", "Leave me alone", "Extreme"}));
}

TEST(ChorusProcessor, SelectingAProgramLoadsItsRowAndKeepsTheOneLeft) {
  instance in;
  // Visits each program once and ends on 3, which the edit below relies on. Program 0 is left
  // first and returned to midway, so its row must also survive being stored.
  for (int32_t prog : {4, 8, 1, 5, 0, 7, 2, 6, 3}) {
    in.select(prog);
    for (uint32_t id = 0; id < controlCount; ++id) {
      const double want = presets[static_cast<std::size_t>(prog)].values[id];
      // Values pass through the normalized form and back, so they are compared with a tolerance
      // that grows with values above 1.
      EXPECT_NEAR(in.control(id).GetPlain(), want, 1e-12 * std::max(1.0, want))
          << presets[static_cast<std::size_t>(prog)].name << " control " << id;
    }
  }
  in.control(mixID).SetPlain(12);  // edited while program 3 is selected
  in.select(0);
  EXPECT_NEAR(in.control(mixID).GetPlain(), 50, 1e-12);
  in.select(3);
  // The factory value is 50, so reading 12 proves that leaving program 3 stored the edit in its
  // row.
  EXPECT_NEAR(in.control(mixID).GetPlain(), 12, 1e-12);
}

TEST(ChorusProcessor, InitializeRefusesBadRatesAndChangesNothing) {
  // The 1e9 case passes the processor's own range check, since a quarter of it is far below the
  // limit, and is refused by the engine. The others fail that first check, so both ways to the
  // error are covered.
  const struct {
    double rate;
    const char* shown;
  } cases[] = {
      {0, "0"},
      {-1, "-1"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {1e9, "1e+09"},  // would ask for a gigabyte of delay line
      {1e30, "1.0000000150474662e+30"},  // shown as single precision holds it
      {1e39, "+Inf"},                    // beyond single precision
  };
  for (const auto& c : cases) {
    instance in(edition::modern, 44100);
    const uint32_t seed = in.p->Seed();
    const std::size_t cells = in.p->Engine().channels[0].buffer.size();
    support::Error err = in.p->Initialize(c.rate, 512);
    EXPECT_EQ(err.Message(), std::string("invalid Tarvin Chorus sample rate ") + c.shown);
    EXPECT_EQ(in.p->SampleRate(), 44100) << c.shown;
    EXPECT_EQ(in.p->Engine().rate, 44100) << c.shown;
    EXPECT_EQ(in.p->Engine().channels[0].buffer.size(), cells) << c.shown;
    EXPECT_EQ(in.p->Engine().seed, seed) << c.shown;
  }

  instance odd(edition::modern, 44100.3);  // runs at the nearest single-precision rate
  // 44100.3 is not representable as a float; base class and engine must both hold 44100.30078125.
  EXPECT_EQ(odd.p->SampleRate(), single(44100.3));
  EXPECT_EQ(odd.p->Engine().rate, single(44100.3));
}

TEST(ChorusProcessor, InitializeRestartsTheEngine) {
  instance a, b;
  const std::vector<uint8_t> state = a.chunk();
  // Gives b the seed of a without restarting b's engine, so the two processors reach the same
  // start by different routes: a through Initialize, b through the seed comparison in
  // ProcessAudio.
  support::BytesReader r(state);
  ASSERT_TRUE(b.p->LoadCustomState(r).ok());

  const std::vector<float> x = signal(2048);
  const std::vector<float> first = a.run(x);
  ASSERT_TRUE(a.p->Initialize(48000, 512).ok());
  EXPECT_TRUE(bitEqual(a.run(x), first));
  EXPECT_TRUE(bitEqual(b.run(x), first));  // b's first block resets from a's seed
}

TEST(ChorusProcessor, IncomingValuesAreRequantizedThroughSinglePrecision) {
  const double inputs[] = {0.5, 0.123456789, 0.987654321, 0, 1};
  for (bool fromAutomation : {false, true}) {
    instance in;
    for (uint32_t id = 0; id < controlCount; ++id) {
      Parameter& c = in.control(id);
      for (double n : inputs) {
        c.SetNormalized(n);  // the binding stores the unrounded value first
        if (fromAutomation) {
          in.p->AutomationParameterChanged(id, n);
        } else {
          in.p->ControllerParameterChanged(id, n);
        }
        double unit = single(n);
        if (id == speedID) {
          // The constant is 0.0001 as a float holds it. Using 0.0001 in double could change the
          // last bits, and the comparison below is exact.
          unit = single(0.00009999999747378752 * std::expm1(std::log1p(10000.0) * unit));
        }
        const double plain = single(c.Min + (c.Max - c.Min) * unit);
        EXPECT_EQ(c.GetNormalized(), c.Normalize(plain)) << "control " << id << " at " << n;
      }
    }
    // Speed at 0.5 does not come back as 0.5.
    in.p->ControllerParameterChanged(speedID, 0.5);
    EXPECT_NE(in.control(speedID).GetNormalized(), 0.5);

    // IDs beyond the controls are ignored, the Program parameter's included.
    in.program->SetPlain(3);
    // programID equals controlCount, so it is the first ID past the end of the controls.
    for (uint32_t id : {programID, 6u, 0xFFFFFFFFu}) {
      if (fromAutomation) {
        in.p->AutomationParameterChanged(id, 0.9);
      } else {
        in.p->ControllerParameterChanged(id, 0.9);
      }
    }
    EXPECT_EQ(in.program->GetPlain(), 3);
  }
}

TEST(ChorusProcessor, ProcessTurnsParametersIntoEngineSettings) {
  instance in;
  const struct {
    double stages;
    int want;
  } cases[] = {{4.5, 4}, {5.5, 6}, {1, 1}, {8, 8}, {6.4, 6}};
  // The two halves go to the even neighbour, 4.5 down and 5.5 up; rounding halves upwards would
  // give 5 for the first.
  for (const auto& c : cases) {
    in.control(stagesID).SetPlain(c.stages);
    in.control(mixID).SetPlain(33);
    in.run(signal(64));
    EXPECT_EQ(in.p->Engine().settings.stages, c.want) << c.stages;
    // Exact equality holds only while test and processor round to float first and multiply by 0.01
    // afterwards.
    EXPECT_EQ(in.p->Engine().settings.mix, single(in.control(mixID).GetPlain()) * 0.01);
    EXPECT_EQ(in.p->Engine().settings.speed, single(in.control(speedID).GetPlain()));
  }
}

TEST(ChorusProcessor, OtherChannelLayoutsGiveSilenceAndLeaveTheEngine) {
  instance in;
  in.control(depthID).SetPlain(60);  // a change the engine would apply
  const chorusSettings before = in.p->Engine().settings;
  std::vector<float> inL(64, 0.5f), outL(64, 1.0f), outR(64, 1.0f), outX(64, 1.0f);
  process::Context ctx(64, in.p->GetParameters());
  const struct {
    std::size_t ins, outs;
  } layouts[] = {{1, 2}, {2, 1}, {2, 3}, {0, 2}};
  for (const auto& l : layouts) {
    ctx.Input.assign(l.ins, std::span(inL));
    ctx.Output.clear();
    std::span<float> outs[] = {outL, outR, outX};
    for (std::size_t i = 0; i < l.outs; ++i) {
      // Refilled with ones for each layout, so the zeros counted below must come from this call.
      std::fill(outs[i].begin(), outs[i].end(), 1.0f);
      ctx.Output.push_back(outs[i]);
    }
    in.p->ProcessAudio(ctx);
    for (std::size_t i = 0; i < l.outs; ++i) {
      EXPECT_EQ(std::count(outs[i].begin(), outs[i].end(), 0.0f), 64) << l.ins << "x" << l.outs;
    }
    // Depth was moved from 5 to 60 beforehand, so a call to configure on a refused layout would
    // show up here.
    EXPECT_EQ(in.p->Engine().settings, before);
  }
}

TEST(ChorusProcessor, ActivationSilencesOnlyThePlainEdition) {
  const std::vector<float> loud = signal(4096);
  const std::vector<float> quiet(2 * 1024, 0.0f);
  for (edition e : {edition::modern, edition::legacyOrlen, edition::generic}) {
    instance in(e);
    in.control(mixID).SetPlain(50);
    in.run(loud);
    ASSERT_TRUE(in.p->SetActive(false).ok());
    ASSERT_TRUE(in.p->SetActive(true).ok());
    // The input is silent, so any nonzero sample comes from what the loud run left in the delay
    // lines. At 50 percent mix such a remainder is audible in the output.
    const std::vector<float> after = in.run(quiet);
    const bool silent = std::all_of(after.begin(), after.end(), [](float v) { return v == 0; });
    EXPECT_EQ(silent, e == edition::modern) << static_cast<int>(e);
  }
}

TEST(ChorusProcessor, SavesTheChunkLayout) {
  instance in;
  const std::vector<uint8_t> c = in.chunk();
  // 8 header bytes, 4 of bank signature and 9 rows of 5 doubles: 8 + 4 + 360 = 372. Row r, control
  // c therefore starts at 12 + 40r + 8c, which is 364 for row 8, control 4.
  ASSERT_EQ(c.size(), chunkSize);
  EXPECT_EQ(std::memcmp(c.data(), "TC01", 4), 0);
  uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed |= uint32_t(c[4 + i]) << (8 * i);
  EXPECT_EQ(seed, in.p->Seed());
  EXPECT_EQ(std::memcmp(c.data() + 8, "PB01", 4), 0);
  // Row 8, control 4: Extreme's drift, normalized, in the last eight bytes.
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(c[364 + i]) << (8 * i);
  EXPECT_EQ(std::bit_cast<double>(bits), in.control(driftID).Normalize(33.6));
}

TEST(ChorusProcessor, SaveReportsTheWritersFailure) {
  // Takes bytes until its room is used up and then reports a short count without an error, so the
  // save has to notice the shortfall by itself.
  struct limitedWriter : support::Writer {
    explicit limitedWriter(std::size_t room) : room(room) {}
    support::IOResult Write(std::span<const uint8_t> data) override {
      const std::size_t n = std::min(room, data.size());
      room -= n;
      return {n, {}};
    }
    std::size_t room;
  };
  instance in;
  // Room 0 and 7 stop inside the 8-byte header; 100 lets the header through and leaves 92 bytes
  // for the bank's 364.
  for (std::size_t room : {0u, 7u, 100u}) {
    limitedWriter w(room);
    EXPECT_TRUE(support::Is(in.p->SaveCustomState(w), support::ErrShortWrite())) << room;
  }
}

TEST(ChorusProcessor, LoadRefusesBadChunksWithNothingChanged) {
  instance source;
  source.select(4);
  std::vector<uint8_t> good = source.chunk();
  // With a different seed in every refused chunk, a seed stored too early would change the saved
  // bytes compared below.
  good[4] ^= 0x5A;  // another seed

  std::vector<uint8_t> badSignature = good;
  badSignature[3] = '2';
  std::vector<uint8_t> badBank = good;
  badBank[8] = 'Q';
  std::vector<uint8_t> badValue = good;
  const double two = 2.0;
  // Offset 12 is row 0, control 0. A normalized value can't exceed 1, so 2.0 makes the record
  // invalid although its size and signature are right.
  std::memcpy(badValue.data() + 12, &two, 8);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    support::Error want;
  } cases[] = {
      {"empty", {}, support::ErrEOF()},
      {"inside header", {good.begin(), good.begin() + 5}, support::ErrUnexpectedEOF()},
      {"signature", badSignature, ErrInvalidStateSignature()},
      {"bank signature", badBank, programbank::ErrInvalidState()},
      {"bank value", badValue, programbank::ErrInvalidState()},
      {"bank short", {good.begin(), good.end() - 1}, programbank::ErrInvalidState()},
      {"bank long", longer, programbank::ErrInvalidState()},
  };
  for (const auto& c : cases) {
    instance in;
    const std::vector<uint8_t> before = in.chunk();
    support::BytesReader r(c.bytes);
    support::Error err = in.p->LoadCustomState(r);
    EXPECT_TRUE(support::Is(err, c.want)) << c.name << ": " << err.Message();
    // The saved chunk holds the seed and all bank rows, so comparing it detects a partial load of
    // either.
    EXPECT_EQ(in.chunk(), before) << c.name;
  }

  // A header alone is a valid chunk: the seed is taken, the bank stays.
  instance in;
  const std::vector<uint8_t> before = in.chunk();
  support::BytesReader headerOnly{std::span(good).first(8)};
  ASSERT_TRUE(in.p->LoadCustomState(headerOnly).ok());
  std::vector<uint8_t> want = before;
  // Only the four seed bytes may differ from the state before.
  std::copy_n(good.begin() + 4, 4, want.begin() + 4);
  EXPECT_EQ(in.chunk(), want);
}

TEST(ChorusProcessor, RestoredStateSoundsTheSameAsTheOriginal) {
  for (edition e : {edition::modern, edition::legacyOrlen, edition::generic}) {
    instance a(e);
    a.select(7);
    // Edits a program that is then left, so the new depth lives only in the bank's row 7 when the
    // state is saved. The factory value there is 57.
    a.control(depthID).SetPlain(31);
    a.select(4);
    a.run(signal(3000, 9));  // a is mid-stream now

    // What the state stream carries: the parameter values and the chunk.
    instance b(e);
    // Puts b's engine in a different state from a's, so the later match can't come from both being
    // fresh.
    b.run(signal(500, 3));
    for (uint32_t id = 0; id < controlCount; ++id) {
      b.control(id).SetNormalized(a.control(id).GetNormalized());
    }
    // Sets the parameter without ApplyFactoryProgram, because a program switch would overwrite the
    // control values just restored.
    b.program->SetNormalized(a.program->GetNormalized());
    const std::vector<uint8_t> state = a.chunk();
    support::BytesReader r(state);
    ASSERT_TRUE(b.p->LoadCustomState(r).ok());
    EXPECT_EQ(b.chunk(), state);

    // Both restart (a new set-up) and from then on agree bit for bit, program switches included.
    ASSERT_TRUE(a.p->Initialize(48000, 512).ok());
    ASSERT_TRUE(b.p->Initialize(48000, 512).ok());
    const std::vector<float> x = signal(4096, 5);
    EXPECT_TRUE(bitEqual(a.run(x), b.run(x))) << static_cast<int>(e);
    a.select(7);
    b.select(7);
    EXPECT_TRUE(bitEqual(a.run(x), b.run(x))) << static_cast<int>(e);
    // The edited depth can have reached b only through the chunk.
    EXPECT_NEAR(b.control(depthID).GetPlain(), 31, 1e-12);
  }
}

// Program selection on one thread against state saves on another (the bank's own tests check
// that no row is caught half written). Run it under ThreadSanitizer too.
TEST(ChorusProcessor, SelectionRacesWithStateSave) {
  instance in;
  std::atomic<bool> stop{false};
  std::thread selecting([&] {
    // Round 0 selects the program that is already current and so skips the bank; from round 1 on
    // each round switches to another program while the main thread saves.
    for (int round = 0; !stop.load(); ++round) {
      in.control(mixID).SetPlain(round % 100);
      in.select(round % 9);
      in.p->AutomationParameterChanged(depthID, (round % 50) / 50.0);
    }
  });
  int bad = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::vector<uint8_t> c = in.chunk();
    // The size is tested first, so a short chunk is counted as bad and never read past its end.
    if (c.size() != chunkSize || std::memcmp(c.data() + 8, "PB01", 4) != 0) ++bad;
  }
  stop = true;
  // The thread uses in and stop by reference, so it has to be joined before they go out of scope.
  selecting.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace tarvinchorus
