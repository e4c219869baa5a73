#pragma once
// The journal that the recording module's processor keeps, shared with the tests that load it.
//
// The test owns one RecordingLog and puts its address, in hexadecimal, into the environment
// variable kRecordingLogEnv before it creates an instance; the processor made then writes into
// it. Module and test run in one process and are built together, so the plain layout below is
// the same on both sides. Everything is fixed-size: recording allocates nothing.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "harmel/pkg/framework/process/transport_info.hpp"

namespace harmel::tests::host::testmodule {

inline constexpr const char* kRecordingLogEnv = "HARMEL_TEST_RECORDING_LOG";

// The classes of the recording module.
inline constexpr std::string_view kRecordingClassID = "harmel.tests.recording";
inline constexpr std::string_view kIdleClassID = "harmel.tests.idle";

// Parameters of both classes: three plain 0 .. 1 parameters and the Program parameter over
// kProgramCount factory programs. Applying program i sets Gain to i / 10 (normalized).
inline constexpr uint32_t kGainID = 0;
inline constexpr uint32_t kPanID = 1;
inline constexpr uint32_t kToneID = 2;
inline constexpr uint32_t kProgramID = 10;
inline constexpr int32_t kProgramCount = 4;
inline constexpr int kValueCount = 4;  // Gain, Pan, Tone, Program in this order
inline constexpr uint32_t kValueIDs[kValueCount] = {kGainID, kPanID, kToneID, kProgramID};

enum class EntryKind : int32_t {
  Process = 1,            // a ProcessAudio call
  Program = 2,            // ApplyFactoryProgram(A)
  Automation = 3,         // AutomationParameterChanged(A, Value)
  ParameterReport = 4,    // "IAudioProcessor.process.parameter" {A id, B offset}, Value
  ProcessReport = 5,      // "IAudioProcessor.process" {A samples, B inputs, C outputs}
};

inline constexpr int kMaxChannels = 4;
inline constexpr int kMaxEvents = 8;

struct RecordedEvent {
  int32_t offset;
  uint8_t type;
  uint8_t channel;
  uint8_t note;
  uint8_t velocity;
};

struct Entry {
  EntryKind kind;
  int64_t A, B, C;
  double Value;
  // The normalized values of kValueIDs when the entry was made.
  double values[kValueCount];

  // Process entries: what the context showed.
  int64_t numSamples;
  double sampleRate;
  int32_t inputChannels, outputChannels;
  const float* input[kMaxChannels];  // data of each channel view
  float* output[kMaxChannels];
  int64_t inputLength[kMaxChannels], outputLength[kMaxChannels];
  bool hasBuses;
  int32_t inputBusViews, outputBusViews;
  int32_t inputBus0Channels, outputBus0Channels;
  bool busViewsMatch;  // bus 0's views are exactly the first channels of Input / Output
  framework::process::TransportInfo transport;
  int32_t eventCount;
  RecordedEvent events[kMaxEvents];
};

// A note the processor queues as an output event.
struct ScriptedNote {
  int32_t offset;
  uint8_t type, channel, note, velocity;
};

struct RecordingLog {
  // --- set by the test before the instance is made ---
  int32_t throwOnCall = -1;  // this ProcessAudio call (counted from 0) throws
  int32_t notesOnCall = -1;  // this call queues the scripted notes
  int32_t noteCount = 0;
  ScriptedNote notes[kMaxEvents]{};

  // --- written by the module ---
  // The module's allocation counter (operator new calls since load); null in builds that cannot
  // count (sanitizers).
  const std::atomic<int64_t>* allocations = nullptr;
  int32_t processCalls = 0;
  int32_t count = 0;
  bool overflow = false;
  static constexpr int kCapacity = 512;
  Entry entries[kCapacity];

  // Forgets the entries (not the script).
  void Reset() {
    processCalls = 0;
    count = 0;
    overflow = false;
  }
};

// The exception text of a scripted throw.
inline constexpr const char* kThrowText = "recording processor: thrown on purpose";

}  // namespace harmel::tests::host::testmodule
