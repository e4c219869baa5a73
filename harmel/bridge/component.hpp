#pragma once
// The host-facing component object: one per instance, answering IComponent, IAudioProcessor,
// IEditController, IMidiMapping and IUnitInfo with one shared reference count. It holds no
// plug-in logic: every method forwards with the component id to the binding's entry named
// after it (harmel/pkg/plugin/component_entries.hpp).
//
// The pointer the host holds for an interface is the address of that interface's part; a
// secondary part reaches the object through its back pointer. Counts change atomically, so
// references may be taken and dropped on any host thread; the last release tears the instance
// down on whichever thread drops it.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "harmel/bridge/program_info.hpp"
#include "harmel/bridge/ref_count.hpp"
#include "harmel/include/vst3/component.hpp"
#include "harmel/include/vst3/controller.hpp"

namespace harmel::bridge {

struct Component;

struct AudioProcessorPart {
  const vst3abi::IAudioProcessorVtbl* lpVtbl;  // audioProcessorVtbl
  Component* component;
};

struct EditControllerPart {
  const vst3abi::IEditControllerVtbl* lpVtbl;  // editControllerVtbl
  Component* component;
};

struct MidiMappingPart {
  const vst3abi::IMidiMappingVtbl* iface;  // midiMappingVtbl
  Component* component;
};

struct Component {
  const vst3abi::IComponentVtbl* lpVtbl;  // componentVtbl; the object's address is its IComponent
  AudioProcessorPart audioProcessor;
  EditControllerPart editController;
  MidiMappingPart midiMapping;
  ProgramInfoInterface programs;
  RefCount refCount;              // shared by all five interfaces
  uintptr_t componentID;          // the component id every forwarded call carries
};
static_assert(offsetof(Component, lpVtbl) == 0);

extern const vst3abi::IComponentVtbl componentVtbl;
extern const vst3abi::IAudioProcessorVtbl audioProcessorVtbl;
extern const vst3abi::IEditControllerVtbl editControllerVtbl;
extern const vst3abi::IMidiMappingVtbl midiMappingVtbl;

// [main-thread] A new object for component componentID with the creation reference (count 1),
// as FUnknown; NULL when it cannot be allocated. Called only by instance creation, after the id
// was registered.
vst3abi::FUnknown* createComponent(uintptr_t componentID) noexcept;

}  // namespace harmel::bridge
