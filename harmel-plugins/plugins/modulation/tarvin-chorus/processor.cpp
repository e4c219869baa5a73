/*
 * Runs a two-channel chorus engine from five host parameters and keeps a program bank and a random
 * seed beside it. The constructor hands the same parameter objects to the host's list, to
 * controls_ and to the bank, so host edits and program switches meet in one place. ProcessAudio
 * reads those parameters afresh on each call, configures the engine and then runs it. The seed
 * travels through an atomic: a state load stores it, and the next Initialize or audio call passes
 * it to the engine. Initialize must succeed before audio gives anything but silence.
 */
#include "harmel-plugins/plugins/modulation/tarvin-chorus/processor.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_x11.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/presets.hpp"
#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/contract/editor.hpp"
#include "support/format.hpp"

namespace tarvinchorus {

namespace param = harmel::framework::param;

namespace {

constexpr uint8_t chunkSignature[4] = {'T', 'C', '0', '1'};

// Assembles the bytes lowest first, so the result is the same on any host byte order. The casts
// come before the shifts because a plain uint8_t would become a signed int, and a top byte of 0x80
// or more would reach its sign bit.
uint32_t getUint32(const uint8_t* p) noexcept {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Drops what a float can't hold but stays in double for further arithmetic: 44100.3 becomes
// 44100.30078125.
double single(double x) noexcept { return static_cast<double>(static_cast<float>(x)); }

// One 64-bit draw from the process-wide random source; its upper half seeds an instance.
uint32_t drawSeed() {
  static std::mutex mu;
  // Initialized once, on the first call, and safely so under concurrent calls. The clock is mixed
  // in so that the start still varies on a platform whose random_device repeats its sequence.
  static std::mt19937_64 source = [] {
    std::random_device device;
    const uint64_t entropy = (static_cast<uint64_t>(device()) << 32) ^ device() ^
                             static_cast<uint64_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937_64(entropy);
  }();
  // The language guards only the initialization above; advancing the shared generator needs this
  // lock when instances are created on several threads.
  std::lock_guard<std::mutex> lock(mu);
  return static_cast<uint32_t>(source() >> 32);
}

struct controlSpec {
  const char* name;
  const char* unit;
  double min;
  double max;
  double curve;  // logarithmic factor, 0 for linear
};

// In parameter ID order. Speed's minimum is 0.001 as single precision holds it.
constexpr controlSpec controlSpecs[controlCount] = {
    {"Speed", "Hz", static_cast<double>(0.001f), 10, speedCurve},
    {"Stages", "x", 1, 8, 0},
    {"Depth", "%", 1, 100, 0},
    {"Mix", "%", 0, 100, 0},
    {"Drift", "%", 0, 100, 0},
};

}  // namespace

const support::Error& ErrInvalidStateSignature() {
  static const support::Error e = support::New("invalid Tarvin Chorus state signature");
  return e;
}

processor::processor(::tarvinchorus::edition e) {
  dsp_.edition = e;
  seed_.store(drawSeed(), std::memory_order_release);

  // Filled in ID order, because the bank's callback below uses its control index directly as an
  // index into controls_.
  std::vector<std::shared_ptr<Parameter>> built;
  for (std::size_t id = 0; id < controlCount; ++id) {
    const controlSpec& control = controlSpecs[id];
    param::Builder b = param::New(static_cast<uint32_t>(id), control.name);
    b.Range(control.min, control.max).Default(presets[0].values[id]).Unit(control.unit);
    if (control.curve > 0) b.Logarithmic(control.curve);
    auto [p, err] = b.TryBuild();
    if (err) throw harmel::plugin::Panic(err.Message());
    controls_[id] = p;
    built.push_back(std::move(p));
  }
  if (support::Error err = Parameters()->Add(built)) {
    throw harmel::plugin::Panic(err.Message());
  }

  // Answers normalized values, while the preset table holds plain ones: Mix 77 of "Full Chorus"
  // becomes 0.77. The callback captures this, so it must not be called once the processor is gone.
  bank_ = programbank::New(built, static_cast<int>(presets.size()), [this](int program, int c) {
    const auto id = static_cast<std::size_t>(c);
    return controls_[id]->Normalize(presets[static_cast<std::size_t>(program)].values[id]);
  });
}

support::Error processor::Initialize(double sampleRate, int32_t maxBlockSize) {
  const double rate = single(sampleRate);
  // Written as a negated condition so that NaN, which fails every comparison, is refused as well.
  // Infinity fails the upper bound.
  if (!(rate > 0 && rate * 0.25 < 9.223372036854776e18)) {
    return support::Errorf("invalid Tarvin Chorus sample rate %g", rate);
  }
  // Everything that can fail comes first, so a refused rate leaves the processor as it was:
  // the Program parameter is looked up (allocates) and the engine makes its delay lines (it
  // keeps the old ones when it refuses the rate or the allocation fails).
  std::shared_ptr<Parameter> selector;
  for (std::shared_ptr<Parameter>& p : Parameters()->All()) {
    if (p->ID == programID) selector = std::move(p);
  }
  // Uses the latest stored seed, so a state loaded before this call needs no further reset at the
  // first block.
  if (support::Error err = dsp_.initialize(rate, seed_.load(std::memory_order_acquire))) {
    return err;
  }
  bank_->BindSelector(std::move(selector));
  return BaseProcessor::Initialize(rate, maxBlockSize);
}

void processor::ProcessAudio(harmel::framework::process::Context& ctx) {
  // The engine has no delay lines before the first Initialize; the binding never processes
  // then, but an empty engine must not be run.
  if (ctx.Input.size() != 2 || ctx.Output.size() != 2 || dsp_.channels[0].buffer.empty()) {
    ctx.Clear();
    return;
  }
  const uint32_t seed = seed_.load(std::memory_order_acquire);
  // Loading a state that carries the seed already in use causes no reset here, so the engine then
  // plays on without a break.
  if (seed != dsp_.seed) dsp_.reset(seed);

  const auto plain = [this](uint32_t id) { return controls_[id]->GetPlain(); };
  // Percentages become fractions after the float rounding, not before, which fixes the exact bits
  // the engine receives. Stages rounds by the current rounding mode; in the default one ties go to
  // even, so 4.5 gives 4 and 5.5 gives 6.
  const chorusSettings settings{
      .speed = single(plain(speedID)),
      .depth = single(plain(depthID)) * 0.01,
      .mix = single(plain(mixID)) * 0.01,
      .drift = single(plain(driftID)) * 0.01,
      .stages = static_cast<int>(std::nearbyint(plain(stagesID))),
  };
  dsp_.configure(settings);

  // Views shorter than the block would be overrun; process only what all four hold.
  std::size_t n = static_cast<std::size_t>(std::max<int64_t>(ctx.NumSamples(), 0));
  for (const auto* list : {&ctx.Input, &ctx.Output}) {
    for (const std::span<float>& ch : *list) n = std::min(n, ch.size());
  }
  dsp_.process(ctx.Input[0].data(), ctx.Input[1].data(), ctx.Output[0].data(),
               ctx.Output[1].data(), n);
}

support::Error processor::SetActive(bool active) {
  if (active && dsp_.edition == edition::modern) dsp_.clearDelayLines();
  return BaseProcessor::SetActive(active);
}

void processor::ApplyFactoryProgram(int32_t index) { bank_->Select(index); }

harmel::plugin::FactoryProgramList processor::FactoryPrograms() {
  harmel::plugin::FactoryProgramList list;
  list.ID = 0;
  list.Name = "Tarvin Chorus";
  list.ParameterID = programID;
  for (const preset& p : presets) list.Names.emplace_back(p.name);
  list.DefaultIndex = 0;
  return list;
}

support::Error processor::SaveCustomState(support::Writer& w) {
  const uint32_t seed = seed_.load(std::memory_order_acquire);
  uint8_t header[8];
  std::memcpy(header, chunkSignature, 4);
  // Lowest byte first, the inverse of getUint32: seed 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(seed >> (8 * i));
  if (support::Error err = support::WriteAll(w, header)) return err;
  return bank_->Save(w);
}

support::Error processor::LoadCustomState(support::Reader& r) {
  uint8_t header[8];
  if (support::IOResult res = support::ReadFull(r, header); res.err) return res.err;
  if (getUint32(header) != getUint32(chunkSignature)) return ErrInvalidStateSignature();
  // The bank must accept its record before the seed is stored; in the other order a bad record
  // would leave a new seed beside the old programs.
  if (support::Error err = bank_->Load(r)) return err;
  seed_.store(getUint32(header + 4), std::memory_order_release);
  return {};
}

void processor::ControllerParameterChanged(uint32_t id, double normalized) {
  setLegacyParameter(id, normalized);
}

void processor::AutomationParameterChanged(uint32_t id, double normalized) {
  setLegacyParameter(id, normalized);
}

// Replaces the stored value with one computed in single-precision steps, which can differ slightly
// from the value the host sent. For Speed at 0.5 the curve gives about 0.0099 of the range, so the
// control lands near 0.1 Hz.
void processor::setLegacyParameter(uint32_t id, double normalized) noexcept {
  if (id >= controlCount) return;
  Parameter& control = *controls_[id];
  double unit = single(normalized);
  if (id == speedID) {
    // Speed's curve through single precision: the factor is 1 / speedCurve as a float.
    unit = single(static_cast<double>(static_cast<float>(1 / speedCurve)) *
                  std::expm1(std::log1p(speedCurve) * unit));
  }
  control.SetPlain(single(control.Min + (control.Max - control.Min) * unit));
}

std::shared_ptr<harmel::plugin::EditorView> processor::CreateEditor(
    harmel::plugin::EditorContext context) {
  return newChorusEditor(*this, std::move(context), chorusDialStrip);
}

std::shared_ptr<processor> newProcessor(::tarvinchorus::edition e) {
  return std::make_shared<processor>(e);
}

}  // namespace tarvinchorus
