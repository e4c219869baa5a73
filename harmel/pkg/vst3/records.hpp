#pragma once
// The binding's own copies of three published structures, with strings as UTF-8.

#include <cstdint>
#include <string>

#include "harmel/include/vst3/component.hpp"

namespace harmel::vst3 {

struct ProcessSetup {
  int32_t ProcessMode = 0;
  int32_t SymbolicSampleSize = 0;
  int32_t MaxSamplesPerBlock = 0;
  double SampleRate = 0;
};

struct BusInfo {
  int32_t MediaType = 0;
  int32_t Direction = 0;
  int32_t ChannelCount = 0;
  std::string Name;
  int32_t BusType = 0;
  uint32_t Flags = 0;
};

struct ParameterInfo {
  uint32_t ID = 0;
  std::string Title;
  std::string ShortTitle;
  std::string Units;
  int32_t StepCount = 0;
  double DefaultValue = 0;  // normalized
  int32_t UnitID = 0;
  int32_t Flags = 0;
};

// The 32-bit channel pointers of a host bus record; NULL for a NULL record.
inline float** ChannelBuffers32(const vst3abi::AudioBusBuffers* buffers) noexcept {
  return buffers != nullptr ? buffers->channelBuffers32 : nullptr;
}

}  // namespace harmel::vst3
