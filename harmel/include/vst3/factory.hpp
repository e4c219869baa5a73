#pragma once
// The plug-in factory and the three exported entry points of a module.

#include <cstddef>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::vst3abi {

inline constexpr TUID IPluginFactory_iid = HARMEL_VST3_TUID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr TUID IPluginFactory2_iid = HARMEL_VST3_TUID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr TUID IPluginFactory3_iid = HARMEL_VST3_TUID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

struct PFactoryInfo {
  enum : int32_t { kUnicode = 16 };  // flags: strings of the factory's classes may be UTF-16
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32_t flags;
};
static_assert(offsetof(PFactoryInfo, vendor) == 0);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PFactoryInfo) == 452);

struct PClassInfo {
  enum : int32_t { kManyInstances = 0x7FFFFFFF };  // cardinality
  TUID cid;
  int32_t cardinality;
  char8 category[32];
  char8 name[64];
};
static_assert(offsetof(PClassInfo, cid) == 0);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo) == 116);

// Category of an audio processor class.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";

struct IPluginFactory;
struct IPluginFactoryVtbl {
  // FUnknown. [any-thread]
  tresult (*queryInterface)(IPluginFactory* self, const TUID iid, void** obj);
  // FUnknown. [any-thread]
  uint32_t (*addRef)(IPluginFactory* self);
  // FUnknown. [any-thread]
  uint32_t (*release)(IPluginFactory* self);
  // Fills vendor, URL, e-mail and flags. [main-thread]
  tresult (*getFactoryInfo)(IPluginFactory* self, PFactoryInfo* info);
  // Number of classes the factory can create. [main-thread]
  int32_t (*countClasses)(IPluginFactory* self);
  // Describes class index (0 .. countClasses-1). [main-thread]
  tresult (*getClassInfo)(IPluginFactory* self, int32_t index, PClassInfo* info);
  // Creates an instance of class cid and answers its interface iid (both 16 raw bytes). [main-thread]
  tresult (*createInstance)(IPluginFactory* self, FIDString cid, FIDString iid, void** obj);
};
struct IPluginFactory {
  const IPluginFactoryVtbl* lpVtbl;
};
static_assert(sizeof(IPluginFactoryVtbl) == 7 * sizeof(void*));
static_assert(offsetof(IPluginFactoryVtbl, createInstance) == 48);

// The module's exports, as a host resolves them.
using GetPluginFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();

}  // namespace harmel::vst3abi
