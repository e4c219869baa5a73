#pragma once
// Instances of the binding module's classes (testmodule/binding_product.hpp), created through
// the module's factory as a host creates them, with the interfaces a test drives.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harmel/include/vst3/vst3.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/tests/host/fake_stream.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"
#include "harmel/tests/host/testmodule/binding_product.hpp"

namespace harmel::tests::host {

namespace binding = testmodule::binding;

// The class identifier the factory reports for a class ID.
inline std::array<uint8_t, 16> ClassUID(std::string_view id) {
  framework::plugin::Info info;
  info.ID = std::string(id);
  return info.UID();
}

// The factory of the binding module, with one reference of the caller's.
inline Ref<vst3abi::IPluginFactory> BindingFactory() {
  auto loaded = LoadModule(HARMEL_BINDING_TEST_MODULE);
  EXPECT_TRUE(loaded.ok()) << loaded.error().Message();
  if (!loaded.ok()) return {};
  return Ref<vst3abi::IPluginFactory>((*loaded)->GetPluginFactory());
}

// Answers p's interface iid with its own reference, or an empty Ref.
template <class T, class P>
Ref<T> Query(P* p, const vst3abi::TUID iid) {
  void* obj = nullptr;
  if (p->lpVtbl->queryInterface(p, iid, &obj) != vst3abi::kResultOk) return {};
  return Ref<T>(static_cast<T*>(obj));
}

// A UTF-16 host string as UTF-8 (ASCII is all these tests need).
inline std::string Narrow(const char16_t* s, size_t n = 128) {
  std::string out;
  for (size_t i = 0; i < n && s[i] != 0; ++i) out.push_back(static_cast<char>(s[i]));
  return out;
}

class BindingInstance {
 public:
  // An instance of class id, created as IComponent; the other interfaces are queried from it
  // (unit and midi stay empty when not offered).
  explicit BindingInstance(std::string_view id = binding::kFullID) {
    factory = BindingFactory();
    if (!factory) return;
    const std::array<uint8_t, 16> cid = ClassUID(id);
    void* obj = nullptr;
    const vst3abi::tresult r = factory->lpVtbl->createInstance(
        factory.get(), reinterpret_cast<const char*>(cid.data()),
        reinterpret_cast<const char*>(vst3abi::IComponent_iid), &obj);
    EXPECT_EQ(r, vst3abi::kResultOk) << "createInstance of " << id;
    if (r != vst3abi::kResultOk) return;
    component = Ref<vst3abi::IComponent>(static_cast<vst3abi::IComponent*>(obj));
    processor = Query<vst3abi::IAudioProcessor>(component.get(), vst3abi::IAudioProcessor_iid);
    controller = Query<vst3abi::IEditController>(component.get(), vst3abi::IEditController_iid);
    unit = Query<vst3abi::IUnitInfo>(component.get(), vst3abi::IUnitInfo_iid);
    midi = Query<vst3abi::IMidiMapping>(component.get(), vst3abi::IMidiMapping_iid);
  }

  // Shortcuts for the calls most tests make.
  vst3abi::tresult Initialize() { return component->lpVtbl->initialize(component.get(), nullptr); }
  double Get(vst3abi::ParamID id) {
    return controller->lpVtbl->getParamNormalized(controller.get(), id);
  }
  vst3abi::tresult Set(vst3abi::ParamID id, double v) {
    return controller->lpVtbl->setParamNormalized(controller.get(), id, v);
  }
  double Plain(vst3abi::ParamID id) {
    return controller->lpVtbl->normalizedParamToPlain(controller.get(), id, Get(id));
  }
  // Arms one of the product's faults.
  void Arm(binding::Fault f) {
    ASSERT_EQ(Set(binding::kFault, static_cast<double>(f) / binding::kFaultSteps),
              vst3abi::kResultOk);
  }
  // The component state as IComponent.getState writes it (empty when the call fails).
  std::vector<uint8_t> SaveState() {
    FakeStream s;
    if (component->lpVtbl->getState(component.get(), s.get()) != vst3abi::kResultOk) return {};
    return s.data;
  }
  vst3abi::tresult LoadState(std::vector<uint8_t> bytes) {
    FakeStream s(std::move(bytes));
    return component->lpVtbl->setState(component.get(), s.get());
  }
  vst3abi::tresult SetProcessing(bool on) {
    return processor->lpVtbl->setProcessing(processor.get(), on ? 1 : 0);
  }

  // Released in reverse order: the component's own reference goes last.
  Ref<vst3abi::IPluginFactory> factory;
  Ref<vst3abi::IComponent> component;
  Ref<vst3abi::IAudioProcessor> processor;
  Ref<vst3abi::IEditController> controller;
  Ref<vst3abi::IUnitInfo> unit;
  Ref<vst3abi::IMidiMapping> midi;
};

}  // namespace harmel::tests::host
