#pragma once
// The host's transport state for one block. A value whose validity flag is false is 0.

#include <cstdint>

namespace harmel::framework::process {

struct TransportInfo {
  bool IsPlaying = false;
  bool IsRecording = false;
  bool IsCycling = false;
  double Tempo = 0;  // beats per minute
  int32_t TimeSigNumerator = 0;
  int32_t TimeSigDenominator = 0;
  double ProjectTimeMusic = 0;  // in quarter notes
  double BarPositionMusic = 0;
  double CycleStartMusic = 0;
  double CycleEndMusic = 0;
  int64_t ProjectTimeSamples = 0;
  int64_t ContinuousTimeSamples = 0;
  int32_t SamplesToNextClock = 0;
  bool HasTempo = false;
  bool HasTimeSignature = false;
  bool HasMusicalTime = false;
  bool HasBarPosition = false;
  bool HasCycle = false;
  bool HasContinuousTime = false;

  // Samples per beat at sampleRate: 60 / Tempo * sampleRate with a valid positive tempo, else 0.
  double GetSamplesPerBeat(double sampleRate) const noexcept {
    if (!HasTempo || !(Tempo > 0)) return 0;
    return 60 / Tempo * sampleRate;
  }
};

}  // namespace harmel::framework::process
