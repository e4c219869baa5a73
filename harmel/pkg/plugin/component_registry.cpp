#include "harmel/pkg/plugin/component_registry.hpp"

#include <mutex>
#include <string>
#include <utility>

#include "harmel/bridge/component_handler.hpp"
#include "harmel/pkg/plugin/component_impl.hpp"
#include "harmel/pkg/plugin/containment.hpp"
#include "harmel/pkg/plugin/host_call.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"
#include "harmel/pkg/vst3/error.hpp"
#include "support/atomic_shared_ptr.hpp"
#include "support/immortal.hpp"

namespace harmel::plugin {

namespace {

// A published list is never changed: every registration and removal publishes a copy. Slot 0
// stays empty.
using componentList = std::vector<std::shared_ptr<componentWrapper>>;

// Never destroyed: a host's audio thread may still look a component up while the process exits.
constinit support::Immortal<support::AtomicSharedPtr<const componentList>> componentTableStorage;
auto& componentTable = componentTableStorage.value;
constinit std::mutex componentsMu;
constinit uintptr_t nextID = 1;  // under componentsMu

// Publishes a copy of the current list with slot id set to entry. [under componentsMu]
void storeComponent(uintptr_t id, std::shared_ptr<componentWrapper> entry) {
  std::shared_ptr<const componentList> current = componentTable.load();
  const size_t length = std::max(current ? current->size() : size_t{0}, size_t(id) + 1);
  auto next = std::make_shared<componentList>(length);
  if (current) std::copy(current->begin(), current->end(), next->begin());
  (*next)[id] = std::move(entry);
  componentTable.store(std::move(next));
}

}  // namespace

componentWrapper::~componentWrapper() {
  // Normally released at the final release already; this covers an entry dropped without one.
  bridge::release(componentHandler);
}

void componentWrapper::setComponentHandler(vst3abi::IComponentHandler* handler) noexcept {
  bridge::addRef(handler);
  vst3abi::IComponentHandler* previous = nullptr;
  {
    std::unique_lock lock(handlerMu);
    previous = std::exchange(componentHandler, handler);
  }
  bridge::release(previous);
}

void componentWrapper::releaseComponentHandler() noexcept {
  vst3abi::IComponentHandler* taken = nullptr;
  {
    std::unique_lock lock(handlerMu);
    taken = std::exchange(componentHandler, nullptr);
  }
  bridge::release(taken);
}

vst3abi::IComponentHandler* componentWrapper::retainComponentHandler() noexcept {
  std::shared_lock lock(handlerMu);
  bridge::addRef(componentHandler);
  return componentHandler;
}

namespace {

// Runs call with a retained handler and releases it afterwards; nothing without a handler.
template <class F>
void withHandler(componentWrapper& entry, F&& call) noexcept {
  vst3abi::IComponentHandler* handler = entry.retainComponentHandler();
  if (handler == nullptr) return;
  call(handler);
  bridge::release(handler);
}

}  // namespace

void componentWrapper::notifyParamBeginEdit(uint32_t paramID) noexcept {
  withHandler(*this, [&](vst3abi::IComponentHandler* h) { (void)bridge::beginEdit(h, paramID); });
}

void componentWrapper::notifyParamPerformEdit(uint32_t paramID, double normalized) noexcept {
  withHandler(*this, [&](vst3abi::IComponentHandler* h) {
    (void)bridge::performEdit(h, paramID, normalized);
  });
}

void componentWrapper::notifyParamEndEdit(uint32_t paramID) noexcept {
  withHandler(*this, [&](vst3abi::IComponentHandler* h) { (void)bridge::endEdit(h, paramID); });
}

void componentWrapper::notifyLatencyChanged() noexcept {
  withHandler(*this, [](vst3abi::IComponentHandler* h) { bridge::latencyChanged(h); });
}

void componentWrapper::notifyParamValuesChanged() noexcept {
  withHandler(*this, [](vst3abi::IComponentHandler* h) { bridge::paramValuesChanged(h); });
}

support::Error componentWrapper::markEditorDirty() {
  vst3abi::tresult result = vst3abi::kNotImplemented;
  withHandler(*this, [&](vst3abi::IComponentHandler* h) { result = bridge::setDirty(h); });
  if (result != vst3abi::kResultOk) return vst3::NewError(vst3::ErrNotImplemented);
  return {};
}

void componentWrapper::traceHostCall(std::string_view method, int64_t argument) const {
  if (impl != nullptr) impl->reportHostCall(method, argument);
}

uintptr_t registerComponent(std::shared_ptr<componentWrapper> entry) {
  std::lock_guard lock(componentsMu);
  const uintptr_t id = nextID++;
  entry->id = id;
  storeComponent(id, std::move(entry));
  return id;
}

std::shared_ptr<componentWrapper> unregisterComponent(uintptr_t id) {
  std::lock_guard lock(componentsMu);
  std::shared_ptr<const componentList> current = componentTable.load();
  if (!current || id == 0 || id >= current->size() || !(*current)[id]) return nullptr;
  std::shared_ptr<componentWrapper> entry = (*current)[id];
  storeComponent(id, nullptr);
  return entry;
}

std::shared_ptr<componentWrapper> getComponent(uintptr_t id) noexcept {
  if (id == 0 || static_cast<intptr_t>(id) < 0) return nullptr;
  std::shared_ptr<const componentList> current = componentTable.load();
  if (!current || id >= current->size()) return nullptr;
  return (*current)[id];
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
  std::shared_ptr<const componentList> current = componentTable.load();
  return current ? current->size() : 0;
}
}  // namespace detail

}  // namespace harmel::plugin
