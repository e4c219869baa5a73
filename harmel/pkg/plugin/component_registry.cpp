#include "harmel/pkg/plugin/component_registry.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "harmel/pkg/vst3/component_handler.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/entry_call.hpp"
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

using tableGarbage = support::RetiringPtr<componentList>::Garbage;

// Set while replaced tables wait to be freed, so the calls that collect them skip the mutex
// when there is nothing to do.
constinit std::atomic<bool> tablesRetired{false};

// [under componentsMu] Publishes next; what may be freed comes back, for the caller to drop
// after the mutex.
tableGarbage publishTable(std::shared_ptr<componentList> next) {
  tableGarbage garbage = componentTable.Publish(std::move(next));
  tablesRetired.store(componentTable.Retired() != 0);
  return garbage;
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

void componentWrapper::sendPendingRestart() noexcept {
  if (pendingRestart.load() == 0) return;
  vst3abi::IComponentHandler* handler = retainComponentHandler();
  if (handler == nullptr) return;
  // One call per flag, the latency first, as the host heard them before they waited here.
  const int32_t flags = pendingRestart.exchange(0);
  if ((flags & vst3abi::kLatencyChanged) != 0) vst3::latencyChanged(handler);
  if ((flags & vst3abi::kParamValuesChanged) != 0) vst3::paramValuesChanged(handler);
  const int32_t others = flags & ~(vst3abi::kLatencyChanged | vst3abi::kParamValuesChanged);
  if (others != 0) vst3::restartComponent(handler, others);
  vst3::release(handler);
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
  tableGarbage garbage;  // destroyed after the mutex: freeing a table may free instances
  std::lock_guard lock(componentsMu);
  const componentList* current = componentTable.Current();
  auto next = std::make_shared<componentList>();
  next->reserve((current != nullptr ? current->size() : 0) + 1);
  if (current != nullptr) *next = *current;
  const uintptr_t id = nextID;
  // The id is set before the entry can be found.
  entry->id = id;
  // Ids only grow, so the new entry goes last and the list stays sorted.
  next->push_back({id, entry});
  garbage = publishTable(std::move(next));
  ++nextID;
  return id;
}

std::shared_ptr<componentWrapper> unregisterComponent(uintptr_t id) {
  tableGarbage garbage;  // destroyed after the mutex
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
  garbage = publishTable(std::move(next));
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
    // A call on another component may hold the replaced table, and this entry in it, a moment
    // longer: freed here when that call is over, else by a later main-thread call.
    CollectRetiredComponents();
  });
}

int32_t GoEditControllerSetComponentHandler(uintptr_t id,
                                            vst3abi::IComponentHandler* handler) noexcept {
  return detail::withComponentResult(
      "GoEditControllerSetComponentHandler", id, [&](componentWrapper& entry) -> int32_t {
        entry.traceHostCall(hostcall::ControllerSetComponentHandler, handler != nullptr ? 1 : 0);
        entry.setComponentHandler(handler);
        return 0;
      });
}

void CollectRetiredComponents() noexcept {
  if (!tablesRetired.load()) return;
  tableGarbage garbage;  // destroyed after the mutex
  std::lock_guard lock(componentsMu);
  garbage = componentTable.Collect();
  tablesRetired.store(componentTable.Retired() != 0);
}

void FreeRetiredComponents() noexcept {
  tableGarbage garbage;  // destroyed after the mutex
  std::lock_guard lock(componentsMu);
  garbage = componentTable.TakeAll();
  tablesRetired.store(false);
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
