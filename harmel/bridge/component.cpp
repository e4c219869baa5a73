/*
 * Turns the host's calls through VST3 function tables into calls on the plugin:: entries, keyed by
 * a component id. A typical slot takes the interface pointer the host holds, finds the Component
 * behind it and forwards the arguments with that object's id. Queries and reference counting from
 * the four tables here meet in queryComponent, addRefComponent and releaseComponent, so the parts
 * share one count and one set of answers. createComponent builds the object and wires its parts;
 * the last release gives up the id first and frees the memory second.
 */
#include "harmel/bridge/component.hpp"

#include <new>

#include "harmel/bridge/plug_view.hpp"
#include "harmel/pkg/plugin/component_entries.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/factory_programs.hpp"

namespace harmel::bridge {

namespace {

using vst3abi::tresult;
using vst3abi::TUID;

// The cast needs no adjustment because the table pointer is the first member, so the IComponent
// address and the object address are the same. The static_assert in the header guards this.
Component* fromComponent(vst3abi::IComponent* c) noexcept {
  return reinterpret_cast<Component*>(c);
}
// The host's pointer is the address of the part inside the object, not of the object itself.
// Casting it straight to Component would read the wrong fields, so the path goes through the
// part's back pointer.
Component* fromProcessor(vst3abi::IAudioProcessor* p) noexcept {
  return reinterpret_cast<AudioProcessorPart*>(p)->component;
}
Component* fromController(vst3abi::IEditController* e) noexcept {
  return reinterpret_cast<EditControllerPart*>(e)->component;
}
// The table field has another name in this part, but the cast relies only on its position: the
// table pointer comes first, the back pointer after it.
Component* fromMidiMapping(vst3abi::IMidiMapping* m) noexcept {
  return reinterpret_cast<MidiMappingPart*>(m)->component;
}
// Entries receive this id and not the object's address. It is set once in createComponent and no
// slot changes it.
uintptr_t idOf(Component* c) noexcept { return c->componentID; }

// The one query rule, whichever interface it came through.
tresult queryComponent(Component* c, const TUID iid, void** obj) noexcept {
  // The lambda only picks an address, with nullptr meaning that the interface is not offered. The
  // count passed beside it is the object's single one, whichever part was asked.
  return answerQuery(c->refCount, iid, obj, [c](const TUID want) noexcept -> void* {
    // FUnknown has to yield the same pointer from every interface, since COM-style hosts compare
    // it to tell whether two interfaces belong to one object. Answering with c here, even for a
    // query made through a part, keeps that identity.
    if (vst3abi::TUIDEquals(want, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(want, vst3abi::IPluginBase_iid) ||
        vst3abi::TUIDEquals(want, vst3abi::IComponent_iid)) {
      return c;
    }
    // Secondary interfaces are answered with the address of their part, because the host expects a
    // table pointer at the address it is given.
    if (vst3abi::TUIDEquals(want, vst3abi::IAudioProcessor_iid)) return &c->audioProcessor;
    if (vst3abi::TUIDEquals(want, vst3abi::IEditController_iid)) return &c->editController;
    // The id is compared first, so the program list count is asked for only when the host wants
    // IUnitInfo. With a count of 0 the interface is reported as missing, while a count of 1 or
    // more exposes the programs part.
    if (vst3abi::TUIDEquals(want, vst3abi::IUnitInfo_iid) &&
        plugin::GoFactoryProgramListCount(c->componentID) != 0) {
      return &c->programs;
    }
    // Same pattern as above: a plug-in without a controller mapping does not offer IMidiMapping at
    // all, so a host that gets the interface can expect a mapping behind it.
    if (vst3abi::TUIDEquals(want, vst3abi::IMidiMapping_iid) &&
        plugin::GoHasMIDIControllerMapping(c->componentID) != 0) {
      return &c->midiMapping;
    }
    return nullptr;
  });
}

// References taken through different interfaces add up here. One held on IComponent and one on
// IAudioProcessor make a count of 2, and both must be dropped before teardown.
uint32_t addRefComponent(Component* c) noexcept { return c->refCount.Add(); }

uint32_t releaseComponent(Component* c) noexcept {
  // The callback is the teardown for the last reference. The id is released while the object still
  // exists, because it is read from the object; deleting first would read freed memory. Nothing
  // may touch c after this call unless the caller holds another reference.
  return c->refCount.Release([c]() noexcept {
    plugin::GoReleaseComponent(c->componentID);
    delete c;
  });
}

// --- IComponent ---

tresult component_queryInterface(vst3abi::IComponent* self, const TUID iid, void** obj) noexcept {
  return queryComponent(fromComponent(self), iid, obj);
}
uint32_t component_addRef(vst3abi::IComponent* self) noexcept {
  return addRefComponent(fromComponent(self));
}
uint32_t component_release(vst3abi::IComponent* self) noexcept {
  return releaseComponent(fromComponent(self));
}
tresult component_initialize(vst3abi::IComponent* self, vst3abi::FUnknown* context) noexcept {
  // The host context goes on as received; this layer neither stores it nor takes a reference on
  // it.
  return plugin::GoComponentInitialize(idOf(fromComponent(self)), context);
}
tresult component_terminate(vst3abi::IComponent* self) noexcept {
  return plugin::GoComponentTerminate(idOf(fromComponent(self)));
}
tresult component_getControllerClassId(vst3abi::IComponent*, TUID) noexcept {
  // Component and controller are one object: there is no separate controller class.
  return vst3abi::kNotImplemented;
}
tresult component_setIoMode(vst3abi::IComponent* self, vst3abi::IoMode mode) noexcept {
  return plugin::GoComponentSetIoMode(idOf(fromComponent(self)), mode);
}
int32_t component_getBusCount(vst3abi::IComponent* self, vst3abi::MediaType type,
                              vst3abi::BusDirection dir) noexcept {
  return plugin::GoComponentGetBusCount(idOf(fromComponent(self)), type, dir);
}
tresult component_getBusInfo(vst3abi::IComponent* self, vst3abi::MediaType type,
                             vst3abi::BusDirection dir, int32_t index,
                             vst3abi::BusInfo* bus) noexcept {
  return plugin::GoComponentGetBusInfo(idOf(fromComponent(self)), type, dir, index, bus);
}
tresult component_getRoutingInfo(vst3abi::IComponent*, vst3abi::RoutingInfo*,
                                 vst3abi::RoutingInfo*) noexcept {
  // Neither routing structure is written, so the caller must go by the result code and not by
  // their contents.
  return vst3abi::kNotImplemented;
}
tresult component_activateBus(vst3abi::IComponent* self, vst3abi::MediaType type,
                              vst3abi::BusDirection dir, int32_t index,
                              vst3abi::TBool state) noexcept {
  // TBool is a small integer in which any nonzero value counts as true. It is reduced to exactly 1
  // or 0 here, so a host passing 2 reaches the entry as 1. The active and processing switches
  // below do the same.
  return plugin::GoComponentActivateBus(idOf(fromComponent(self)), type, dir, index,
                                        state != 0 ? 1 : 0);
}
tresult component_setActive(vst3abi::IComponent* self, vst3abi::TBool state) noexcept {
  return plugin::GoComponentSetActive(idOf(fromComponent(self)), state != 0 ? 1 : 0);
}
tresult component_setState(vst3abi::IComponent* self, vst3abi::IBStream* state) noexcept {
  // Component state and controller state have separate entries although one object serves both
  // interfaces. Keep this slot and controller_setState apart, since they are two different calls
  // of the host.
  return plugin::GoComponentSetState(idOf(fromComponent(self)), state);
}
tresult component_getState(vst3abi::IComponent* self, vst3abi::IBStream* state) noexcept {
  return plugin::GoComponentGetState(idOf(fromComponent(self)), state);
}

// --- IAudioProcessor ---

tresult processor_queryInterface(vst3abi::IAudioProcessor* self, const TUID iid,
                                 void** obj) noexcept {
  // A query through the processor gets the same answers as one through IComponent, so a host can
  // move from any part to any other.
  return queryComponent(fromProcessor(self), iid, obj);
}
uint32_t processor_addRef(vst3abi::IAudioProcessor* self) noexcept {
  return addRefComponent(fromProcessor(self));
}
uint32_t processor_release(vst3abi::IAudioProcessor* self) noexcept {
  return releaseComponent(fromProcessor(self));
}
tresult processor_setBusArrangements(vst3abi::IAudioProcessor* self,
                                     vst3abi::SpeakerArrangement* inputs, int32_t numIns,
                                     vst3abi::SpeakerArrangement* outputs,
                                     int32_t numOuts) noexcept {
  // The arrays stay the host's and are passed by pointer with their lengths; nothing is copied on
  // the way.
  return plugin::GoAudioSetBusArrangements(idOf(fromProcessor(self)), inputs, numIns, outputs,
                                           numOuts);
}
tresult processor_getBusArrangement(vst3abi::IAudioProcessor* self, vst3abi::BusDirection dir,
                                    int32_t index, vst3abi::SpeakerArrangement* arr) noexcept {
  return plugin::GoAudioGetBusArrangement(idOf(fromProcessor(self)), dir, index, arr);
}
tresult processor_canProcessSampleSize(vst3abi::IAudioProcessor* self,
                                       int32_t symbolicSampleSize) noexcept {
  return plugin::GoAudioCanProcessSampleSize(idOf(fromProcessor(self)), symbolicSampleSize);
}
uint32_t processor_getLatencySamples(vst3abi::IAudioProcessor* self) noexcept {
  return plugin::GoAudioGetLatencySamples(idOf(fromProcessor(self)));
}
tresult processor_setupProcessing(vst3abi::IAudioProcessor* self,
                                  vst3abi::ProcessSetup* setup) noexcept {
  return plugin::GoAudioSetupProcessing(idOf(fromProcessor(self)), setup);
}
tresult processor_setProcessing(vst3abi::IAudioProcessor* self, vst3abi::TBool state) noexcept {
  return plugin::GoAudioSetProcessing(idOf(fromProcessor(self)), state != 0 ? 1 : 0);
}
tresult processor_process(vst3abi::IAudioProcessor* self, vst3abi::ProcessData* data) noexcept {
  // Hosts call this on the audio thread for each block. This layer adds one pointer hop and a
  // forwarded call, with no allocation, lock or copy; keep it that way.
  return plugin::GoAudioProcess(idOf(fromProcessor(self)), data);
}
uint32_t processor_getTailSamples(vst3abi::IAudioProcessor* self) noexcept {
  return plugin::GoAudioGetTailSamples(idOf(fromProcessor(self)));
}

// --- IEditController ---

tresult controller_queryInterface(vst3abi::IEditController* self, const TUID iid,
                                  void** obj) noexcept {
  return queryComponent(fromController(self), iid, obj);
}
uint32_t controller_addRef(vst3abi::IEditController* self) noexcept {
  return addRefComponent(fromController(self));
}
uint32_t controller_release(vst3abi::IEditController* self) noexcept {
  return releaseComponent(fromController(self));
}
tresult controller_initialize(vst3abi::IEditController*, vst3abi::FUnknown*) noexcept {
  // Component and controller are one object, so set-up runs through component_initialize alone.
  // Forwarding from here as well would initialize the same id twice when a host initializes both
  // interfaces.
  return vst3abi::kResultOk;
}
// Counterpart of controller_initialize: it reports success and leaves the instance running,
// because component_terminate does the work.
tresult controller_terminate(vst3abi::IEditController*) noexcept { return vst3abi::kResultOk; }
tresult controller_setComponentState(vst3abi::IEditController* self,
                                     vst3abi::IBStream* state) noexcept {
  // In VST3 the host uses this call to give the controller the state saved by the component, so it
  // has its own entry beside the controller's own setState.
  return plugin::GoEditControllerSetComponentState(idOf(fromController(self)), state);
}
tresult controller_setState(vst3abi::IEditController* self, vst3abi::IBStream* state) noexcept {
  return plugin::GoEditControllerSetState(idOf(fromController(self)), state);
}
tresult controller_getState(vst3abi::IEditController* self, vst3abi::IBStream* state) noexcept {
  return plugin::GoEditControllerGetState(idOf(fromController(self)), state);
}
int32_t controller_getParameterCount(vst3abi::IEditController* self) noexcept {
  return plugin::GoEditControllerGetParameterCount(idOf(fromController(self)));
}
tresult controller_getParameterInfo(vst3abi::IEditController* self, int32_t paramIndex,
                                    vst3abi::ParameterInfo* info) noexcept {
  return plugin::GoEditControllerGetParameterInfo(idOf(fromController(self)), paramIndex, info);
}
tresult controller_getParamStringByValue(vst3abi::IEditController* self, vst3abi::ParamID id,
                                         vst3abi::ParamValue valueNormalized,
                                         vst3abi::char16* string) noexcept {
  // The output pointer carries no length. The text goes into the caller's buffer, which the VST3
  // interface defines as a String128, that is 128 UTF-16 units including the terminator.
  return plugin::GoEditControllerGetParamStringByValue(idOf(fromController(self)), id,
                                                       valueNormalized, string);
}
tresult controller_getParamValueByString(vst3abi::IEditController* self, vst3abi::ParamID id,
                                         vst3abi::char16* string,
                                         vst3abi::ParamValue* valueNormalized) noexcept {
  return plugin::GoEditControllerGetParamValueByString(idOf(fromController(self)), id, string,
                                                       valueNormalized);
}
vst3abi::ParamValue controller_normalizedParamToPlain(vst3abi::IEditController* self,
                                                      vst3abi::ParamID id,
                                                      vst3abi::ParamValue value) noexcept {
  // Normalized values run from 0 to 1, plain ones in the parameter's own unit. The converted
  // number is itself the return value, so there is no result code to signal an unknown id.
  return plugin::GoEditControllerNormalizedParamToPlain(idOf(fromController(self)), id, value);
}
vst3abi::ParamValue controller_plainParamToNormalized(vst3abi::IEditController* self,
                                                      vst3abi::ParamID id,
                                                      vst3abi::ParamValue value) noexcept {
  return plugin::GoEditControllerPlainParamToNormalized(idOf(fromController(self)), id, value);
}
vst3abi::ParamValue controller_getParamNormalized(vst3abi::IEditController* self,
                                                  vst3abi::ParamID id) noexcept {
  return plugin::GoEditControllerGetParamNormalized(idOf(fromController(self)), id);
}
tresult controller_setParamNormalized(vst3abi::IEditController* self, vst3abi::ParamID id,
                                      vst3abi::ParamValue value) noexcept {
  return plugin::GoEditControllerSetParamNormalized(idOf(fromController(self)), id, value);
}
tresult controller_setComponentHandler(vst3abi::IEditController* self,
                                       vst3abi::IComponentHandler* handler) noexcept {
  // The handler pointer is only passed through; no field of Component keeps it and no reference is
  // taken at this level.
  return plugin::GoEditControllerSetComponentHandler(idOf(fromController(self)), handler);
}
vst3abi::IPlugView* controller_createViewSlot(vst3abi::IEditController* self,
                                              vst3abi::FIDString name) noexcept {
  // The controller pointer goes along as the view's owner. The view takes a reference on it, which
  // lands in the shared count, so the whole component outlives its open view even if the host
  // drops its own references first.
  return controller_createView(self, idOf(fromController(self)), name);
}

// --- IMidiMapping ---

tresult midi_queryInterface(vst3abi::IMidiMapping* self, const TUID iid, void** obj) noexcept {
  return queryComponent(fromMidiMapping(self), iid, obj);
}
uint32_t midi_addRef(vst3abi::IMidiMapping* self) noexcept {
  return addRefComponent(fromMidiMapping(self));
}
uint32_t midi_release(vst3abi::IMidiMapping* self) noexcept {
  return releaseComponent(fromMidiMapping(self));
}
tresult midi_getMidiControllerAssignment(vst3abi::IMidiMapping* self, int32_t busIndex,
                                         int16_t channel, vst3abi::CtrlNumber midiControllerNumber,
                                         vst3abi::ParamID* id) noexcept {
  // Checked here because id is where the answer is written; a null pointer is turned away before
  // the entry is called.
  if (id == nullptr) return vst3abi::kInvalidArgument;
  return plugin::GoGetMIDIControllerAssignment(idOf(fromMidiMapping(self)), busIndex, channel,
                                               midiControllerNumber, id);
}

}  // namespace

// Slots are filled by position, so the order must match the declaration of IComponentVtbl. The
// compiler cannot catch every mix-up: setState and getState have the same signature and would swap
// silently.
const vst3abi::IComponentVtbl componentVtbl = {
    component_queryInterface, component_addRef,      component_release,
    component_initialize,     component_terminate,   component_getControllerClassId,
    component_setIoMode,      component_getBusCount, component_getBusInfo,
    component_getRoutingInfo, component_activateBus, component_setActive,
    component_setState,       component_getState,
};

// Order is binding here too. addRef, release, getLatencySamples and getTailSamples share one
// signature, so an exchange among them would still compile.
const vst3abi::IAudioProcessorVtbl audioProcessorVtbl = {
    processor_queryInterface,    processor_addRef,
    processor_release,           processor_setBusArrangements,
    processor_getBusArrangement, processor_canProcessSampleSize,
    processor_getLatencySamples, processor_setupProcessing,
    processor_setProcessing,     processor_process,
    processor_getTailSamples,
};

// The three state slots share a signature, and so do the two conversions between normalized and
// plain values. Check these against the declaration after any edit.
const vst3abi::IEditControllerVtbl editControllerVtbl = {
    controller_queryInterface,
    controller_addRef,
    controller_release,
    controller_initialize,
    controller_terminate,
    controller_setComponentState,
    controller_setState,
    controller_getState,
    controller_getParameterCount,
    controller_getParameterInfo,
    controller_getParamStringByValue,
    controller_getParamValueByString,
    controller_normalizedParamToPlain,
    controller_plainParamToNormalized,
    controller_getParamNormalized,
    controller_setParamNormalized,
    controller_setComponentHandler,
    controller_createViewSlot,
};

// The first three slots follow the FUnknown layout, as in the other tables, so a host can query
// and count through any interface pointer.
const vst3abi::IMidiMappingVtbl midiMappingVtbl = {
    midi_queryInterface,
    midi_addRef,
    midi_release,
    midi_getMidiControllerAssignment,
};

vst3abi::FUnknown* createComponent(uintptr_t componentID) noexcept {
  // Value initialization zeroes the plain fields before they are filled in. The nothrow form
  // matters because this function is noexcept: a thrown bad_alloc would end the process instead of
  // returning null.
  auto* c = new (std::nothrow) Component{};
  if (c == nullptr) return nullptr;
  c->lpVtbl = &componentVtbl;
  // Each part gets its table and a pointer back to c. The back pointers hold the object's own
  // address, so a Component must never be copied or moved after this point.
  c->audioProcessor = {&audioProcessorVtbl, c};
  c->editController = {&editControllerVtbl, c};
  c->midiMapping = {&midiMappingVtbl, c};
  // The object's address doubles as its FUnknown, the same pointer that queryComponent returns for
  // that id.
  auto* self = reinterpret_cast<vst3abi::FUnknown*>(c);
  // The programs part is set up from the FUnknown pointer and the id, not from a Component back
  // pointer, so the id is passed directly and need not be stored yet.
  initProgramInfo(&c->programs, self, componentID);
  c->componentID = componentID;
  return self;
}

}  // namespace harmel::bridge
