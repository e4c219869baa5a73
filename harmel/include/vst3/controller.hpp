#pragma once
// The edit-controller side of an instance and the host's component handler.

#include <cstddef>

#include "harmel/include/vst3/bstream.hpp"
#include "harmel/include/vst3/funknown.hpp"
#include "harmel/include/vst3/view.hpp"

namespace harmel::vst3abi {

inline constexpr TUID IEditController_iid = HARMEL_VST3_TUID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr TUID IComponentHandler_iid = HARMEL_VST3_TUID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr TUID IComponentHandler2_iid = HARMEL_VST3_TUID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
inline constexpr TUID IMidiMapping_iid = HARMEL_VST3_TUID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr TUID IUnitInfo_iid = HARMEL_VST3_TUID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

// restartComponent flags.
inline constexpr int32_t kParamValuesChanged = 4;
inline constexpr int32_t kLatencyChanged = 8;

struct ParameterInfo {
  // flags
  enum : int32_t {
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 0x8000,
    kIsBypass = 0x10000,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32_t stepCount;  // 0 continuous, else number of steps
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32_t flags;
};
static_assert(offsetof(ParameterInfo, id) == 0);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ParameterInfo) == 792);

// Host side: edits and restarts requested by the controller.
struct IComponentHandler;
struct IComponentHandlerVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IComponentHandler* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IComponentHandler* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IComponentHandler* self);
  // A user gesture on parameter id begins. [main-thread]
  tresult (*beginEdit)(IComponentHandler* self, ParamID id);
  // Parameter id now has this normalized value (inside begin / end). [main-thread]
  tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
  // The gesture on parameter id ends. [main-thread]
  tresult (*endEdit)(IComponentHandler* self, ParamID id);
  // Asks the host to reload what flags names (kLatencyChanged, ...). [main-thread]
  tresult (*restartComponent)(IComponentHandler* self, int32_t flags);
};
struct IComponentHandler {
  const IComponentHandlerVtbl* lpVtbl;
};
static_assert(sizeof(IComponentHandlerVtbl) == 7 * sizeof(void*));

struct IComponentHandler2;
struct IComponentHandler2Vtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IComponentHandler2* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IComponentHandler2* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IComponentHandler2* self);
  // Marks the instance's state as changed (1) or saved (0). [main-thread]
  tresult (*setDirty)(IComponentHandler2* self, TBool state);
  // Asks the host to open the view called name. [main-thread]
  tresult (*requestOpenEditor)(IComponentHandler2* self, FIDString name);
  // Following edits belong to one group. [main-thread]
  tresult (*startGroupEdit)(IComponentHandler2* self);
  // Ends the group of startGroupEdit. [main-thread]
  tresult (*finishGroupEdit)(IComponentHandler2* self);
};
struct IComponentHandler2 {
  const IComponentHandler2Vtbl* lpVtbl;
};
static_assert(sizeof(IComponentHandler2Vtbl) == 7 * sizeof(void*));

struct IEditController;
struct IEditControllerVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IEditController* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IEditController* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IEditController* self);
  // IPluginBase: first call after creation. [main-thread]
  tresult (*initialize)(IEditController* self, FUnknown* context);
  // IPluginBase: last call before the final release. [main-thread]
  tresult (*terminate)(IEditController* self);
  // The component's state, so the controller can follow it. [main-thread]
  tresult (*setComponentState)(IEditController* self, IBStream* state);
  // Restores the controller's own state. [main-thread]
  tresult (*setState)(IEditController* self, IBStream* state);
  // Writes the controller's own state. [main-thread]
  tresult (*getState)(IEditController* self, IBStream* state);
  // Number of parameters. [main-thread]
  int32_t (*getParameterCount)(IEditController* self);
  // Describes parameter paramIndex. [main-thread]
  tresult (*getParameterInfo)(IEditController* self, int32_t paramIndex, ParameterInfo* info);
  // Text of a normalized value of parameter id, into a String128. [main-thread]
  tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized, char16* string);
  // Normalized value of a text of parameter id. [main-thread]
  tresult (*getParamValueByString)(IEditController* self, ParamID id, char16* string,
                                   ParamValue* valueNormalized);
  // Plain value of a normalized one. [main-thread]
  ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
  // Normalized value of a plain one. [main-thread]
  ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
  // Current normalized value of parameter id. [main-thread]
  ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
  // Sets parameter id (host automation or a loaded state). [main-thread]
  tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
  // The host's handler for edits; NULL drops it. [main-thread]
  tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
  // A new view called name (kEditor), or NULL. [main-thread]
  IPlugView* (*createView)(IEditController* self, FIDString name);
};
struct IEditController {
  const IEditControllerVtbl* lpVtbl;
};
static_assert(sizeof(IEditControllerVtbl) == 18 * sizeof(void*));
static_assert(offsetof(IEditControllerVtbl, setComponentState) == 40);
static_assert(offsetof(IEditControllerVtbl, createView) == 136);

