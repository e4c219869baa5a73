#include "harmel/bridge/plugin_factory.hpp"

#include <cstring>
#include <mutex>
#include <new>

#include "harmel/pkg/plugin/factory_entries.hpp"

namespace harmel::bridge {

namespace {

using vst3abi::FIDString;
using vst3abi::IPluginFactory;
using vst3abi::PClassInfo;
using vst3abi::PFactoryInfo;
using vst3abi::tresult;
using vst3abi::TUID;

static_assert(sizeof(PFactoryInfo::vendor) == plugin::kVendorSize);
static_assert(sizeof(PFactoryInfo::url) == plugin::kURLSize);
static_assert(sizeof(PFactoryInfo::email) == plugin::kEmailSize);
static_assert(sizeof(PClassInfo::category) == plugin::kCategorySize);
static_assert(sizeof(PClassInfo::name) == plugin::kClassNameSize);

// The live factory, or NULL. Creation and the clearing at the last release both hold
// factoryMu, so a factory that is being freed is never handed out again and two first callers
// do not make two factories.
constinit std::atomic<PluginFactory*> globalFactory{nullptr};
constinit std::mutex factoryMu;

PluginFactory* self(IPluginFactory* f) noexcept { return reinterpret_cast<PluginFactory*>(f); }
IPluginFactory* iface(PluginFactory* f) noexcept { return reinterpret_cast<IPluginFactory*>(f); }

tresult factory_queryInterface(IPluginFactory* f, const TUID iid, void** obj) noexcept {
  return answerQuery(self(f)->refCount, iid, obj, [f](const TUID want) noexcept -> void* {
    if (vst3abi::TUIDEquals(want, vst3abi::FUnknown_iid) ||
        vst3abi::TUIDEquals(want, vst3abi::IPluginFactory_iid)) {
      return f;
    }
    return nullptr;
  });
}

uint32_t factory_addRef(IPluginFactory* f) noexcept { return self(f)->refCount.Add(); }

uint32_t factory_release(IPluginFactory* f) noexcept {
  PluginFactory* factory = self(f);
  return factory->refCount.Release([factory]() noexcept {
    {
      std::lock_guard<std::mutex> lock(factoryMu);
      PluginFactory* expected = factory;
      // A newer factory may already have replaced this one; leave it alone then.
      globalFactory.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    delete factory;
  });
}

tresult factory_getFactoryInfo(IPluginFactory*, PFactoryInfo* info) noexcept {
  if (info == nullptr) return vst3abi::kInvalidArgument;
  plugin::GoGetFactoryInfo(info->vendor, info->url, info->email, &info->flags);
  return vst3abi::kResultOk;
}

int32_t factory_countClasses(IPluginFactory*) noexcept { return plugin::GoCountClasses(); }

tresult factory_getClassInfo(IPluginFactory*, int32_t index, PClassInfo* info) noexcept {
  if (info == nullptr) return vst3abi::kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  return plugin::GoGetClassInfo(index, info->cid, &info->cardinality, info->category, info->name);
}

tresult factory_createInstance(IPluginFactory*, FIDString cid, FIDString iid, void** obj) noexcept {
  return plugin::GoCreateInstance(cid, iid, obj);
}

}  // namespace

const vst3abi::IPluginFactoryVtbl factoryVtbl = {
    factory_queryInterface, factory_addRef,       factory_release,        factory_getFactoryInfo,
    factory_countClasses,   factory_getClassInfo, factory_createInstance,
};

vst3abi::IPluginFactory* harmelGetPluginFactory() noexcept {
  std::lock_guard<std::mutex> lock(factoryMu);
  if (PluginFactory* current = globalFactory.load(std::memory_order_acquire)) {
    // Revive nothing: a count already at 0 belongs to a factory whose last release is under
    // way, and a new one replaces it.
    if (current->refCount.AddUnlessZero()) return iface(current);
  }
  auto* factory = new (std::nothrow) PluginFactory{&factoryVtbl, RefCount(1)};
  if (factory == nullptr) return nullptr;
  globalFactory.store(factory, std::memory_order_release);
  return iface(factory);
}

}  // namespace harmel::bridge
