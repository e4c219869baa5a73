/*
 * Gives tests a running plug-in object picked by class name, with thin wrappers for processing and
 * parameter calls. Create looks the class up in the module's factory, obtains the processor and
 * controller interfaces from the component itself, and then starts it. A step that fails ends
 * Create with a message, and the partly built instance is destroyed on the way out. The live flag
 * links the two ends: it tells the destructor whether the start sequence was completed.
 */
#pragma once
// One component instance of a loaded module, brought to processing as a host does it:
// createInstance, initialize, setupProcessing, setActive(1), setProcessing(1); and taken down in
// the reverse order when dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "harmel/include/vst3/vst3.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"

namespace harmel::tests::host {

class RoadInstance {
 public:
  // The defaults describe 32-bit blocks of up to 512 samples at 48000 Hz, about 10.7 ms each. The
  // three values below setUp are used only when setUp is true.
  struct Setup {
    bool setUp = true;  // false: no setupProcessing, only setActive(1) and setProcessing(1)
    int32_t maxSamplesPerBlock = 512;
    double sampleRate = 48000;
    int32_t symbolicSampleSize = vst3abi::kSample32;
  };

  // The instance of the class named className, or nullptr with *error set.
  static std::unique_ptr<RoadInstance> Create(const HostModule& module, std::string_view className,
                                              const Setup& setup, std::string* error) {
    // Writes through error unchecked, so callers must pass a valid pointer. On success the string
    // is left as it was.
    auto fail = [&](std::string text) {
      *error = std::move(text);
      return std::unique_ptr<RoadInstance>();
    };
    Ref<vst3abi::IPluginFactory> factory(module.GetPluginFactory());
    if (!factory) return fail("no factory");
    vst3abi::PClassInfo info{};
    bool found = false;
    const int32_t classes = factory->lpVtbl->countClasses(factory.get());
    // Testing found before the next read keeps info on the match: if class 1 of 3 matches, class 2
    // is never read and info.cid still belongs to class 1. The first of several equal names wins,
    // and an empty factory falls through to the "no class" error.
    for (int32_t i = 0; i < classes && !found; ++i) {
      // The result is tested first, so a failed read is never compared by name.
      found = factory->lpVtbl->getClassInfo(factory.get(), i, &info) == vst3abi::kResultOk &&
              ArrayText(info.name) == className;
    }
    if (!found) return fail("no class " + std::string(className));
    // Plain new, because std::make_unique cannot reach the private constructor.
    auto r = std::unique_ptr<RoadInstance>(new RoadInstance());
    void* obj = nullptr;
    if (factory->lpVtbl->createInstance(factory.get(), reinterpret_cast<const char*>(info.cid),
                                        reinterpret_cast<const char*>(vst3abi::IComponent_iid),
                                        &obj) != vst3abi::kResultOk ||
        obj == nullptr) {
      return fail("createInstance failed");
    }
    r->component = Ref<vst3abi::IComponent>(static_cast<vst3abi::IComponent*>(obj));
    vst3abi::IComponent* c = r->component.get();
    obj = nullptr;
    if (c->lpVtbl->queryInterface(c, vst3abi::IAudioProcessor_iid, &obj) != vst3abi::kResultOk) {
      return fail("no IAudioProcessor");
    }
    r->processor = Ref<vst3abi::IAudioProcessor>(static_cast<vst3abi::IAudioProcessor*>(obj));
    obj = nullptr;
    // The controller is asked of the component, so a class whose controller is a separate object
    // is refused here.
    if (c->lpVtbl->queryInterface(c, vst3abi::IEditController_iid, &obj) != vst3abi::kResultOk) {
      return fail("no IEditController");
    }
    r->controller = Ref<vst3abi::IEditController>(static_cast<vst3abi::IEditController*>(obj));
    if (c->lpVtbl->initialize(c, nullptr) != vst3abi::kResultOk) return fail("initialize failed");
    vst3abi::IAudioProcessor* p = r->processor.get();
    if (setup.setUp) {
      // Lives only for the duration of the setupProcessing call. That call has to come before
      // setActive, since VST3 allows it only while the component is inactive.
      vst3abi::ProcessSetup ps{vst3abi::kRealtime, setup.symbolicSampleSize,
                               setup.maxSamplesPerBlock, setup.sampleRate};
      if (p->lpVtbl->setupProcessing(p, &ps) != vst3abi::kResultOk) {
        return fail("setupProcessing failed");
      }
    }
    if (c->lpVtbl->setActive(c, 1) != vst3abi::kResultOk) return fail("setActive failed");
    if (p->lpVtbl->setProcessing(p, 1) != vst3abi::kResultOk) return fail("setProcessing failed");
    // Set last, so it is true only for an instance that got through every step.
    r->live = true;
    return r;
  }

  ~RoadInstance() {
    if (live) {
      processor->lpVtbl->setProcessing(processor.get(), 0);
      component->lpVtbl->setActive(component.get(), 0);
    }
    // The component is null when creation itself failed. This body runs before the members are
    // released, so the interface pointers are still valid here.
    if (component) component->lpVtbl->terminate(component.get());
  }

  int32_t Process(vst3abi::ProcessData& data) {
    return processor->lpVtbl->process(processor.get(), &data);
  }
  // Passes on as 1 or 0 and leaves live unchanged, so the destructor sends its own stop even after
  // a test has turned processing off.
  int32_t SetProcessing(bool on) { return processor->lpVtbl->setProcessing(processor.get(), on); }
  int32_t SetParamNormalized(vst3abi::ParamID id, double v) {
    return controller->lpVtbl->setParamNormalized(controller.get(), id, v);
  }
  double GetParamNormalized(vst3abi::ParamID id) {
    return controller->lpVtbl->getParamNormalized(controller.get(), id);
  }

  // Released in reverse order of declaration: the component's reference goes last.
  Ref<vst3abi::IComponent> component;
  Ref<vst3abi::IAudioProcessor> processor;
  Ref<vst3abi::IEditController> controller;

 private:
  RoadInstance() = default;
  bool live = false;
};

}  // namespace harmel::tests::host
