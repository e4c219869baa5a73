#pragma once
// The host-facing unit object: the IUnitInfo part of a component object. One root unit (id 0,
// no parent) carries the product's one program list.

#include <cstddef>
#include <cstdint>

#include "harmel/include/vst3/controller.hpp"

namespace harmel::bridge {

struct ProgramInfoInterface {
  const vst3abi::IUnitInfoVtbl* iface;  // programs_vtable; the part's address is its IUnitInfo
  vst3abi::FUnknown* owner;  // the component object: reference counts and queries go there
  uintptr_t componentID;
};
static_assert(offsetof(ProgramInfoInterface, iface) == 0);

// The IUnitInfo function table of ProgramInfoInterface.
extern const vst3abi::IUnitInfoVtbl programs_vtable;

// Fills the three fields; called when the component object is made.
void initProgramInfo(ProgramInfoInterface* unit, vst3abi::FUnknown* owner,
                     uintptr_t componentID) noexcept;

}  // namespace harmel::bridge
