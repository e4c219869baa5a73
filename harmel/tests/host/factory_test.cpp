// The factory of a built module, driven through its exports as a host drives it.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <latch>
#include <thread>

#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"
#include "harmel/tests/host/testmodule/test_product.hpp"

namespace harmel::tests::host {
namespace {

using vst3abi::IPluginFactory;
namespace testmodule = harmel::tests::host::testmodule;

// Each test starts with one counted reference to the module's factory, taken in SetUp. The exact
// counts below rely on that, and on earlier tests having given back what they took.
class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadModule(HARMEL_TEST_MODULE);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use module and
    // factory without checking them again.
    ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
    module = *loaded;
    factory = Ref<IPluginFactory>(module->GetPluginFactory());
    ASSERT_TRUE(factory);
  }

  const HostModule* module = nullptr;
  Ref<IPluginFactory> factory;
};

TEST_F(Factory, EntryPointsAnswerTrue) {
  EXPECT_TRUE(module->ModuleEntry(nullptr));
  EXPECT_TRUE(module->ModuleEntry(module->handle));
  EXPECT_TRUE(module->ModuleExit());
  EXPECT_TRUE(module->ModuleExit());
}

TEST_F(Factory, ReportsTheProductsFactoryInfo) {
  vst3abi::PFactoryInfo info;
  // The 0xAA fill makes bytes the module leaves unwritten visible: the ZeroFrom checks would find
  // them behind the text.
  std::memset(&info, 0xAA, sizeof info);
  ASSERT_EQ(factory->lpVtbl->getFactoryInfo(factory.get(), &info), vst3abi::kResultOk);
  EXPECT_EQ(ArrayText(info.vendor), testmodule::kVendor);
  EXPECT_TRUE(ZeroFrom(info.vendor, testmodule::kVendor.size()));
  EXPECT_EQ(ArrayText(info.url), testmodule::kURL);
  EXPECT_TRUE(ZeroFrom(info.url, testmodule::kURL.size()));
  EXPECT_TRUE(ZeroFrom(info.email, 0));  // the product left it empty
  EXPECT_EQ(info.flags, vst3abi::PFactoryInfo::kUnicode);

  EXPECT_EQ(factory->lpVtbl->getFactoryInfo(factory.get(), nullptr), vst3abi::kInvalidArgument);
}

TEST_F(Factory, DescribesEachClass) {
  ASSERT_EQ(factory->lpVtbl->countClasses(factory.get()), 3);
  for (int32_t i = 0; i < 3; ++i) {
    // The index ties the module's class order to the order of kClasses, so reordering one without
    // the other fails here.
    const testmodule::TestClass& want = testmodule::kClasses[i];
    SCOPED_TRACE(want.id);
    vst3abi::PClassInfo info;
    std::memset(&info, 0xAA, sizeof info);
    ASSERT_EQ(factory->lpVtbl->getClassInfo(factory.get(), i, &info), vst3abi::kResultOk);

    framework::plugin::Info id;
    id.ID = std::string(want.id);
    // The expected class ID comes from the framework's own derivation; the two mask checks below
    // test its form independently.
    const auto uid = id.UID();
    EXPECT_EQ(std::memcmp(info.cid, uid.data(), 16), 0);
    // The mask keeps the high four bits: 0x4B gives 0x40 and passes, 0x5B gives 0x50 and fails.
    EXPECT_EQ(info.cid[6] & 0xF0, 0x40);  // UUID version 4
    // Only the top two bits count here, so 0x80 to 0xBF pass.
    EXPECT_EQ(info.cid[8] & 0xC0, 0x80);  // RFC 4122 variant
    EXPECT_EQ(info.cardinality, vst3abi::PClassInfo::kManyInstances);
    EXPECT_EQ(ArrayText(info.category), "Audio Module Class");
    // "Audio Module Class" has 18 characters, so index 18 is its terminator.
    EXPECT_TRUE(ZeroFrom(info.category, 18));
    EXPECT_EQ(ArrayText(info.name), want.reported);
    EXPECT_TRUE(ZeroFrom(info.name, want.reported.size()));
  }
}

TEST_F(Factory, ClassInfoOutOfRangeOrWithoutStructure) {
  // With three classes, 3 is the first index past the end and -1 the last one before the start.
  for (int32_t index : {-1, 3, 1000}) {
    SCOPED_TRACE(index);
    vst3abi::PClassInfo info;
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(factory->lpVtbl->getClassInfo(factory.get(), index, &info), vst3abi::kResultFalse);
    const vst3abi::PClassInfo zero{};
    // A refused call must still clear the structure; leftover 0xAA bytes would make this differ.
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  }
  EXPECT_EQ(factory->lpVtbl->getClassInfo(factory.get(), 0, nullptr), vst3abi::kInvalidArgument);
}

