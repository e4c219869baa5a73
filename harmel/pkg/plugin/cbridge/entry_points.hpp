#pragma once
// The module's exported entry points and the binding's bodies behind them.
//
// The exports themselves are extern "C" with default visibility (ModuleEntry, ModuleExit,
// GetPluginFactory); exports.map keeps every other symbol local.

#include <atomic>

#include "harmel/include/vst3/factory.hpp"

namespace harmel::plugin::cbridge {

// 1 between ModuleEntry and ModuleExit. Written only by the two bodies below.
extern std::atomic<int> moduleInitialized;

// ModuleEntry's body: sets moduleInitialized when it is 0; answers 1.
int harmelModuleEntry() noexcept;
// ModuleExit's body: clears moduleInitialized; answers 1.
int harmelModuleExit() noexcept;

}  // namespace harmel::plugin::cbridge

extern "C" {
// [main-thread] Called by the host once after loading; the handle is not used.
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle) noexcept;
// [main-thread] Called by the host before unloading.
__attribute__((visibility("default"))) bool ModuleExit() noexcept;
// [main-thread] The factory with one more reference, or NULL when it cannot be allocated.
__attribute__((visibility("default"))) harmel::vst3abi::IPluginFactory* GetPluginFactory() noexcept;
}
