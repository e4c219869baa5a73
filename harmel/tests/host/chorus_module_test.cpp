// The real module: laid out as hosts look for it, loadable, and answering its entry points.

#include <gtest/gtest.h>

#include <string>

#include "harmel/tests/host/host_module.hpp"
#include "harmel/tests/host/host_ref.hpp"

namespace harmel::tests::host {
namespace {

// Checks the path's ending against the bundle layout, then loads the module and goes from
// ModuleEntry through the factory to ModuleExit. The factory reference is dropped before the exit
// call.
TEST(ChorusModule, LoadsFromItsBundleAndAnswersTheEntryPoints) {
  const std::string path = HARMEL_CHORUS_MODULE;
  const std::string layout = "/Tarvin Chorus.vst3/Contents/x86_64-linux/Tarvin Chorus.so";
  // Keeps the unsigned subtraction below from wrapping when the path is shorter than the layout.
  ASSERT_GE(path.size(), layout.size());
  EXPECT_EQ(path.substr(path.size() - layout.size()), layout);

  auto loaded = LoadModule(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
  const HostModule* module = *loaded;
  EXPECT_TRUE(module->ModuleEntry(module->handle));

  Ref<vst3abi::IPluginFactory> factory(module->GetPluginFactory());
  ASSERT_TRUE(factory);
  EXPECT_EQ(RefCount(factory.get()), 1u);
  const int32_t count = factory->lpVtbl->countClasses(factory.get());
  EXPECT_GE(count, 0);
  vst3abi::PClassInfo info;
  // Valid indexes end at count - 1, so count itself is the first one refused; with no classes that
  // is 0.
  EXPECT_EQ(factory->lpVtbl->getClassInfo(factory.get(), count, &info), vst3abi::kResultFalse);
  vst3abi::PFactoryInfo finfo;
  EXPECT_EQ(factory->lpVtbl->getFactoryInfo(factory.get(), &finfo), vst3abi::kResultOk);
  EXPECT_NE(ArrayText(finfo.vendor), "");

  factory.reset();
  EXPECT_TRUE(module->ModuleExit());
}

}  // namespace
}  // namespace harmel::tests::host
