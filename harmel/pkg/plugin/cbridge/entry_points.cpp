#include "harmel/pkg/plugin/cbridge/entry_points.hpp"

#include "harmel/bridge/plugin_factory.hpp"
#include "harmel/pkg/plugin/component_registry.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin::cbridge {

constinit std::atomic<int> moduleInitialized{0};

int harmelModuleEntry() noexcept {
  int expected = 0;
  moduleInitialized.compare_exchange_strong(expected, 1);
  return 1;
}

int harmelModuleExit() noexcept {
  moduleInitialized.store(0);
  // The host makes no call into the module any more: what replaced tables still held goes now.
  FreeRetiredComponents();
  return 1;
}

}  // namespace harmel::plugin::cbridge

extern "C" {

bool ModuleEntry(void* /*sharedLibraryHandle*/) noexcept {
  harmel::plugin::WaitForModuleInit();
  return harmel::plugin::cbridge::harmelModuleEntry() != 0;
}

bool ModuleExit() noexcept {
  harmel::plugin::WaitForModuleInit();
  return harmel::plugin::cbridge::harmelModuleExit() != 0;
}

harmel::vst3abi::IPluginFactory* GetPluginFactory() noexcept {
  harmel::plugin::WaitForModuleInit();
  return harmel::bridge::harmelGetPluginFactory();
}

}  // extern "C"
