// A module with a minimal product of its own, for tests that load a module as a host does:
// three classes whose names exercise the class-name rule, and a processor that does nothing.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "harmel/pkg/framework/plugin/base_processor.hpp"
#include "harmel/pkg/framework/plugin/info.hpp"
#include "harmel/pkg/plugin/cbridge/module_init.hpp"
#include "harmel/pkg/plugin/factory_classes.hpp"
#include "harmel/pkg/vst3/identifiers.hpp"
#include "harmel/tests/host/testmodule/test_product.hpp"
#include "support/format.hpp"

namespace harmel::tests::host::testmodule {
namespace {

class SilentProcessor : public framework::plugin::BaseProcessor {
 public:
  void ProcessAudio(framework::process::Context&) override {}
};

class TestPlugin : public plugin::Plugin {
 public:
  explicit TestPlugin(const TestClass& c) : class_(c) {}
  std::shared_ptr<plugin::Processor> CreateProcessor() override {
    return std::make_shared<SilentProcessor>();
  }
  framework::plugin::Info GetInfo() override {
    framework::plugin::Info info;
    info.ID = std::string(class_.id);
    info.Name = std::string(class_.name);
    info.Version = "1.0.0";
    info.Vendor = std::string(kVendor);
    info.Category = "Fx";
    return info;
  }

 private:
  const TestClass& class_;
};

// Each initialiser step notes when it ran; the product registration, which must come last,
// checks that all nine came before it in their order, so a module built with the steps out of
// order fails to load.
constexpr int kSteps = 9;
constinit std::array<int, kSteps> stepRanAt{};
constinit int stepsRun = 0;

template <int Step>
void noteStep() {
  stepRanAt[Step] = ++stepsRun;
}

support::Error registerTestProduct() {
  for (int i = 0; i < kSteps; ++i) {
    if (stepRanAt[i] != i + 1) {
      return support::Errorf("test module: initialiser step %d ran as number %d", i, stepRanAt[i]);
    }
  }
  plugin::SetFactoryInfo({std::string(kVendor), std::string(kURL), std::string(kEmail)});
  std::vector<std::shared_ptr<plugin::Plugin>> plugins;
  for (const TestClass& c : kClasses) plugins.push_back(std::make_shared<TestPlugin>(c));
  return plugin::RegisterClasses(plugins);
}

}  // namespace
}  // namespace harmel::tests::host::testmodule

namespace harmel::plugin::cbridge {

namespace testmodule = harmel::tests::host::testmodule;

const ModuleInitSteps kModuleInitSteps = {
    .rasteriserConstants = testmodule::noteStep<0>,
    .vst3Identifiers =
        [] {
          harmel::vst3::InitIdentifiers();
          testmodule::noteStep<1>();
        },
    .dspKernelsAndWindows = testmodule::noteStep<2>,
    .fontStore = testmodule::noteStep<3>,
    .fftCycleCounterAndRegistries = testmodule::noteStep<4>,
    .fftCodeletRegistration = testmodule::noteStep<5>,
    .fftEngineFunctions = testmodule::noteStep<6>,
    .dspChebyshevTable = testmodule::noteStep<7>,
    .nativeAndEditorAssets = testmodule::noteStep<8>,
    .registerProduct = testmodule::registerTestProduct,
};

}  // namespace harmel::plugin::cbridge
