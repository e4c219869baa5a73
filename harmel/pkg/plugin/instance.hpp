#pragma once
// The binding part of IPluginFactory.createInstance.

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::plugin {

// [main-thread] A new component of the class whose identifier is the 16 bytes at cid: its
// processor, adapter and factory programs made, its id registered and its host-facing object
// made with the creation reference. NULL when there is no class table, no such class, no
// processor, the factory programs are refused (logged as "harmel: %v\n") or the object cannot
// be made; nothing stays registered then. A failure inside is contained as "GoCreateInstance".
vst3abi::FUnknown* createInstanceObject(const void* cid) noexcept;

}  // namespace harmel::plugin
