#pragma once
// The processing side of an instance: IPluginBase, IComponent, IAudioProcessor and their records.

#include <cstddef>

#include "harmel/include/vst3/bstream.hpp"
#include "harmel/include/vst3/events.hpp"
#include "harmel/include/vst3/funknown.hpp"

namespace harmel::vst3abi {

inline constexpr TUID IPluginBase_iid = HARMEL_VST3_TUID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr TUID IComponent_iid = HARMEL_VST3_TUID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr TUID IAudioProcessor_iid = HARMEL_VST3_TUID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// Media types, bus directions, bus types, bus flags.
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;

// Symbolic sample sizes and process modes.
inline constexpr int32_t kSample32 = 0;
inline constexpr int32_t kSample64 = 1;
inline constexpr int32_t kRealtime = 0;
inline constexpr int32_t kPrefetch = 1;
inline constexpr int32_t kOffline = 2;

namespace SpeakerArr {
inline constexpr SpeakerArrangement kMono = 0x80000;
inline constexpr SpeakerArrangement kStereo = 0x3;
}  // namespace SpeakerArr

struct IPluginBase;
struct IPluginBaseVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IPluginBase* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IPluginBase* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IPluginBase* self);
  // First call after creation; context is the host's application object. [main-thread]
  tresult (*initialize)(IPluginBase* self, FUnknown* context);
  // Last call before the final release. [main-thread]
  tresult (*terminate)(IPluginBase* self);
};
struct IPluginBase {
  const IPluginBaseVtbl* lpVtbl;
};
static_assert(sizeof(IPluginBaseVtbl) == 5 * sizeof(void*));

struct BusInfo {
  enum : uint32_t { kDefaultActive = 1 };  // flags
  MediaType mediaType;
  BusDirection direction;
  int32_t channelCount;
  String128 name;
  BusType busType;
  uint32_t flags;
};
static_assert(offsetof(BusInfo, mediaType) == 0);
static_assert(offsetof(BusInfo, direction) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);
static_assert(sizeof(BusInfo) == 276);

struct RoutingInfo {
  MediaType mediaType;
  int32_t busIndex;
  int32_t channel;
};
static_assert(sizeof(RoutingInfo) == 12);

struct IComponent;
struct IComponentVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IComponent* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IComponent* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IComponent* self);
  // IPluginBase: first call after creation. [main-thread]
  tresult (*initialize)(IComponent* self, FUnknown* context);
  // IPluginBase: last call before the final release. [main-thread]
  tresult (*terminate)(IComponent* self);
  // Class identifier of the separate edit controller, if any. [main-thread & initialized]
  tresult (*getControllerClassId)(IComponent* self, TUID classId);
  // Online / offline mode. [main-thread & initialized & !active]
  tresult (*setIoMode)(IComponent* self, IoMode mode);
  // Number of buses of a media type and direction. [main-thread & initialized]
  int32_t (*getBusCount)(IComponent* self, MediaType type, BusDirection dir);
  // Describes bus index. [main-thread & initialized]
  tresult (*getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32_t index, BusInfo* bus);
  // Which output a given input is routed to. [main-thread & initialized]
  tresult (*getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
  // Turns bus index on or off. [main-thread & initialized & !active]
  tresult (*activateBus)(IComponent* self, MediaType type, BusDirection dir, int32_t index, TBool state);
  // Activates or deactivates processing resources. [main-thread & initialized]
  tresult (*setActive)(IComponent* self, TBool state);
  // Restores the component state from stream. [main-thread & initialized]
  tresult (*setState)(IComponent* self, IBStream* state);
  // Writes the component state to stream. [main-thread & initialized]
  tresult (*getState)(IComponent* self, IBStream* state);
};
struct IComponent {
  const IComponentVtbl* lpVtbl;
};
static_assert(sizeof(IComponentVtbl) == 14 * sizeof(void*));
static_assert(offsetof(IComponentVtbl, getControllerClassId) == 40);
static_assert(offsetof(IComponentVtbl, getState) == 104);

struct ProcessSetup {
  int32_t processMode;         // kRealtime, kPrefetch, kOffline
  int32_t symbolicSampleSize;  // kSample32, kSample64
  int32_t maxSamplesPerBlock;
  double sampleRate;
};
static_assert(offsetof(ProcessSetup, processMode) == 0);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(ProcessSetup) == 24);

struct AudioBusBuffers {
  int32_t numChannels;
  uint64_t silenceFlags;  // bit n: channel n is silent
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};
static_assert(offsetof(AudioBusBuffers, numChannels) == 0);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);

struct Chord {
  uint8_t keyNote;
  uint8_t rootNote;
  int16_t chordMask;
};
static_assert(sizeof(Chord) == 4);

struct FrameRate {
  uint32_t framesPerSecond;
  uint32_t flags;
};
static_assert(sizeof(FrameRate) == 8);

struct ProcessContext {
  // state bits
  enum : uint32_t {
    kPlaying = 0x2,
    kCycleActive = 0x4,
    kRecording = 0x8,
    kProjectTimeMusicValid = 0x200,
    kTempoValid = 0x400,
    kBarPositionValid = 0x800,
    kCycleValid = 0x1000,
    kTimeSigValid = 0x2000,
    kClockValid = 0x8000,
    kContTimeValid = 0x20000,
  };
  uint32_t state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64_t systemTime;
  TSamples continousTimeSamples;  // the published spelling
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Chord chord;
  int32_t smpteOffsetSubframes;
  FrameRate frameRate;
  int32_t samplesToNextClock;
};
static_assert(offsetof(ProcessContext, state) == 0);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(ProcessContext) == 112);

struct ProcessData {
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t numSamples;
  int32_t numInputs;   // entries of inputs
  int32_t numOutputs;  // entries of outputs
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
static_assert(offsetof(ProcessData, processMode) == 0);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessData, numSamples) == 8);
static_assert(offsetof(ProcessData, numInputs) == 12);
static_assert(offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(ProcessData) == 80);

struct IAudioProcessor;
struct IAudioProcessorVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IAudioProcessor* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IAudioProcessor* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IAudioProcessor* self);
  // Proposes speaker arrangements for all buses. [main-thread & initialized & !active]
  tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32_t numIns,
                                SpeakerArrangement* outputs, int32_t numOuts);
  // The arrangement of bus index of direction dir. [main-thread & initialized]
  tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32_t index, SpeakerArrangement* arr);
  // kResultTrue when kSample32 / kSample64 can be processed. [main-thread & initialized]
  tresult (*canProcessSampleSize)(IAudioProcessor* self, int32_t symbolicSampleSize);
  // Latency in samples. [main-thread & initialized]
  uint32_t (*getLatencySamples)(IAudioProcessor* self);
  // Sample rate, block size, mode and sample size for the coming activation. [main-thread & initialized & !active]
  tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
  // Processing starts (1) or stops (0). [audio-thread or main-thread & active]
  tresult (*setProcessing)(IAudioProcessor* self, TBool state);
  // Processes one block. [audio-thread & active & processing]
  tresult (*process)(IAudioProcessor* self, ProcessData* data);
  // Tail length in samples. [main-thread & initialized]
  uint32_t (*getTailSamples)(IAudioProcessor* self);
};
struct IAudioProcessor {
  const IAudioProcessorVtbl* lpVtbl;
};
static_assert(sizeof(IAudioProcessorVtbl) == 11 * sizeof(void*));
static_assert(offsetof(IAudioProcessorVtbl, process) == 72);

}  // namespace harmel::vst3abi
