#pragma once
// The host-facing objects the binding makes but does not define. They live in the layer above
// (harmel/bridge), which calls the binding's entries; it hands the binding their constructors
// when the module initialises, so the binding needs nothing of it.

#include <cstdint>

#include "harmel/include/vst3/funknown.hpp"

namespace harmel::plugin {

struct HostObjects {
  // A new host-facing component object for component id with its creation reference (count
  // 1), as FUnknown; NULL when it cannot be made.
  vst3abi::FUnknown* (*newComponent)(uintptr_t id) noexcept = nullptr;
};

// [main-thread & loading, before any instance is made] Hands the binding the constructors.
void RegisterHostObjects(const HostObjects& objects) noexcept;

// [any-thread] The host-facing component object of id, or NULL (also before registration).
vst3abi::FUnknown* newHostComponent(uintptr_t id) noexcept;

}  // namespace harmel::plugin
