/*
 * Presents a component's factory programs to the host as a single unit with one program list. List
 * and program name calls go to the binding under componentID, while reference counts and queries
 * go to the owner, since this part has no count of its own. The remaining slots give fixed
 * answers. initProgramInfo must run before the host sees the pointer, because the slots use owner
 * and componentID unchecked.
 */
#include "harmel/bridge/program_info.hpp"

#include <cstring>

#include "harmel/pkg/plugin/factory_programs.hpp"

namespace harmel::bridge {

namespace {

using vst3abi::IUnitInfo;
using vst3abi::tresult;

ProgramInfoInterface* self(IUnitInfo* u) noexcept {
  return reinterpret_cast<ProgramInfoInterface*>(u);
}

// Asking the owner lets the host reach the component's other interfaces from this one.
tresult programs_query_interface(IUnitInfo* u, const vst3abi::TUID iid, void** obj) noexcept {
  vst3abi::FUnknown* owner = self(u)->owner;
  return owner->lpVtbl->queryInterface(owner, iid, obj);
}

uint32_t programs_add_ref(IUnitInfo* u) noexcept {
  vst3abi::FUnknown* owner = self(u)->owner;
  return owner->lpVtbl->addRef(owner);
}

// This may free the owner and this part with it, so nothing of u may be read afterwards.
uint32_t programs_release(IUnitInfo* u) noexcept {
  vst3abi::FUnknown* owner = self(u)->owner;
  return owner->lpVtbl->release(owner);
}

int32_t programs_unit_count(IUnitInfo*) noexcept { return 1; }

tresult programs_unit_info(IUnitInfo* u, int32_t unitIndex, vst3abi::UnitInfo* info) noexcept {
  if (unitIndex != 0 || info == nullptr) return vst3abi::kInvalidArgument;
  // Fetched into a local first, so a failure leaves the caller's record untouched.
  vst3abi::ProgramListInfo list;
  const tresult r = plugin::GoFactoryProgramListInfo(self(u)->componentID, &list);
  if (r != vst3abi::kResultOk) return r;
  std::memset(info, 0, sizeof *info);
  info->id = 0;             // the root unit
  info->parentUnitId = -1;  // no parent
  std::memcpy(info->name, list.name, sizeof info->name);
  // Links the unit to its list by the id the binding reported.
  info->programListId = list.id;
  return vst3abi::kResultOk;
}

int32_t programs_list_count(IUnitInfo* u) noexcept {
  return plugin::GoFactoryProgramListCount(self(u)->componentID);
}

// Accepts index 0 alone, which fits programs_list_count as long as the binding answers at most 1.
tresult programs_list_info(IUnitInfo* u, int32_t listIndex,
                           vst3abi::ProgramListInfo* info) noexcept {
  if (listIndex != 0 || info == nullptr) return vst3abi::kInvalidArgument;
  return plugin::GoFactoryProgramListInfo(self(u)->componentID, info);
}

// Checks just the buffer; listId and programIndex reach the binding as they came, so their range
// checks belong there.
tresult programs_name(IUnitInfo* u, vst3abi::ProgramListID listId, int32_t programIndex,
                      vst3abi::char16* name) noexcept {
  if (name == nullptr) return vst3abi::kInvalidArgument;
  return plugin::GoFactoryProgramName(self(u)->componentID, listId, programIndex, name);
}

tresult programs_info(IUnitInfo*, vst3abi::ProgramListID, int32_t, const char*,
                      vst3abi::char16*) noexcept {
  return vst3abi::kResultFalse;
}

tresult programs_has_pitch_names(IUnitInfo*, vst3abi::ProgramListID, int32_t) noexcept {
  return vst3abi::kResultFalse;
}

tresult programs_pitch_name(IUnitInfo*, vst3abi::ProgramListID, int32_t, int16_t,
                            vst3abi::char16*) noexcept {
  return vst3abi::kResultFalse;
}

vst3abi::UnitID programs_selected_unit(IUnitInfo*) noexcept { return 0; }

// Selecting the root unit succeeds without storing anything, since programs_selected_unit answers
// 0 regardless.
tresult programs_select_unit(IUnitInfo*, vst3abi::UnitID unitId) noexcept {
  return unitId == 0 ? vst3abi::kResultOk : vst3abi::kInvalidArgument;
}

// The output unit id is left unwritten, so a caller must look at the result first.
tresult programs_unit_by_bus(IUnitInfo*, vst3abi::MediaType, vst3abi::BusDirection, int32_t,
                             int32_t, vst3abi::UnitID*) noexcept {
  return vst3abi::kResultFalse;
}

tresult programs_set_unit_program_data(IUnitInfo*, int32_t, int32_t, vst3abi::IBStream*) noexcept {
  return vst3abi::kNotImplemented;
}

}  // namespace

// The initializer is positional: the entries must keep the slot order of IUnitInfoVtbl.
const vst3abi::IUnitInfoVtbl programs_vtable = {
    programs_query_interface, programs_add_ref,     programs_release,
    programs_unit_count,      programs_unit_info,   programs_list_count,
    programs_list_info,       programs_name,        programs_info,
    programs_has_pitch_names, programs_pitch_name,  programs_selected_unit,
    programs_select_unit,     programs_unit_by_bus, programs_set_unit_program_data,
};

// Takes no reference to owner: the part belongs to that object, and a counted reference back would
// keep it from ever reaching 0.
void initProgramInfo(ProgramInfoInterface* unit, vst3abi::FUnknown* owner,
                     uintptr_t componentID) noexcept {
  unit->iface = &programs_vtable;
  unit->owner = owner;
  unit->componentID = componentID;
}

}  // namespace harmel::bridge
