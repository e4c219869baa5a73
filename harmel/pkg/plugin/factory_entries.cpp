/*
 * Answers the host's factory calls from the published class table and the factory information,
 * copying text into the host's fixed-size arrays. Each entry first waits for the module's
 * initialisation. The three describing entries then run their bodies under containment, while
 * instance creation hands out a counted reference.
 */
#include "harmel/pkg/plugin/factory_entries.hpp"

#include <cstring>

#include "harmel/include/vst3/funknown.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/plugin/instance.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "harmel/pkg/plugin/contract/plugin.hpp"
#include "harmel/pkg/plugin/strings.hpp"

namespace harmel::plugin {

void GoGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags) noexcept {
  WaitForModuleInit();
  recoverPanic("GoGetFactoryInfo", [&] {
    const FactoryInfo& info = globalFactoryInfo();
    copyStringToChar8(vendor, kVendorSize, info.Vendor);
    copyStringToChar8(url, kURLSize, info.URL);
    copyStringToChar8(email, kEmailSize, info.Email);
    if (flags != nullptr) *flags = kFactoryFlagUnicode;
  });
}

int32_t GoCountClasses() noexcept {
  WaitForModuleInit();
  // A contained failure answers 0, the same as having no table, so the host simply sees no
  // classes.
  return recoverPanicValue<int32_t>("GoCountClasses", 0, [] {
    const factoryTable* table = factoryClasses();
    return table != nullptr ? static_cast<int32_t>(table->classes.size()) : 0;
  });
}

int32_t GoGetClassInfo(int32_t index, uint8_t* cid, int32_t* cardinality, char* category,
                       char* name) noexcept {
  WaitForModuleInit();
  return recoverPanicResult("GoGetClassInfo", [&]() -> int32_t {
    const factoryTable* table = factoryClasses();
    if (table == nullptr || index < 0 || static_cast<std::size_t>(index) >= table->classes.size()) {
      return 1;
    }
    // This reference needs no lock: a published table is neither changed nor freed, even if
    // another replaces it during the copies.
    const factoryClass& entry = table->classes[static_cast<std::size_t>(index)];
    if (cid != nullptr) std::memcpy(cid, entry.cid.data(), entry.cid.size());
    if (cardinality != nullptr) *cardinality = kManyInstances;
    copyStringToChar8(category, kCategorySize, kAudioModuleClass);
    copyStringToChar8(name, kClassNameSize, entry.name);
    return 0;
  });
}

int32_t GoCreateInstance(const char* cid, const char* iid, void** obj) noexcept {
  WaitForModuleInit();
  if (obj == nullptr) return vst3abi::kInvalidArgument;
  *obj = nullptr;
  if (cid == nullptr || iid == nullptr) return vst3abi::kInvalidArgument;
  vst3abi::FUnknown* object = createInstanceObject(cid);
  if (object == nullptr) return vst3abi::kNoInterface;
  // A successful query adds the host's own reference. The count goes from 1 to 2 here and back to
  // 1 at the release below, leaving the host as sole owner.
  const vst3abi::tresult r =
      object->lpVtbl->queryInterface(object, reinterpret_cast<const uint8_t*>(iid), obj);
  // Drops the creation reference; after a refused query that is the last one, and the new
  // instance is torn down.
  object->lpVtbl->release(object);
  // Whatever code the query gave, the host gets one answer for a refused interface, and a null
  // pointer even if the query wrote to obj.
  if (r != vst3abi::kResultOk) {
    *obj = nullptr;
    return vst3abi::kNoInterface;
  }
  return vst3abi::kResultOk;
}

}  // namespace harmel::plugin
