// Entry functions of the IEditController and IMidiMapping calls and of the component state.

#include <climits>

#include "harmel/pkg/plugin/component_entries.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/entry_call.hpp"
#include "harmel/pkg/plugin/utf16.hpp"
#include "harmel/pkg/vst3/stream.hpp"
#include "support/io.hpp"

namespace harmel::plugin {

using detail::resultOf;
using detail::withComponent;
using detail::withComponentResult;

namespace {

// The MIDI controllers a host may ask about: 0 .. 127 and the aftertouch and pitch-bend
// pseudo-controllers.
constexpr uint16_t kMIDIControllerLimit = 130;
// Both limits are exclusive and are compared after a cast to uint16_t, so one test also rejects
// negatives: channel 15 passes, 16 fails, and -1 becomes 65535 and fails.
constexpr uint16_t kMIDIChannelLimit = 16;
// The published parameter ID that means "no parameter".
constexpr uint32_t kNoParamID = 0xFFFFFFFF;

// Null while the entry has no implementation or that implementation has no processor. A
// dynamic_cast of a null pointer yields null, so callers that cast the result to an optional
// interface need only test the cast.
Processor* processorOf(const componentWrapper& e) noexcept {
  return e.impl != nullptr ? e.impl->processor.get() : nullptr;
}

// One write of all bytes to the host's stream; NULL, a failure or a short write: 1.
int32_t writeAll(vst3abi::IBStream* stream, std::span<const uint8_t> bytes) {
  // The stream's write call counts bytes in an int32, so a larger block is refused here instead of
  // being cut by the conversion.
  if (stream == nullptr || bytes.size() > size_t{INT32_MAX}) return 1;
  return resultOf(vst3::StreamWrapper(stream).Write(bytes).err);
}

}  // namespace

// Reads the host's stream to its end before the component sees any of it, so a failed read leaves
// the current state untouched. It also serves the controller's state calls, which is why the
// latency check sits here and not in a caller.
int32_t GoComponentSetState(uintptr_t id, vst3abi::IBStream* state) noexcept {
  return withComponentResult("GoComponentSetState", id, [&](componentWrapper& e) -> int32_t {
    if (state == nullptr) return 1;
    support::Result<std::vector<uint8_t>> bytes = vst3::StreamWrapper(state).ReadAll();
    if (!bytes.ok()) return 1;
    // The latency has to be read before the load, because afterwards the old value is gone. It is
    // compared only for processors that implement LatencyChangeProcessor; for the others a load
    // asks for no restart.
    auto* latency = dynamic_cast<LatencyChangeProcessor*>(processorOf(e));
    const int32_t before = latency != nullptr ? processorOf(e)->GetLatencySamples() : 0;
    // An Error converts to true when it holds a failure, so this branch is the failed load; it
    // returns before the latency comparison.
    if (e.component->SetState(*bytes)) return 1;
    // Sent when this call ends (or the outer call, when nested in setComponentState).
    if (latency != nullptr && processorOf(e)->GetLatencySamples() != before) {
      // For example, 64 samples before the load and 128 after it ask for a restart; 64 and 64 do
      // not.
      e.askRestart(vst3abi::kLatencyChanged);
    }
    return 0;
  });
}

// The state is built completely in memory first, so a failing save writes nothing to the host's
// stream. A null stream is noticed only in writeAll, after the save has run.
int32_t GoComponentGetState(uintptr_t id, vst3abi::IBStream* state) noexcept {
  return withComponentResult("GoComponentGetState", id, [&](componentWrapper& e) -> int32_t {
    support::Result<std::vector<uint8_t>> bytes = e.component->GetState();
    if (!bytes.ok()) return 1;
    return writeAll(state, *bytes);
  });
}

// Controller and processor are one object, so the component state the host passes to the
// controller is loaded through the same path as IComponent's own. The nested entry call looks the
// component up again by id.
int32_t GoEditControllerSetComponentState(uintptr_t id, vst3abi::IBStream* stream) noexcept {
  return withComponentResult("GoEditControllerSetComponentState", id, [&](componentWrapper& e) {
    e.traceHostCall(hostcall::ControllerSetComponentState, 0);
    return GoComponentSetState(id, stream);
  });
}

// Loads the controller's own state. What the stream holds depends on the processor: the editor's
// block with EditorStateProvider, otherwise the component state. GoEditControllerGetState makes
// the same choice, so what one writes the other can read.
int32_t GoEditControllerSetState(uintptr_t id, vst3abi::IBStream* stream) noexcept {
  return withComponentResult("GoEditControllerSetState", id, [&](componentWrapper& e) -> int32_t {
    e.traceHostCall(hostcall::ControllerSetState, 0);
    auto* provider = dynamic_cast<EditorStateProvider*>(processorOf(e));
    if (provider == nullptr) return GoComponentSetState(id, stream);
    support::Result<std::vector<uint8_t>> bytes = vst3::StreamWrapper(stream).ReadAll();
    if (!bytes.ok()) return 1;
    // The reader works on the local copy in bytes, which lives until LoadEditorState returns; a
    // provider must not keep the reader.
    support::BytesReader r(*bytes);
    return resultOf(provider->LoadEditorState(r));
  });
}

int32_t GoEditControllerGetState(uintptr_t id, vst3abi::IBStream* stream) noexcept {
  return withComponentResult("GoEditControllerGetState", id, [&](componentWrapper& e) -> int32_t {
    e.traceHostCall(hostcall::ControllerGetState, 0);
    auto* provider = dynamic_cast<EditorStateProvider*>(processorOf(e));
    if (provider == nullptr) return GoComponentGetState(id, stream);
    support::BytesWriter w;
    // A failed save returns before writeAll, so a partly written editor block never reaches the
    // host.
    if (provider->SaveEditorState(w)) return 1;
    return writeAll(stream, w.Bytes());
  });
}

// A component without a processor or parameter registry reports 0.
int32_t GoEditControllerGetParameterCount(uintptr_t id) noexcept {
  return withComponent<int32_t>(
      "GoEditControllerGetParameterCount", id, 0, 0,
      [&](componentWrapper& e) { return e.component->GetParameterCount(); });
}

// Fills the host's structure only after the index is known to be valid; on a result of 1 it is
// left as it was. Names are converted from UTF-8 strings into the structure's fixed UTF-16 arrays.
int32_t GoEditControllerGetParameterInfo(uintptr_t id, int32_t index,
                                         vst3abi::ParameterInfo* info) noexcept {
  return withComponentResult(
      "GoEditControllerGetParameterInfo", id, [&](componentWrapper& e) -> int32_t {
        support::Result<vst3::ParameterInfo> p = e.component->GetParameterInfo(index);
        if (!p.ok() || info == nullptr) return 1;
        info->id = p->ID;
        putUTF16(info->title, p->Title);
        putUTF16(info->shortTitle, p->ShortTitle);
        putUTF16(info->units, p->Units);
        info->stepCount = p->StepCount;
        info->defaultNormalizedValue = p->DefaultValue;
        info->unitId = p->UnitID;
        info->flags = p->Flags;
        return 0;
      });
}

int32_t GoEditControllerGetParamStringByValue(uintptr_t id, uint32_t paramID,
                                              double valueNormalized, char16_t* string) noexcept {
  return withComponentResult("GoEditControllerGetParamStringByValue", id,
                             [&](componentWrapper& e) -> int32_t {
                               support::Result<std::string> text =
                                   e.component->GetParamStringByValue(paramID, valueNormalized);
                               if (!text.ok()) return 1;
                               // The host's buffer is a VST3 String128, 128 UTF-16 units, whose
                               // length the bare pointer does not carry. A null buffer skips the
                               // copy and still counts as success.
                               if (string != nullptr)
                                 putUTF16(std::span<char16_t>(string, 128), *text);
                               return 0;
                             });
}

int32_t GoEditControllerGetParamValueByString(uintptr_t id, uint32_t paramID,
                                              const char16_t* string,
                                              double* valueNormalized) noexcept {
  return withComponentResult(
      "GoEditControllerGetParamValueByString", id, [&](componentWrapper& e) -> int32_t {
        // A null text is parsed like an empty one, so the parameter's own ParseValue decides
        // whether that is an error.
        const std::string text =
            string != nullptr ? takeUTF16(std::span<const char16_t>(string, 128)) : std::string();
        support::Result<double> value = e.component->GetParamValueByString(paramID, text);
        // The output is written only on success; a text that does not parse leaves the host's
        // variable unchanged.
        if (!value.ok() || valueNormalized == nullptr) return 1;
        *valueNormalized = *value;
        return 0;
      });
}

// For an unknown parameter the component hands the value back unconverted: 0.3 in gives 0.3 out.
// GoEditControllerPlainParamToNormalized does the same in the other direction.
double GoEditControllerNormalizedParamToPlain(uintptr_t id, uint32_t paramID,
                                              double value) noexcept {
  return withComponent<double>(
      "GoEditControllerNormalizedParamToPlain", id, value, 0.0,
      [&](componentWrapper& e) { return e.component->NormalizedParamToPlain(paramID, value); });
}

double GoEditControllerPlainParamToNormalized(uintptr_t id, uint32_t paramID,
                                              double value) noexcept {
  return withComponent<double>(
      "GoEditControllerPlainParamToNormalized", id, value, 0.0,
      [&](componentWrapper& e) { return e.component->PlainParamToNormalized(paramID, value); });
}

double GoEditControllerGetParamNormalized(uintptr_t id, uint32_t paramID) noexcept {
  return withComponent<double>(
      "GoEditControllerGetParamNormalized", id, 0.0, 0.0,
      [&](componentWrapper& e) { return e.component->GetParamNormalized(paramID); });
}

// Success does not mean the value was stored: an echo the filter recognises, or a non-finite value
// for an ordinary parameter, also returns without error and changes nothing. An unknown parameter
// is an error.
int32_t GoEditControllerSetParamNormalized(uintptr_t id, uint32_t paramID, double value) noexcept {
  return withComponentResult("GoEditControllerSetParamNormalized", id, [&](componentWrapper& e) {
    return resultOf(e.component->SetParamNormalized(paramID, value));
  });
}

// Asked by the component object's interface query, which a host may make on any thread.
int32_t GoHasMIDIControllerMapping(uintptr_t id) noexcept {
  return detail::withComponentOn<int32_t>(
      detail::entryThread::any, "GoHasMIDIControllerMapping", id, 0, 0,
      [&](componentWrapper& e) {
        return dynamic_cast<MIDIControllerMapper*>(processorOf(e)) != nullptr ? 1 : 0;
      });
}

// Answers which parameter a MIDI controller drives. The bus, channel and controller are checked
// before the mapper is asked, and its answer is checked afterwards, so a product's mapper sees
// only arguments in range. Each refusal returns 1 and leaves paramID unwritten.
int32_t GoGetMIDIControllerAssignment(uintptr_t id, int32_t busIndex, int16_t channel,
                                      int16_t controller, uint32_t* paramID) noexcept {
  return withComponentResult(
      "GoGetMIDIControllerAssignment", id, [&](componentWrapper& e) -> int32_t {
        Processor* processor = processorOf(e);
        auto* mapper = dynamic_cast<MIDIControllerMapper*>(processor);
        // This also covers a missing processor, whose cast is null, so processor can be used
        // below.
        if (mapper == nullptr) return 1;
        // The processor's own buses, not the component's cached configuration.
        std::shared_ptr<framework::bus::Configuration> buses = processor->GetBuses();
        // Only event input buses count: with one such bus, index 0 passes and 1 is refused.
        if (!buses || busIndex < 0 ||
            busIndex >= buses->GetBusCount(framework::bus::MediaTypeEvent,
                                           framework::bus::DirectionInput)) {
          return 1;
        }
        if (static_cast<uint16_t>(channel) >= kMIDIChannelLimit ||
            static_cast<uint16_t>(controller) >= kMIDIControllerLimit) {
          return 1;
        }
        const std::optional<uint32_t> assigned =
            mapper->MIDIControllerAssignment(busIndex, channel, controller);
        std::shared_ptr<framework::param::Registry> registry = processor->GetParameters();
        // The mapper's answer must name a registered parameter; otherwise the host would be given
        // an ID it cannot find in the parameter list.
        if (!assigned || !registry || *assigned == kNoParamID ||
            registry->Get(*assigned) == nullptr) {
          return 1;
        }
        *paramID = *assigned;
        return 0;
      });
}

}  // namespace harmel::plugin
