/*
 * Holds the component constructor in one atomic pointer, written at registration and read whenever
 * a component object is made.
 */
#include "harmel/pkg/plugin/host_objects.hpp"

#include <atomic>

namespace harmel::plugin {

namespace {

using componentConstructor = vst3abi::FUnknown* (*)(uintptr_t) noexcept;
constinit std::atomic<componentConstructor> componentObjects{nullptr};

}  // namespace

void RegisterHostObjects(const HostObjects& objects) noexcept {
  componentObjects.store(objects.newComponent, std::memory_order_release);
}

vst3abi::FUnknown* newHostComponent(uintptr_t id) noexcept {
  // Pairs with the release store: whoever sees the pointer also sees everything written before it.
  const componentConstructor make = componentObjects.load(std::memory_order_acquire);
  return make != nullptr ? make(id) : nullptr;
}

}  // namespace harmel::plugin
