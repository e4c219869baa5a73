#pragma once
// What the processor and the operating system offer, for the code that picks an instruction-set
// unit at run time. Every library asks here, so all of them agree on when a unit may run.

namespace support {

struct ProcessorFeatures {
  bool SSE3 = false;
  bool AVX2 = false;     // and the system saves the 256-bit registers
  bool FMA = false;
  bool AVX512F = false;  // and the system saves the 512-bit registers

  // A unit built with -mavx2 -mfma may run.
  constexpr bool RunsAVX2Units() const noexcept { return AVX2 && FMA; }
  // A unit built with -mavx512f -mfma may run.
  constexpr bool RunsAVX512Units() const noexcept { return AVX512F && AVX2 && FMA; }
};

// [any-thread] The features of this processor. Takes no lock and allocates nothing, so the audio
// thread may ask too.
ProcessorFeatures DetectProcessorFeatures() noexcept;

}  // namespace support
