#pragma once
// The block kernels behind chorus::process, one per instruction-set level.
//
// A kernel runs the channels over a span of samples and gives the same bits as the per-sample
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
  // The window records (channel::records), 32-byte aligned, and their ring.
  double* records;
  int recordStride;
  int recordRepeat;
  int recordSlots;
  int recordSlot;
  int history;
  bool keptRecords;  // set by a kernel that kept the records; otherwise they are forgotten
};

// Runs both channels over frames samples: runs[c] from in[c] to out[c]. together allows the
// kernel to interleave the channels block by block (the caller has checked that no output
// overlaps the other channel's input); otherwise the left channel runs first over all frames.
using stereoKernel = void (*)(channelRun* runs, const float* const* in, float* const* out,
                              std::size_t frames, bool together) noexcept;

void runSSE2(channelRun* runs, const float* const* in, float* const* out, std::size_t frames,
             bool together) noexcept;
void runAVX2(channelRun* runs, const float* const* in, float* const* out, std::size_t frames,
             bool together) noexcept;
void runAVX512(channelRun* runs, const float* const* in, float* const* out, std::size_t frames,
               bool together) noexcept;

// The kernel for this processor; chosen once, on the first call.
stereoKernel selectedKernel() noexcept;

// chorus::process with a given kernel.
void processWith(chorus& engine, stereoKernel kernel, const float* inLeft, const float* inRight,
                 float* outLeft, float* outRight, std::size_t frames) noexcept;

}  // namespace detail
}  // namespace tarvinchorus
