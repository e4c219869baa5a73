#include "harmel/pkg/plugin/component_registry.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "harmel/pkg/vst3/component_handler.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/contract/host_call.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/immortal.hpp"

namespace harmel::plugin {

namespace {

using detail::componentList;
using detail::componentSlot;

// Never destroyed: a host's audio thread may still look a component up while the process exits.
constinit support::Immortal<support::RetiringPtr<componentList>> componentTableStorage;
auto& componentTable = componentTableStorage.value;
constinit std::mutex componentsMu;  // every writer of componentTable and nextID
constinit uintptr_t nextID = 1;     // under componentsMu

const componentSlot* findSlot(const componentList* list, uintptr_t id) noexcept {
  if (list == nullptr || id == 0) return nullptr;
  const auto before = [](const componentSlot& s, uintptr_t want) { return s.id < want; };
  const auto it = std::lower_bound(list->begin(), list->end(), id, before);
  return it != list->end() && it->id == id ? &*it : nullptr;
}

// Frees the replaced tables no call can hold any more; the rest wait for a later writer.
void collectRetiredTables() noexcept {
  std::lock_guard lock(componentsMu);
  (void)componentTable.Collect();
}

}  // namespace

componentWrapper::~componentWrapper() {
  // Normally released at the final release already; this covers an entry dropped without one.
  vst3::release(componentHandler);
}

void componentWrapper::setComponentHandler(vst3abi::IComponentHandler* handler) noexcept {
  vst3::addRef(handler);
  vst3abi::IComponentHandler* previous = nullptr;
  {
    std::unique_lock lock(handlerMu);
    previous = std::exchange(componentHandler, handler);
  }
  vst3::release(previous);
}

void componentWrapper::releaseComponentHandler() noexcept {
  vst3abi::IComponentHandler* taken = nullptr;
  {
    std::unique_lock lock(handlerMu);
    taken = std::exchange(componentHandler, nullptr);
  }
  vst3::release(taken);
}

vst3abi::IComponentHandler* componentWrapper::retainComponentHandler() noexcept {
  std::shared_lock lock(handlerMu);
  vst3::addRef(componentHandler);
  return componentHandler;
}

namespace {

// Runs call with a retained handler and releases it afterwards; nothing without a handler.
template <class F>
void withHandler(componentWrapper& entry, F&& call) noexcept {
  vst3abi::IComponentHandler* handler = entry.retainComponentHandler();
  if (handler == nullptr) return;
  call(handler);
  vst3::release(handler);
}

}  // namespace

void componentWrapper::notifyParamBeginEdit(uint32_t paramID) noexcept {
  withHandler(*this, [&](vst3abi::IComponentHandler* h) { (void)vst3::beginEdit(h, paramID); });
}

void componentWrapper::notifyParamPerformEdit(uint32_t paramID, double normalized) noexcept {
  withHandler(*this, [&](vst3abi::IComponentHandler* h) {
    (void)vst3::performEdit(h, paramID, normalized);
  });
}

void componentWrapper::notifyParamEndEdit(uint32_t paramID) noexcept {
  withHandler(*this, [&](vst3abi::IComponentHandler* h) { (void)vst3::endEdit(h, paramID); });
}

void componentWrapper::notifyLatencyChanged() noexcept {
  withHandler(*this, [](vst3abi::IComponentHandler* h) { vst3::latencyChanged(h); });
}

void componentWrapper::notifyParamValuesChanged() noexcept {
  withHandler(*this, [](vst3abi::IComponentHandler* h) { vst3::paramValuesChanged(h); });
}

support::Error componentWrapper::markEditorDirty() {
  vst3abi::tresult result = vst3abi::kNotImplemented;
  withHandler(*this, [&](vst3abi::IComponentHandler* h) { result = vst3::setDirty(h); });
  if (result != vst3abi::kResultOk) return vst3::NewError(vst3::ErrNotImplemented);
  return {};
}

void componentWrapper::traceHostCall(std::string_view method, int64_t argument) const {
  if (impl != nullptr) impl->reportHostCall(method, argument);
}

componentLookup::componentLookup(uintptr_t id) noexcept
    : reader_(componentTable), slot_(findSlot(reader_.get(), id)) {}

uintptr_t registerComponent(std::shared_ptr<componentWrapper> entry) {
  std::lock_guard lock(componentsMu);
  const componentList* current = componentTable.Current();
  auto next = std::make_shared<componentList>();
  next->reserve((current != nullptr ? current->size() : 0) + 1);
  if (current != nullptr) *next = *current;
  const uintptr_t id = nextID;
  // Ids only grow, so the new entry goes last and the list stays sorted.
  next->push_back({id, entry});
  componentTable.Publish(std::move(next));
  ++nextID;
  entry->id = id;
  return id;
}

std::shared_ptr<componentWrapper> unregisterComponent(uintptr_t id) {
  std::lock_guard lock(componentsMu);
  const componentList* current = componentTable.Current();
  const componentSlot* found = findSlot(current, id);
  if (found == nullptr) return nullptr;
  std::shared_ptr<componentWrapper> entry = found->entry;
  auto next = std::make_shared<componentList>();
  next->reserve(current->size() - 1);
  for (const componentSlot& s : *current) {
    if (s.id != id) next->push_back(s);
  }
  componentTable.Publish(std::move(next));
  return entry;
}

std::shared_ptr<componentWrapper> getComponent(uintptr_t id) noexcept {
  return componentLookup(id).share();
}

std::shared_ptr<componentImpl> getComponentImpl(uintptr_t id) noexcept {
  std::shared_ptr<componentWrapper> entry = getComponent(id);
  if (!entry || entry->impl == nullptr) return nullptr;
  componentImpl* impl = entry->impl;
  return std::shared_ptr<componentImpl>(std::move(entry), impl);
}

void GoReleaseComponent(uintptr_t id) noexcept {
  if (id == 0) return;
  WaitForModuleInit();
  recoverPanic("GoReleaseComponent", [&] {
    std::shared_ptr<componentWrapper> entry = unregisterComponent(id);
    if (!entry) return;
    // The handler is released whatever the terminating step does.
    recoverPanic("GoReleaseComponent", [&] {
      if (support::Error err = entry->component->Terminate()) {
        writeLog("harmel: terminate component on final release: " + err.Message() + "\n");
      }
    });
    entry->releaseComponentHandler();
    entry.reset();
    // A call on another component may have kept the replaced table, and this entry in it, a
    // moment longer; free it now when that call is over.
    collectRetiredTables();
  });
}

int32_t GoEditControllerSetComponentHandler(uintptr_t id,
                                            vst3abi::IComponentHandler* handler) noexcept {
  WaitForModuleInit();
  return recoverPanicResult("GoEditControllerSetComponentHandler", [&]() -> int32_t {
    std::shared_ptr<componentWrapper> entry = getComponent(id);
    if (!entry) return 1;
    entry->traceHostCall(hostcall::ControllerSetComponentHandler, handler != nullptr ? 1 : 0);
    entry->setComponentHandler(handler);
    return 0;
  });
}

namespace detail {
size_t componentTableLength() noexcept {
  support::RetiringPtr<componentList>::Reader current(componentTable);
  return current ? current->size() : 0;
}
size_t retiredComponentTables() noexcept {
  std::lock_guard lock(componentsMu);
  return componentTable.Retired();
}
}  // namespace detail

}  // namespace harmel::plugin
