/*
 * Runs instance creation through the real bridge objects and checks what it leaves in the
 * component table. The fixture registers a plug-in class and takes the class identifier from the
 * plug-in's info; the tests then create by that identifier, either through the factory entry,
 * which also asks for an interface, or directly through createInstanceObject. Some checks expect
 * exact table lengths, so a test must release each component it makes.
 */
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/pkg/plugin/instance.hpp"

#include <gtest/gtest.h>

#include "harmel/bridge/component.hpp"
#include "harmel/pkg/plugin/binding_testing.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/plugin/host_objects.hpp"
#include "harmel/pkg/plugin/factory_entries.hpp"
#include "harmel/pkg/plugin/module_ready.hpp"

namespace harmel::plugin {
namespace {

// Makes one RecordingProcessor per instance and keeps the last one for the test to look at.
class RecordingPlugin : public Plugin {
 public:
  std::shared_ptr<Processor> CreateProcessor() override {
    // Shares ownership with the test, so the processor can still be inspected after its component
    // is gone.
    last = std::make_shared<testing::RecordingProcessor>();
    return last;
  }
  framework::plugin::Info GetInfo() override {
    framework::plugin::Info info;
    info.ID = "harmel.instance-test";
    info.Name = "Instance Test";
    return info;
  }
  std::shared_ptr<testing::RecordingProcessor> last;
};

class Instance : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkModuleInitComplete();
    // Without a registered constructor newHostComponent answers null and no creation could
    // succeed.
    RegisterHostObjects({.newComponent = bridge::createComponent});
    ASSERT_FALSE(RegisterClasses({plugin}));
    cid = plugin->GetInfo().UID();
  }
  int32_t create(const vst3abi::TUID iid, void** obj) {
    return GoCreateInstance(reinterpret_cast<const char*>(cid.data()),
                            reinterpret_cast<const char*>(iid), obj);
  }
  // Valid only for a pointer that a successful create wrote, since the cast from void checks
  // nothing.
  static uintptr_t idOf(void* component) {
    return static_cast<bridge::Component*>(component)->componentID;
  }

  // GoogleTest builds a new fixture for each test, so last starts out null every time.
  std::shared_ptr<RecordingPlugin> plugin = std::make_shared<RecordingPlugin>();
  std::array<uint8_t, 16> cid{};
};

TEST_F(Instance, ConsecutiveInstancesGetConsecutiveIds) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(create(vst3abi::IComponent_iid, &a), 0);
  ASSERT_EQ(create(vst3abi::IComponent_iid, &b), 0);
  const uintptr_t first = idOf(a), second = idOf(b);
  EXPECT_EQ(second, first + 1);
  ASSERT_TRUE(getComponent(first));
  EXPECT_EQ(getComponent(first)->handle.load(), a);
  auto* ca = static_cast<vst3abi::IComponent*>(a);
  auto* cb = static_cast<vst3abi::IComponent*>(b);
  // The creation reference was handed to the caller, so this release is the last one; it must also
  // take the id out of the table.
  EXPECT_EQ(ca->lpVtbl->release(ca), 0u);
  EXPECT_EQ(cb->lpVtbl->release(cb), 0u);
  EXPECT_EQ(getComponent(first), nullptr);
  EXPECT_EQ(getComponent(second), nullptr);
  void* c = nullptr;
  ASSERT_EQ(create(vst3abi::IComponent_iid, &c), 0);
  // Both earlier ids are free by now, yet the numbering goes on: with first = 1 and second = 2,
  // this one is 3.
  EXPECT_EQ(idOf(c), second + 1);
  EXPECT_EQ(detail::componentTableLength(), 1u);  // live components only
  auto* cc = static_cast<vst3abi::IComponent*>(c);
  cc->lpVtbl->release(cc);
}

TEST_F(Instance, ARefusedInterfaceTearsTheNewInstanceDown) {
  // Starts non-null, so the null check below proves that the failed call cleared it.
  void* obj = &obj;
  ASSERT_EQ(create(vst3abi::IUnitInfo_iid, &obj), vst3abi::kNoInterface);  // no programs
  EXPECT_EQ(obj, nullptr);
  // The processor was made before the interface was refused, so the teardown has to terminate it,
  // exactly once.
  ASSERT_TRUE(plugin->last);
  EXPECT_EQ(plugin->last->terminateCalls, 1);
  // The id it had is gone from the table.
  EXPECT_EQ(detail::componentTableLength(), 0u);
}

TEST_F(Instance, ProgramsThatCannotBeSetUpMakeNoInstance) {
  class BadPrograms : public RecordingPlugin {
   public:
    std::shared_ptr<Processor> CreateProcessor() override {
      // The empty second name is what gets refused; counted from 0 it is program 1, as in the
      // expected log line.
      return std::make_shared<testing::ProgramProcessor>(std::vector<std::string>{"A", ""});
    }
  };
  auto bad = std::make_shared<BadPrograms>();
  // BadPrograms inherits GetInfo and with it the same identifier, so cid from SetUp now leads to
  // this class.
  ASSERT_FALSE(RegisterClasses({bad}));
  const size_t length = detail::componentTableLength();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(createInstanceObject(cid.data()), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "harmel: empty name for factory program 1: invalid argument\n");
  // The list is refused before registerComponent is reached, so the length cannot have moved.
  EXPECT_EQ(detail::componentTableLength(), length);  // nothing was registered
}

}  // namespace
}  // namespace harmel::plugin
