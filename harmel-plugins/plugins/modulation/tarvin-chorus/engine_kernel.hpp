#pragma once
// The block kernels behind chorus::process, one per instruction-set level.
//
// A kernel runs one channel over a span of samples and gives the same bits as the per-sample
// channel::sample followed by chorus::shape. The AVX2 and AVX-512 kernels live in translation
// units of their own built for those instruction sets and are chosen at run time, so this
// header stays free of anything those units could emit for the baseline code.

#include <cstddef>

namespace tarvinchorus {

struct chorus;

namespace detail {

// The part of a channel a kernel reads and advances.
struct channelRun {
  float* buffer;
  int delaySize;
  int input;
  int dry;
  double* voices;  // maxStages oscillators as {sine, cosine, stepSine, stepCosine}
  int stages;
  double stageMix;
  double mix;
  bool legacySaturation;  // the legacy edition's polynomial curve instead of the tanh curve
};

using channelKernel = void (*)(channelRun& run, const float* in, float* out,
                               std::size_t frames) noexcept;

void runChannelSSE2(channelRun& run, const float* in, float* out, std::size_t frames) noexcept;
void runChannelAVX2(channelRun& run, const float* in, float* out, std::size_t frames) noexcept;
void runChannelAVX512(channelRun& run, const float* in, float* out, std::size_t frames) noexcept;

// Whether the processor and the system support AVX2, AVX-512 (foundation).
bool avx2Supported() noexcept;
bool avx512Supported() noexcept;

// The kernel for this processor; chosen once, on the first call.
channelKernel selectedKernel() noexcept;

// chorus::process with a given kernel.
void processWith(chorus& engine, channelKernel kernel, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, std::size_t frames) noexcept;

}  // namespace detail
}  // namespace tarvinchorus
