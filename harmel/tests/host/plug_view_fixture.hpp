#pragma once
// One instance of the editor module's class (testmodule/test_editor.hpp) with the fake host side
// of its views: a frame, a run loop and a component handler. At the end of every test the
// module must hold no reference on any fake, and no timer.

#include <gtest/gtest.h>

#include <cstdint>

#include "harmel/include/vst3/vst3.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/tests/host/counting_handler.hpp"
#include "harmel/tests/host/fake_view_host.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"
#include "harmel/tests/host/testmodule/test_editor.hpp"

namespace harmel::tests::host {

class PlugViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadModule(HARMEL_EDITOR_TEST_MODULE);
    ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
    factory = Ref<vst3abi::IPluginFactory>((*loaded)->GetPluginFactory());
    ASSERT_TRUE(factory);

    framework::plugin::Info info;
    info.ID = std::string(testmodule::kEditorClassID);
    const auto cid = info.UID();
    void* obj = nullptr;
    ASSERT_EQ(factory->lpVtbl->createInstance(factory.get(),
                                              reinterpret_cast<const char*>(cid.data()),
                                              reinterpret_cast<const char*>(vst3abi::IComponent_iid),
                                              &obj),
              vst3abi::kResultOk);
    component = Ref<vst3abi::IComponent>(static_cast<vst3abi::IComponent*>(obj));
    obj = nullptr;
    ASSERT_EQ(component->lpVtbl->queryInterface(component.get(), vst3abi::IEditController_iid, &obj),
              vst3abi::kResultOk);
    controller = Ref<vst3abi::IEditController>(static_cast<vst3abi::IEditController*>(obj));
    instanceRefs = RefCount(controller.get());
  }

  void TearDown() override {
    controller.reset();
    component.reset();
    EXPECT_EQ(frame.refs, 0);
    EXPECT_EQ(loop.refs, 0);
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_EQ(handler.refs.load(), 0);
  }

  // A new view of the instance, or an empty Ref.
  Ref<vst3abi::IPlugView> CreateView(const char* name = vst3abi::kEditor) {
    return Ref<vst3abi::IPlugView>(controller->lpVtbl->createView(controller.get(), name));
  }

  // A view with the fake frame set; fails the test when there is none.
  Ref<vst3abi::IPlugView> CreateFramedView() {
    Ref<vst3abi::IPlugView> v = CreateView();
    EXPECT_TRUE(v);
    if (v) {
      EXPECT_EQ(v->lpVtbl->setFrame(v.get(), frame.get()), vst3abi::kResultOk);
    }
    return v;
  }

  void SetParameter(uint32_t id, double normalized) {
    ASSERT_EQ(controller->lpVtbl->setParamNormalized(controller.get(), id, normalized),
              vst3abi::kResultOk);
  }

  // The references on the instance beyond the test's own: one per live view.
  uint32_t OwnerRefsOfViews() { return RefCount(controller.get()) - instanceRefs; }

  double Parameter(uint32_t id) {
    return controller->lpVtbl->getParamNormalized(controller.get(), id);
  }

  void SetHandler() {
    ASSERT_EQ(controller->lpVtbl->setComponentHandler(controller.get(), handler.get()),
              vst3abi::kResultOk);
  }

  // attached with the script as the parent window.
  vst3abi::tresult Attach(vst3abi::IPlugView* v) {
    return v->lpVtbl->attached(v, &script, vst3abi::kPlatformTypeX11EmbedWindowID);
  }

  // Drops the test's reference, which must be the view's last.
  static void ReleaseLast(Ref<vst3abi::IPlugView>& v) {
    ASSERT_TRUE(v);
    EXPECT_EQ(v->lpVtbl->release(v.take()), 0u);
  }

  Ref<vst3abi::IPluginFactory> factory;
  Ref<vst3abi::IComponent> component;
  Ref<vst3abi::IEditController> controller;
  FakeRunLoop loop;
  FakePlugFrame frame{&loop};
  CountingHandler handler;
  testmodule::EditorScript script;
  uint32_t instanceRefs = 0;  // the test's references on the instance (component, controller)
};

}  // namespace harmel::tests::host
