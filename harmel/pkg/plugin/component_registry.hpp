#pragma once
// The component table (ids to live components) and, per component, the host's component
// handler through which the module reports edits, latency changes and unsaved changes.
//
// Ids are handed out from 1, one per registration, never reused. The table holds the live
// components only, sorted by id; it is copied on write under one mutex and read through a plain
// atomic pointer (support::RetiringPtr). A call that found an entry keeps the table it found it
// in, and with it the entry, alive until the call ends, even when the component is released
// meanwhile. A replaced table is freed by the first main-thread call after every call open at
// its replacement has ended (calls opened later never hold it up), outside the registry's mutex;
// what is left goes at ModuleExit. A reader (the audio thread above all) never waits and never
// frees an instance.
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
#include "support/retiring_ptr.hpp"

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
  // [any-thread] Takes the stored handler out and releases it.
  void releaseComponentHandler() noexcept;
  // [any-thread] The stored handler with one reference for the caller, or NULL. The caller
  // releases it.
  vst3abi::IComponentHandler* retainComponentHandler() noexcept;

  // [main-thread] The host's beginEdit, performEdit and endEdit; nothing without a handler. The
  // host's answer is not used.
  void notifyParamBeginEdit(uint32_t paramID) noexcept;
  void notifyParamPerformEdit(uint32_t paramID, double normalized) noexcept;
  void notifyParamEndEdit(uint32_t paramID) noexcept;
  // [any-thread] Asks the host to restart for a latency change; nothing without a handler.
  void notifyLatencyChanged() noexcept;
  // [main-thread] Asks the host to read every parameter value again (restartComponent with
  // kParamValuesChanged); nothing without a handler.
  void notifyParamValuesChanged() noexcept;
  // [any-thread, real-time] Notes that the host must hear restartComponent(flags): sent by the
  // next main-thread call into this instance (sendPendingRestart), never from here.
  void askRestart(int32_t flags) noexcept { pendingRestart.fetch_or(flags); }
  // [main-thread, no lock held] Sends what askRestart noted, once: one restartComponent per
  // flag, the latency first; the flags are taken by an atomic exchange first. Without a handler
  // they wait for one.
  void sendPendingRestart() noexcept;
  // [main-thread] Tells the host the instance has unsaved changes (IComponentHandler2.setDirty).
  // No handler, or a host without IComponentHandler2 or that refuses: vst3 Error(-1).
  support::Error markEditorDirty();

  // Reports method with Int = {argument, 0, 0} to the component's observer, if any.
  void traceHostCall(std::string_view method, int64_t argument) const;

 private:
  vst3abi::IComponentHandler* componentHandler = nullptr;  // guarded by handlerMu
  mutable std::shared_mutex handlerMu;
  std::atomic<int32_t> pendingRestart{0};  // restartComponent flags not yet sent
};

namespace detail {
// One live component of the table.
struct componentSlot {
  uintptr_t id;
  std::shared_ptr<componentWrapper> entry;
};
// A published table: live components in ascending id order. Never changed once published.
using componentList = std::vector<componentSlot>;
}  // namespace detail

// The entry of component id, held for as long as the lookup lives: the table it was found in
// stays alive until then, even when the component is released meanwhile. [any-thread,
// real-time: no lock, no allocation, and closing it frees nothing]
class componentLookup {
 public:
  explicit componentLookup(uintptr_t id) noexcept;
  componentLookup(const componentLookup&) = delete;
  componentLookup& operator=(const componentLookup&) = delete;

  // The entry, or nullptr (0, unknown or released).
  componentWrapper* get() const noexcept { return slot_ != nullptr ? slot_->entry.get() : nullptr; }
  // A reference of the caller's own, for entries that keep the component beyond the call.
  // [not on the audio thread: dropping it may be the last reference]
  std::shared_ptr<componentWrapper> share() const noexcept {
    return slot_ != nullptr ? slot_->entry : nullptr;
  }

 private:
  support::RetiringPtr<detail::componentList>::Reader reader_;
  const detail::componentSlot* slot_ = nullptr;
};

// [any-thread] Enters entry under the next id and answers the id.
uintptr_t registerComponent(std::shared_ptr<componentWrapper> entry);
// [any-thread] Removes component id from the table and answers its entry, or nullptr.
std::shared_ptr<componentWrapper> unregisterComponent(uintptr_t id);
// [any-thread, not the audio thread] The entry of component id with a reference of the caller's,
// or nullptr (0, unknown or released).
std::shared_ptr<componentWrapper> getComponent(uintptr_t id) noexcept;
// [any-thread, not the audio thread] The binding's own adapter of component id with its entry
// kept alive, or nullptr.
std::shared_ptr<componentImpl> getComponentImpl(uintptr_t id) noexcept;

// [any-thread] The final release of the host-facing object: removes the id, terminates the
// component (an error is logged as "harmel: terminate component on final release: %v\n"), then
// releases the host handler. Id 0 does nothing.
void GoReleaseComponent(uintptr_t id) noexcept;

// [main-thread, no lookup of this thread open] Frees the replaced tables that no call can hold
// any more (and the released instances only they kept). Cheap when there are none.
void CollectRetiredComponents() noexcept;
// [main-thread, ModuleExit: no call open on any thread] Frees every replaced table.
void FreeRetiredComponents() noexcept;

// [main-thread] IEditController.setComponentHandler: 0, unknown id 1.
int32_t GoEditControllerSetComponentHandler(uintptr_t id,
                                            vst3abi::IComponentHandler* handler) noexcept;

namespace detail {
// The number of live components in the current table (tests). [any-thread]
size_t componentTableLength() noexcept;
// The number of replaced tables still waiting to be freed (tests). [any-thread]
size_t retiredComponentTables() noexcept;
}  // namespace detail

}  // namespace harmel::plugin