struct IMidiMapping;
struct IMidiMappingVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IMidiMapping* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IMidiMapping* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IMidiMapping* self);
  // *id gets the parameter that MIDI controller ctrl on bus and channel drives. [main-thread]
  tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32_t busIndex, int16_t channel,
                                         CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
  const IMidiMappingVtbl* lpVtbl;
};
static_assert(sizeof(IMidiMappingVtbl) == 4 * sizeof(void*));

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;  // -1 for the root unit
  String128 name;
  ProgramListID programListId;  // -1 when none
};
static_assert(offsetof(UnitInfo, id) == 0);
static_assert(offsetof(UnitInfo, parentUnitId) == 4);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(UnitInfo) == 268);

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32_t programCount;
};
static_assert(offsetof(ProgramListInfo, id) == 0);
static_assert(offsetof(ProgramListInfo, name) == 4);
static_assert(offsetof(ProgramListInfo, programCount) == 260);
static_assert(sizeof(ProgramListInfo) == 264);

struct IUnitInfo;
struct IUnitInfoVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IUnitInfo* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IUnitInfo* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IUnitInfo* self);
  // Number of units. [main-thread]
  int32_t (*getUnitCount)(IUnitInfo* self);
  // Describes unit unitIndex. [main-thread]
  tresult (*getUnitInfo)(IUnitInfo* self, int32_t unitIndex, UnitInfo* info);
  // Number of program lists. [main-thread]
  int32_t (*getProgramListCount)(IUnitInfo* self);
  // Describes program list listIndex. [main-thread]
  tresult (*getProgramListInfo)(IUnitInfo* self, int32_t listIndex, ProgramListInfo* info);
  // Name of program programIndex of list listId, into a String128. [main-thread]
  tresult (*getProgramName)(IUnitInfo* self, ProgramListID listId, int32_t programIndex, char16* name);
  // Attribute attributeId of a program, into a String128. [main-thread]
  tresult (*getProgramInfo)(IUnitInfo* self, ProgramListID listId, int32_t programIndex,
                            const char* attributeId, char16* attributeValue);
  // kResultTrue when the program has pitch names. [main-thread]
  tresult (*hasProgramPitchNames)(IUnitInfo* self, ProgramListID listId, int32_t programIndex);
  // Name of a MIDI pitch in a program, into a String128. [main-thread]
  tresult (*getProgramPitchName)(IUnitInfo* self, ProgramListID listId, int32_t programIndex,
                                 int16_t midiPitch, char16* name);
  // The unit the editor shows. [main-thread]
  UnitID (*getSelectedUnit)(IUnitInfo* self);
  // Shows unit unitId in the editor. [main-thread]
  tresult (*selectUnit)(IUnitInfo* self, UnitID unitId);
  // *unitId gets the unit a bus channel belongs to. [main-thread]
  tresult (*getUnitByBus)(IUnitInfo* self, MediaType type, BusDirection dir, int32_t busIndex,
                          int32_t channel, UnitID* unitId);
  // Loads program data for a list or unit from data. [main-thread]
  tresult (*setUnitProgramData)(IUnitInfo* self, int32_t listOrUnitId, int32_t programIndex, IBStream* data);
};
struct IUnitInfo {
  const IUnitInfoVtbl* lpVtbl;
};
static_assert(sizeof(IUnitInfoVtbl) == 15 * sizeof(void*));
static_assert(offsetof(IUnitInfoVtbl, setUnitProgramData) == 112);

}  // namespace harmel::vst3abi
