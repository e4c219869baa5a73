#include <algorithm>
#include <atomic>
#include <cstdint>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"
#include "support/processor_features.hpp"

namespace tarvinchorus {

namespace detail {

stereoKernel selectedKernel() noexcept {
  // Every caller computes the same answer, so a race on the first call is harmless.
  constinit static std::atomic<stereoKernel> selected{nullptr};
  stereoKernel kernel = selected.load(std::memory_order_relaxed);
  if (kernel == nullptr) {
    const support::ProcessorFeatures cpu = support::DetectProcessorFeatures();
    kernel = cpu.RunsAVX512Units() ? &runAVX512 : cpu.RunsAVX2Units() ? &runAVX2 : &runSSE2;
    selected.store(kernel, std::memory_order_relaxed);
  }
  return kernel;
}

namespace {

bool overlaps(const float* a, const float* b, std::size_t frames) noexcept {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t bytes = frames * sizeof(float);
  return x < y + bytes && y < x + bytes;
}

}  // namespace

void processWith(chorus& engine, stereoKernel kernel, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, std::size_t frames) noexcept {
  const float* const in[2] = {inLeft, inRight};
  float* const out[2] = {outLeft, outRight};
  for (const channel& ch : engine.channels) {
    if (ch.buffer.empty() || ch.stages < 1 || ch.stages > maxStages) {
      std::fill_n(outLeft, frames, 0.0f);
      std::fill_n(outRight, frames, 0.0f);
      return;
    }
  }
  double voices[2][4 * maxStages];
  channelRun runs[2];
  for (int c = 0; c < 2; ++c) {
    channel& ch = engine.channels[static_cast<std::size_t>(c)];
    for (int v = 0; v < maxStages; ++v) {
      const oscillator& o = ch.voices[static_cast<std::size_t>(v)];
      voices[c][4 * v] = o.sine;
      voices[c][4 * v + 1] = o.cosine;
      voices[c][4 * v + 2] = o.stepSine;
      voices[c][4 * v + 3] = o.stepCosine;
    }
    // The records' ring starts at the first 32-byte boundary of the vector. A channel whose
    // buffer or delay size was set without them (only tests do that) keeps none this time.
    double* records = nullptr;
    if (ch.delaySize >= 0 &&
        ch.records.size() >= 4 * static_cast<std::size_t>(recordStride(ch.delaySize)) + 4 &&
        ch.recordSlots == recordRing(ch.delaySize)) {
      records = ch.records.data();
      records += (32 - reinterpret_cast<std::uintptr_t>(records) % 32) % 32 / sizeof(double);
    }
    runs[c] = {.buffer = ch.buffer.data(),
               .delaySize = ch.delaySize,
               .input = ch.input,
               .dry = ch.dry,
               .voices = voices[c],
               .stages = ch.stages,
               .stageMix = ch.stageMix,
               .mix = engine.settings.mix,
               .legacySaturation = engine.edition == edition::legacyOrlen,
               .records = records,
               .recordStride = recordStride(ch.delaySize),
               .recordRepeat = recordRepeat(ch.delaySize),
               .recordSlots = ch.recordSlots,
               .recordSlot = ch.recordSlot,
               .history = ch.history,
               .keptRecords = false};
  }
  // The left channel is defined to run first over the whole span; interleaving the channels
  // is the same only while neither output feeds the other channel's input, and the kernels
  // share the loop constants only between channels of one delay size and stage count.
  const bool together = runs[0].delaySize == runs[1].delaySize &&
                        runs[0].stages == runs[1].stages && !overlaps(outLeft, inRight, frames) &&
                        !overlaps(outRight, inLeft, frames);
  kernel(runs, in, out, frames, together);
  for (int c = 0; c < 2; ++c) {
    channel& ch = engine.channels[static_cast<std::size_t>(c)];
    ch.input = runs[c].input;
    ch.dry = runs[c].dry;
    if (runs[c].keptRecords) {
      ch.recordSlot = runs[c].recordSlot;
      ch.history = runs[c].history;
    } else {
      ch.forgetHistory();
    }
    for (int v = 0; v < ch.stages; ++v) {
      oscillator& o = ch.voices[static_cast<std::size_t>(v)];
      o.sine = voices[c][4 * v];
      o.cosine = voices[c][4 * v + 1];
    }
  }
}

}  // namespace detail

void chorus::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     std::size_t frames) noexcept {
  detail::processWith(*this, detail::selectedKernel(), inLeft, inRight, outLeft, outRight, frames);
}

}  // namespace tarvinchorus
