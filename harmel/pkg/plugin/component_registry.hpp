#pragma once
// The component table (ids to live components) and, per component, the host's component
// handler through which the module reports edits, latency changes and unsaved changes.
//
// Ids are handed out from 1, one per registration, never reused. The table is copied on write
// under one mutex and read without a lock; entries are shared-owned, so an entry a running call
// found stays valid until that call drops it, even when the component is released meanwhile.
//
// Reference discipline for the host handler: the entry owns one reference to the stored
// handler; a user takes its own under the read lock (retainComponentHandler), calls the host
// with no lock held and drops it when done. No host call is made while handlerMu is held.

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "harmel/include/vst3/controller.hpp"
#include "support/error.hpp"

namespace harmel::plugin {

class Component;
class componentImpl;

// The registry entry of one component.
class componentWrapper {
 public:
  componentWrapper(std::shared_ptr<Component> component, componentImpl* impl) noexcept
      : component(std::move(component)), impl(impl) {}
  componentWrapper(const componentWrapper&) = delete;
  componentWrapper& operator=(const componentWrapper&) = delete;
  ~componentWrapper();

  const std::shared_ptr<Component> component;
  // The component as the binding's own adapter (nullptr for any other Component).
  componentImpl* const impl;
  // The host-facing object, set once createInstance has made it.
  std::atomic<void*> handle{nullptr};
  // The component id; set by registerComponent.
  uintptr_t id = 0;

  // [main-thread] Stores handler (NULL clears): the new one is retained before the old one is
  // released, so the same handler given twice never drops to zero in between.
  void setComponentHandler(vst3abi::IComponentHandler* handler) noexcept;
  // [any thread] Takes the stored handler out and releases it.
  void releaseComponentHandler() noexcept;
  // [any thread] The stored handler with one reference for the caller, or NULL. The caller
  // releases it.
  vst3abi::IComponentHandler* retainComponentHandler() noexcept;

  // [main-thread] The host's beginEdit, performEdit and endEdit; nothing without a handler. The
  // host's answer is not used.
  void notifyParamBeginEdit(uint32_t paramID) noexcept;
  void notifyParamPerformEdit(uint32_t paramID, double normalized) noexcept;
  void notifyParamEndEdit(uint32_t paramID) noexcept;
  // [any thread] Asks the host to restart for a latency change; nothing without a handler.
  void notifyLatencyChanged() noexcept;
  // [main-thread] Asks the host to read every parameter value again (restartComponent with
  // kParamValuesChanged); nothing without a handler.
  void notifyParamValuesChanged() noexcept;
  // [main-thread] Tells the host the instance has unsaved changes (IComponentHandler2.setDirty).
  // No handler, or a host without IComponentHandler2 or that refuses: vst3 Error(-1).
  support::Error markEditorDirty();

  // Reports method with Int = {argument, 0, 0} to the component's observer, if any.
  void traceHostCall(std::string_view method, int64_t argument) const;

 private:
  vst3abi::IComponentHandler* componentHandler = nullptr;  // guarded by handlerMu
  mutable std::shared_mutex handlerMu;
};

// [main-thread] Enters entry under the next id and answers the id.
uintptr_t registerComponent(std::shared_ptr<componentWrapper> entry);
// [any thread] Removes component id from the table and answers its entry, or nullptr.
std::shared_ptr<componentWrapper> unregisterComponent(uintptr_t id);
// [any thread, lock-free] The entry of component id, or nullptr (0, unknown or released).
std::shared_ptr<componentWrapper> getComponent(uintptr_t id) noexcept;
// [any thread] The binding's own adapter of component id with its entry kept alive, or nullptr.
std::shared_ptr<componentImpl> getComponentImpl(uintptr_t id) noexcept;

// [any thread] The final release of the host-facing object: removes the id, terminates the
// component (an error is logged as "harmel: terminate component on final release: %v\n"), then
// releases the host handler. Id 0 does nothing.
void GoReleaseComponent(uintptr_t id) noexcept;

// [main-thread] IEditController.setComponentHandler: 0, unknown id 1.
int32_t GoEditControllerSetComponentHandler(uintptr_t id,
                                            vst3abi::IComponentHandler* handler) noexcept;

namespace detail {
// The current table's length (tests). [any thread]
size_t componentTableLength() noexcept;
}  // namespace detail

}  // namespace harmel::plugin
