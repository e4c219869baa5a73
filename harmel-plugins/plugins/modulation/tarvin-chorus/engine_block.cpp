#include <algorithm>
#include <atomic>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine_kernel.hpp"

namespace tarvinchorus {

namespace detail {

bool avx2Supported() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool avx512Supported() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

channelKernel selectedKernel() noexcept {
  // Every caller computes the same answer, so a race on the first call is harmless.
  constinit static std::atomic<channelKernel> selected{nullptr};
  channelKernel kernel = selected.load(std::memory_order_relaxed);
  if (kernel == nullptr) {
    kernel = avx512Supported() ? &runChannelAVX512
             : avx2Supported() ? &runChannelAVX2
                               : &runChannelSSE2;
    selected.store(kernel, std::memory_order_relaxed);
  }
  return kernel;
}

void processWith(chorus& engine, channelKernel kernel, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, std::size_t frames) noexcept {
  const float* const in[2] = {inLeft, inRight};
  float* const out[2] = {outLeft, outRight};
  for (int c = 0; c < 2; ++c) {
    channel& ch = engine.channels[static_cast<std::size_t>(c)];
    if (ch.buffer.empty() || ch.stages < 1 || ch.stages > maxStages) {
      std::fill_n(out[c], frames, 0.0f);
      continue;
    }
    double voices[4 * maxStages];
    for (int v = 0; v < maxStages; ++v) {
      const oscillator& o = ch.voices[static_cast<std::size_t>(v)];
      voices[4 * v] = o.sine;
      voices[4 * v + 1] = o.cosine;
      voices[4 * v + 2] = o.stepSine;
      voices[4 * v + 3] = o.stepCosine;
    }
    channelRun run{.buffer = ch.buffer.data(),
                   .delaySize = ch.delaySize,
                   .input = ch.input,
                   .dry = ch.dry,
                   .voices = voices,
                   .stages = ch.stages,
                   .stageMix = ch.stageMix,
                   .mix = engine.settings.mix,
                   .legacySaturation = engine.edition == edition::legacyOrlen};
    kernel(run, in[c], out[c], frames);
    ch.input = run.input;
    ch.dry = run.dry;
    for (int v = 0; v < ch.stages; ++v) {
      oscillator& o = ch.voices[static_cast<std::size_t>(v)];
      o.sine = voices[4 * v];
      o.cosine = voices[4 * v + 1];
    }
  }
}

}  // namespace detail

void chorus::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     std::size_t frames) noexcept {
  detail::processWith(*this, detail::selectedKernel(), inLeft, inRight, outLeft, outRight, frames);
}

}  // namespace tarvinchorus
