#pragma once
// The binding's entry functions behind the host-facing component object (harmel/bridge): one
// per host method, named after it, each taking the component id first. Every entry waits for
// the module's initialisation, finds the component without a lock and contains every failure:
// a contained failure answers 1 for a result code and the zero value for counts, values and
// flags. An unknown id answers 1 (0 for the counting entries). Every error of the binding
// becomes 1.

#include <cstdint>

#include "harmel/include/vst3/vst3.hpp"

namespace harmel::plugin {

// IComponent. [main-thread]
int32_t GoComponentInitialize(uintptr_t id, vst3abi::FUnknown* context) noexcept;
int32_t GoComponentTerminate(uintptr_t id) noexcept;
// Copies the 16 controller-class bytes (all zero) into classId; unknown id or NULL: nothing.
// (The host-facing slot answers 3 without calling it.)
void GoComponentGetControllerClassId(uintptr_t id, uint8_t* classId) noexcept;
int32_t GoComponentSetIoMode(uintptr_t id, int32_t mode) noexcept;
int32_t GoComponentGetBusCount(uintptr_t id, int32_t mediaType, int32_t dir) noexcept;
// bus NULL or no such bus: 1, nothing written.
int32_t GoComponentGetBusInfo(uintptr_t id, int32_t mediaType, int32_t dir, int32_t index,
                              vst3abi::BusInfo* bus) noexcept;
int32_t GoComponentActivateBus(uintptr_t id, int32_t mediaType, int32_t dir, int32_t index,
                               uint8_t state) noexcept;
int32_t GoComponentSetActive(uintptr_t id, uint8_t state) noexcept;
// Reads the whole stream and loads it; tells the host when the latency changed. NULL: 1.
int32_t GoComponentSetState(uintptr_t id, vst3abi::IBStream* state) noexcept;
// Writes the component state with one write. NULL: 1.
int32_t GoComponentGetState(uintptr_t id, vst3abi::IBStream* state) noexcept;

// IAudioProcessor. [main-thread, but setProcessing: audio-thread or main-thread & active;
// process: audio-thread & active & processing]
int32_t GoAudioSetBusArrangements(uintptr_t id, const uint64_t* inputs, int32_t numIns,
                                  const uint64_t* outputs, int32_t numOuts) noexcept;
// arr NULL or no such bus: 1, *arr untouched.
int32_t GoAudioGetBusArrangement(uintptr_t id, int32_t dir, int32_t index,
                                 uint64_t* arr) noexcept;
int32_t GoAudioCanProcessSampleSize(uintptr_t id, int32_t symbolicSampleSize) noexcept;
uint32_t GoAudioGetLatencySamples(uintptr_t id) noexcept;
// setup NULL: 1.
int32_t GoAudioSetupProcessing(uintptr_t id, const vst3abi::ProcessSetup* setup) noexcept;
int32_t GoAudioSetProcessing(uintptr_t id, uint8_t state) noexcept;
// [audio-thread] Defined with the process road (process_road.cpp).
int32_t GoAudioProcess(uintptr_t id, vst3abi::ProcessData* data) noexcept;
uint32_t GoAudioGetTailSamples(uintptr_t id) noexcept;

// IEditController. [main-thread]
int32_t GoEditControllerSetComponentState(uintptr_t id, vst3abi::IBStream* stream) noexcept;
int32_t GoEditControllerSetState(uintptr_t id, vst3abi::IBStream* stream) noexcept;
int32_t GoEditControllerGetState(uintptr_t id, vst3abi::IBStream* stream) noexcept;
int32_t GoEditControllerGetParameterCount(uintptr_t id) noexcept;
// Index out of range or info NULL: 1.
int32_t GoEditControllerGetParameterInfo(uintptr_t id, int32_t index,
                                         vst3abi::ParameterInfo* info) noexcept;
// string NULL: 0, nothing written; unknown parameter: 1.
int32_t GoEditControllerGetParamStringByValue(uintptr_t id, uint32_t paramID,
                                              double valueNormalized, char16_t* string) noexcept;
// string NULL reads as empty text; valueNormalized NULL: 1.
int32_t GoEditControllerGetParamValueByString(uintptr_t id, uint32_t paramID,
                                              const char16_t* string,
                                              double* valueNormalized) noexcept;
// Unknown component: value unchanged.
double GoEditControllerNormalizedParamToPlain(uintptr_t id, uint32_t paramID,
                                              double value) noexcept;
double GoEditControllerPlainParamToNormalized(uintptr_t id, uint32_t paramID,
                                              double value) noexcept;
double GoEditControllerGetParamNormalized(uintptr_t id, uint32_t paramID) noexcept;
int32_t GoEditControllerSetParamNormalized(uintptr_t id, uint32_t paramID, double value) noexcept;
// GoEditControllerSetComponentHandler: component_registry.hpp.

// IMidiMapping. [main-thread]
// 1 when the processor of component id assigns MIDI controllers, else 0.
int32_t GoHasMIDIControllerMapping(uintptr_t id) noexcept;
// No mapper, bus, channel or controller out of range, or no mapping: 1. (paramID is never
// NULL: the host-facing object answers 2 for that itself.)
int32_t GoGetMIDIControllerAssignment(uintptr_t id, int32_t busIndex, int16_t channel,
                                      int16_t controller, uint32_t* paramID) noexcept;

}  // namespace harmel::plugin
