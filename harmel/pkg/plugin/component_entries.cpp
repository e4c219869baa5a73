// Entry functions of the IComponent and IAudioProcessor calls (the process call is with the
// process road).

#include "harmel/pkg/plugin/component_entries.hpp"

#include <cstring>

#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/entry_call.hpp"
#include "harmel/pkg/plugin/utf16.hpp"

namespace harmel::plugin {

using detail::resultOf;
using detail::withComponent;
using detail::withComponentResult;
using detail::withComponentResultAnyThread;

// The host context travels down to the adapter, which ignores it; the answer reflects how the
// processor took its first set-up.
int32_t GoComponentInitialize(uintptr_t id, vst3abi::FUnknown* context) noexcept {
  return withComponentResult("GoComponentInitialize", id, [&](componentWrapper& e) {
    return resultOf(e.component->Initialize(context));
  });
}

// A repeat after a successful termination does not reach the processor again: the adapter
// remembers it and reports no error.
int32_t GoComponentTerminate(uintptr_t id) noexcept {
  return withComponentResultAnyThread("GoComponentTerminate", id, [&](componentWrapper& e) {
    return resultOf(e.component->Terminate());
  });
}

// The slot returns nothing, so the status made inside is dropped and classId is the sole output.
// The caller must provide room for 16 bytes.
void GoComponentGetControllerClassId(uintptr_t id, uint8_t* classId) noexcept {
  (void)withComponent<int32_t>(
      "GoComponentGetControllerClassId", id, 1, 1, [&](componentWrapper& e) -> int32_t {
        // Leaves before the copy, since memcpy must not be given a null destination.
        if (classId == nullptr) return 1;
        const std::array<uint8_t, 16> cid = e.component->GetControllerClassID();
        std::memcpy(classId, cid.data(), cid.size());
        return 0;
      });
}

// The adapter reports the mode to the observer and keeps nothing, so no mode value is refused.
int32_t GoComponentSetIoMode(uintptr_t id, int32_t mode) noexcept {
  return withComponentResult("GoComponentSetIoMode", id, [&](componentWrapper& e) {
    return resultOf(e.component->SetIOMode(mode));
  });
}

// Both fallback values are 0, because a count of 1 would send the host looking for a bus that is
// not there.
int32_t GoComponentGetBusCount(uintptr_t id, int32_t mediaType, int32_t dir) noexcept {
  return withComponent<int32_t>("GoComponentGetBusCount", id, 0, 0, [&](componentWrapper& e) {
    return e.component->GetBusCount(mediaType, dir);
  });
}

int32_t GoComponentGetBusInfo(uintptr_t id, int32_t mediaType, int32_t dir, int32_t index,
                              vst3abi::BusInfo* bus) noexcept {
  return withComponentResult("GoComponentGetBusInfo", id, [&](componentWrapper& e) -> int32_t {
    // The adapter is asked before bus is checked, so the observer sees the call even when the host
    // passes NULL. The fields are written only after both checks, so a refused call leaves the
    // host's record as it was.
    support::Result<vst3::BusInfo> info = e.component->GetBusInfo(mediaType, dir, index);
    if (!info.ok() || bus == nullptr) return 1;
    bus->mediaType = info->MediaType;
    bus->direction = info->Direction;
    bus->channelCount = info->ChannelCount;
    putUTF16(bus->name, info->Name);
    bus->busType = info->BusType;
    bus->flags = info->Flags;
    return 0;
  });
}

int32_t GoComponentActivateBus(uintptr_t id, int32_t mediaType, int32_t dir, int32_t index,
                               uint8_t state) noexcept {
  return withComponentResult("GoComponentActivateBus", id, [&](componentWrapper& e) {
    // The host's flag is a byte: 0 is off and any other value, such as 1 or 255, is on.
    return resultOf(e.component->ActivateBus(mediaType, dir, index, state != 0));
  });
}

int32_t GoComponentSetActive(uintptr_t id, uint8_t state) noexcept {
  return withComponentResultAnyThread("GoComponentSetActive", id, [&](componentWrapper& e) {
    return resultOf(e.component->SetActive(state != 0));
  });
}

int32_t GoAudioSetBusArrangements(uintptr_t id, const uint64_t* inputs, int32_t numIns,
                                  const uint64_t* outputs, int32_t numOuts) noexcept {
  return withComponentResult("GoAudioSetBusArrangements", id, [&](componentWrapper& e) -> int32_t {
    // With a count of 0 the host's pointer is dropped, so the adapter gets an empty list whatever
    // the pointer holds. The values are compared during the call and not kept, so the host's
    // arrays need not outlive it.
    const std::span<const uint64_t> in(numIns > 0 ? inputs : nullptr, static_cast<size_t>(numIns));
    const std::span<const uint64_t> out(numOuts > 0 ? outputs : nullptr,
                                        static_cast<size_t>(numOuts));
    return resultOf(e.component->SetBusArrangements(in, out));
  });
}

int32_t GoAudioGetBusArrangement(uintptr_t id, int32_t dir, int32_t index, uint64_t* arr) noexcept {
  return withComponentResult("GoAudioGetBusArrangement", id, [&](componentWrapper& e) -> int32_t {
    // As with the bus info, the adapter answers first and the destination is checked afterwards;
    // *arr changes only on success.
    support::Result<uint64_t> got = e.component->GetBusArrangement(dir, index);
    if (!got.ok() || arr == nullptr) return 1;
    *arr = *got;
    return 0;
  });
}

int32_t GoAudioCanProcessSampleSize(uintptr_t id, int32_t symbolicSampleSize) noexcept {
  // 32-bit samples are accepted; 64-bit ones answer 1, so the host has to stay with 32-bit
  // buffers.
  return withComponentResult("GoAudioCanProcessSampleSize", id, [&](componentWrapper& e) {
    return resultOf(e.component->CanProcessSampleSize(symbolicSampleSize));
  });
}

uint32_t GoAudioGetLatencySamples(uintptr_t id) noexcept {
  return withComponent<uint32_t>("GoAudioGetLatencySamples", id, 0, 0, [&](componentWrapper& e) {
    return e.component->GetLatencySamples();
  });
}

int32_t GoAudioSetupProcessing(uintptr_t id, const vst3abi::ProcessSetup* setup) noexcept {
  return withComponentResult("GoAudioSetupProcessing", id, [&](componentWrapper& e) -> int32_t {
    // NULL is passed on rather than answered here, so that the adapter's own error is the one
    // produced.
    if (setup == nullptr) return resultOf(e.component->SetupProcessing(nullptr));
    // The ABI record is translated field by field into the module's own type. The copy lives on
    // this stack frame, which suffices because the adapter reads the values during the call and
    // keeps no pointer to them.
    vst3::ProcessSetup copy;
    copy.ProcessMode = setup->processMode;
    copy.SymbolicSampleSize = setup->symbolicSampleSize;
    copy.MaxSamplesPerBlock = setup->maxSamplesPerBlock;
    copy.SampleRate = setup->sampleRate;
    return resultOf(e.component->SetupProcessing(&copy));
  });
}

int32_t GoAudioSetProcessing(uintptr_t id, uint8_t state) noexcept {
  // The adapter does not take its mutex for this call, so a switch from the audio thread does not
  // wait there for a set-up in progress.
  return withComponentResultAnyThread("GoAudioSetProcessing", id, [&](componentWrapper& e) {
    return resultOf(e.component->SetProcessing(state != 0));
  });
}

// The fallback of 0 is what VST 3 reads as no tail.
uint32_t GoAudioGetTailSamples(uintptr_t id) noexcept {
  return withComponent<uint32_t>("GoAudioGetTailSamples", id, 0, 0, [&](componentWrapper& e) {
    return e.component->GetTailSamples();
  });
}

}  // namespace harmel::plugin
