#pragma once
// The host-facing plug-in factory: one process-wide, reference-counted IPluginFactory whose
// informational slots forward to the binding (harmel/pkg/plugin/factory_entries.hpp).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "harmel/bridge/ref_count.hpp"
#include "harmel/include/vst3/factory.hpp"

namespace harmel::bridge {

// The object behind the host's IPluginFactory pointer: its address is that pointer.
struct PluginFactory {
  const vst3abi::IPluginFactoryVtbl* vtbl;  // factoryVtbl
  RefCount refCount;
};
static_assert(offsetof(PluginFactory, vtbl) == 0);

// The IPluginFactory function table of PluginFactory.
extern const vst3abi::IPluginFactoryVtbl factoryVtbl;

// The factory with one more reference: the current one while it is alive, else a new one with
// count 1. NULL when it cannot be allocated. [any-thread; hosts call it from their loading thread]
vst3abi::IPluginFactory* harmelGetPluginFactory() noexcept;

}  // namespace harmel::bridge