TEST_F(Factory, QueryInterface) {
  struct Case {
    const char* what;
    const vst3abi::TUID* iid;
    vst3abi::tresult result;
  };
  const Case cases[] = {
      {"FUnknown", &vst3abi::FUnknown_iid, vst3abi::kResultOk},
      {"IPluginFactory", &vst3abi::IPluginFactory_iid, vst3abi::kResultOk},
      {"IPluginFactory2", &vst3abi::IPluginFactory2_iid, vst3abi::kNoInterface},
      {"IPluginFactory3", &vst3abi::IPluginFactory3_iid, vst3abi::kNoInterface},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a non-null pointer, so a refusal that forgets to clear it is noticed.
    void* obj = &obj;
    ASSERT_EQ(RefCount(factory.get()), 1u);
    EXPECT_EQ(factory->lpVtbl->queryInterface(factory.get(), *c.iid, &obj), c.result);
    if (c.result == vst3abi::kResultOk) {
      EXPECT_EQ(obj, factory.get());
      EXPECT_EQ(RefCount(factory.get()), 2u);
      // Gives back the reference the successful query took; otherwise the next case would not
      // start at 1.
      factory->lpVtbl->release(factory.get());
    } else {
      EXPECT_EQ(obj, nullptr);
      EXPECT_EQ(RefCount(factory.get()), 1u);
    }
  }

  void* obj = &obj;
  EXPECT_EQ(factory->lpVtbl->queryInterface(factory.get(), nullptr, &obj),
            vst3abi::kInvalidArgument);
  EXPECT_EQ(obj, nullptr);  // cleared, as every object of the module does
  EXPECT_EQ(factory->lpVtbl->queryInterface(factory.get(), vst3abi::IPluginFactory_iid, nullptr),
            vst3abi::kInvalidArgument);
  EXPECT_EQ(RefCount(factory.get()), 1u);
}

// Follows the count step by step: 1 from SetUp, 2 with second, 3 after addRef, then 2, 1 and 0.
TEST_F(Factory, OneSharedFactoryUntilTheLastRelease) {
  Ref<IPluginFactory> second(module->GetPluginFactory());
  EXPECT_EQ(second.get(), factory.get());
  EXPECT_EQ(RefCount(factory.get()), 2u);
  EXPECT_EQ(factory->lpVtbl->addRef(factory.get()), 3u);
  EXPECT_EQ(factory->lpVtbl->release(factory.get()), 2u);
  // take() hands the reference to this explicit release, so second must not drop it again. Since
  // C++17 the function expression is evaluated before the arguments, so second is still set when
  // its table is read.
  EXPECT_EQ(second->lpVtbl->release(second.take()), 1u);
  EXPECT_EQ(factory->lpVtbl->release(factory.take()), 0u);

  // Gone at 0: the next call makes a new factory that starts with the caller's reference alone.
  Ref<IPluginFactory> fresh(module->GetPluginFactory());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(RefCount(fresh.get()), 1u);
  EXPECT_EQ(fresh->lpVtbl->countClasses(fresh.get()), 3);
}

TEST_F(Factory, ConcurrentFirstCallsShareOneFactory) {
  // Without dropping the fixture's reference the factory would already exist, and no call in the
  // loop would be a first one.
  factory.reset();
  for (int round = 0; round < 200; ++round) {
    // The latch holds both threads until each has arrived, so the two calls overlap as closely as
    // possible.
    std::latch start(2);
    IPluginFactory* got[2] = {};
    auto call = [&](int i) {
      start.arrive_and_wait();
      got[i] = module->GetPluginFactory();
    };
    std::thread a(call, 0), b(call, 1);
    a.join();
    b.join();
    ASSERT_NE(got[0], nullptr);
    ASSERT_EQ(got[0], got[1]) << "round " << round;
    // One shared factory, but each caller owns a reference of its own.
    ASSERT_EQ(RefCount(got[0]), 2u);
    got[0]->lpVtbl->release(got[0]);
    // Reaching 0 leaves no factory behind, so the next round races on creation again.
    ASSERT_EQ(got[1]->lpVtbl->release(got[1]), 0u);
  }
}

// Both orders must end at a count of 1. If the getter comes first, the old factory goes from 1 to
// 2 and back to 1; if the release comes first, the old one ends at 0 and the getter receives a new
// one.
TEST_F(Factory, LastReleaseRacingGetPluginFactoryNeverRevivesTheDyingFactory) {
  for (int round = 0; round < 200; ++round) {
    std::latch start(2);
    IPluginFactory* got = nullptr;
    std::thread releaser([&] {
      start.arrive_and_wait();
      factory.reset();  // the last reference
    });
    std::thread getter([&] {
      start.arrive_and_wait();
      got = module->GetPluginFactory();
    });
    releaser.join();
    getter.join();
    ASSERT_NE(got, nullptr);
    // Whichever factory the getter received is alive and holds its reference alone.
    ASSERT_EQ(RefCount(got), 1u) << "round " << round;
    // Hands the getter's reference to the fixture, so the next round again has exactly one last
    // reference to drop.
    factory = Ref<IPluginFactory>(got);
  }
}

}  // namespace
}  // namespace harmel::tests::host
